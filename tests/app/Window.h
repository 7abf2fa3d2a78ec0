#pragma once
// A main window over a temporary program folder and working folder, with scripted prompts.

#include "ScriptedPrompts.h"
#include "app/ItemRoles.h"
#include "app/MainFrm.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QColor>
#include <QListWidget>
#include <QTest>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace lumatrove::test {

struct Window {
    TempFolder Program;
    TempFolder Work;
    std::shared_ptr<ScriptedPrompts> Prompts = std::make_shared<ScriptedPrompts>();
    std::unique_ptr<TMainForm> Form;
    std::filesystem::path OldFolder = std::filesystem::current_path();

    explicit Window(const std::string& settings = {}, bool show = true) {
        if (!settings.empty())
            WriteBytes(Program / "TarniFTP.ini", settings);
        WriteBytes(Program / "TarniFTPEXT.sav", "htm\r\ntxt\r\n");
        std::filesystem::current_path(Work.path());
        SetAppPrompts(Prompts);
        Form = std::make_unique<TMainForm>(TProgramPaths{Program.path(), Work / "queue.sav"});
        Guarded([this] { Form->CreatePreferences(); });
        if (show) {
            Form->show();
            QApplication::processEvents();
        }
    }
    ~Window() {
        Form.reset();
        std::filesystem::current_path(OldFolder);
    }
    template <class T> T* Find(const char* name) const {
        auto* widget = Form->findChild<T*>(name);
        if (!widget)
            throw std::runtime_error(std::string("no control named ") + name);
        return widget;
    }
    std::string Settings() const { return ReadBytes(Program / "TarniFTP.ini"); }
    // Keeps the event loop turning until the session has finished what it was asked and the
    // window has shown all of it.
    bool Settle(int milliseconds = 30000) const {
        const bool idle = QTest::qWaitFor([this] { return !Form->SessionBusy(); }, milliseconds);
        QApplication::processEvents();
        return idle;
    }
};

// One line of the log window: its text and the colour it is drawn in.
struct LogRow {
    std::string Text;
    QColor Colour;
    bool operator==(const LogRow&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const LogRow& row) {
    return out << row.Text << " (" << row.Colour.name().toStdString() << ")";
}

// The log window's lines from line `from` on.
inline std::vector<LogRow> LogRows(const TMainForm& form, int from = 0) {
    std::vector<LogRow> rows;
    for (int i = from; i < form.lbStatus->count(); ++i) {
        const auto* item = form.lbStatus->item(i);
        rows.push_back({item->text().toStdString(), item->data(roles::Colour).value<QColor>()});
    }
    return rows;
}

} // namespace lumatrove::test
