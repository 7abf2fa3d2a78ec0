// The window's side of the transfer worker: every request is carried out on the window
// thread; the worker waits where it needs an answer.

#include "MainFrm.h"
#include "prefs/Prompts.h"

#include <QMetaObject>

namespace lumatrove {

class TWindowTransferHost : public TTransferHost {
public:
    explicit TWindowTransferHost(TMainForm& form) : Form(form) {}

    std::optional<TQueueHead> HeadEntry() override {
        std::optional<TQueueHead> head;
        OnWindow([&] { head = Form.QueueHead(); });
        return head;
    }
    void RemoveEntry(uint64_t id) override {
        OnWindow([&] { Form.RemoveQueueRow(id); });
    }
    void SetTransferControls(bool enabled) override {
        OnWindow([&] { Form.EnableTransferControls(enabled); });
    }
    void Log(const std::string& text, TLogColour colour) override {
        Form.AddLogLine(text, colour == TLogColour::Red ? logcolor::Red : logcolor::Green);
    }
    bool AskOverwrite() override {
        bool yes = false;
        OnWindow([&] {
            yes =
                AppPrompts().Message("Confirm", "The destination file already exists. Overwrite?",
                                     TMsgIcon::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes;
        });
        return yes;
    }
    void RunEnded() override {
        // Not waited for: the window joins the worker, which is ending.
        QMetaObject::invokeMethod(
            &Form, [this] { Form.RunEnded(); }, Qt::QueuedConnection);
    }

private:
    template <class F> void OnWindow(F&& f) {
        QMetaObject::invokeMethod(&Form, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    TMainForm& Form;
};

std::unique_ptr<TTransferHost> MakeWindowTransferHost(TMainForm& form) {
    return std::make_unique<TWindowTransferHost>(form);
}

} // namespace lumatrove
