// Bytes from the server on screen: the path bar, the message boxes and the prompts show them by
// the lists' rule, and every command goes on with the server's own bytes.

#include "Modal.h"
#include "ScriptedConnect.h"
#include "Window.h"
#include "app/QtPrompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::WhenModal;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// What one real dialog showed.
struct Shown {
    QString Caption;
    QString Text;
    QString Proposal;
};

// Takes the addresses the program gives the desktop to open.
class TOpened : public QObject {
    Q_OBJECT
public:
    // Each address is kept percent-encoded, as toEncoded gives it, so the test compares the exact
    // bytes the program handed over rather than a decoded form.
    std::vector<std::string> Urls;
public slots:
    // The slot's name must match the "Open" passed to QDesktopServices::setUrlHandler, because Qt
    // calls the handler by that name.
    void Open(const QUrl& url) { Urls.push_back(url.toEncoded().toStdString()); }
};

// Records the title and text before clicking the first button, which ends the modal box so the
// prompt call can return; which answer that button gives does not matter to these checks.
Shown AnswerBox(QMessageBox* box) {
    Shown seen{box->windowTitle(), box->text(), {}};
    box->buttons().front()->click();
    return seen;
}

} // namespace

TEST(ServerText, MessageBoxesAndPromptsShowBytesByTheListsRule) {
    // What labels the trace, Bytes go into the prompts unchanged, and Text is what the dialog must
    // show for them.
    struct Case {
        const char* What;
        std::string Bytes;
        QString Text;
    };
    const Case cases[] = {
        {"the program's words", "Please provide FTP server and user name.",
         "Please provide FTP server and user name."},
        {"a UTF-8 name", "Delete r\xC3\xA9sum\xC3\xA9.txt?",
         QString::fromUtf8("Delete résumé.txt?")},
        {"a Latin-1 reply", "550 caf\xE9: No such file.",
         QString::fromUtf8("550 café: No such file.")},
        {"neither", "na\xEFve\xC3", QString::fromUtf8("naïveÃ")},
    };
    // The real Qt prompts are used, not the scripted ones, so actual QMessageBox and QInputDialog
    // windows appear for the handlers to read.
    QtPrompts prompts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Shown seen;
        // The handler is set up before the call because the call shows the box modally and only
        // returns once the box is answered.
        WhenModal<QMessageBox>([&](QMessageBox* box) { seen = AnswerBox(box); });
        // The same bytes serve as caption and text, so one expected string checks both.
        prompts.Message(c.Bytes, c.Bytes, TMsgIcon::Confirmation, TMsgButtons::YesNo);
        EXPECT_EQ(seen.Caption, c.Text);
        EXPECT_EQ(seen.Text, c.Text);

        // Clearing first means a box that never appeared leaves empty fields and fails, instead of
        // passing on the previous dialog's values.
        seen = {};
        WhenModal<QMessageBox>([&](QMessageBox* box) { seen = AnswerBox(box); });
        prompts.ErrorBox(c.Bytes);
        EXPECT_EQ(seen.Text, c.Text);

        // A proposal taken as shown keeps its bytes; an edited one is what was typed.
        for (const QString& typed : {QString(), QString::fromUtf8("neu-ä.txt")}) {
            seen = {};
            WhenModal<QInputDialog>([&](QInputDialog* dialog) {
                seen = {dialog->windowTitle(), dialog->labelText(), dialog->textValue()};
                // A null QString marks the pass that accepts the proposal unchanged; the second
                // pass types a new name.
                if (!typed.isNull())
                    dialog->setTextValue(typed);
                dialog->accept();
            });
            // The value starts as the raw bytes, so the proposal shown in the dialog is also
            // converted by the rule.
            std::string value = c.Bytes;
            ASSERT_TRUE(prompts.Query(c.Bytes, c.Bytes, value));
            EXPECT_EQ(seen.Caption, c.Text);
            EXPECT_EQ(seen.Text, c.Text);
            EXPECT_EQ(seen.Proposal, c.Text);
            // Accepting unchanged must give back the original bytes, not a re-encoding of the
            // shown text, while an edit comes back as the UTF-8 bytes of what was typed.
            EXPECT_EQ(value, typed.isNull() ? c.Bytes : std::string("neu-\xC3\xA4.txt"));
        }
    }
}

TEST(ServerText, ALatin1FolderShowsReadablyAndCommandsUseItsBytes) {
    // The folder name carries a Latin-1 byte and reaches the window only through the PWD reply.
    const std::string folder = "/caf\xE9";
    test::ScriptedFtpPeer peer;
    test::ExpectLogin(peer);
    // The peer answers each command with the paired reply, in this order; any command out of order
    // is collected and reported by the loop at the end.
    test::ExpectRefill(peer, "a.txt\r\n")
        .Expect("SIZE a.txt", "213 2048")
        .Expect("MDTM a.txt", "550 no")
        .Expect("PWD", "257 \"" + folder + "\"")
        .Expect("SYST", "215 UNIX")
        // Queueing the entry for deletion asks its size.
        .Expect("SIZE a.txt", "213 2048")
        // The rename, then the refill after it.
        .Expect("RNFR " + folder + "/a.txt", "350 ready")
        .Expect("RNTO " + folder + "/b.txt", "250 done");
    // The second refill follows the rename and lists the new name; PWD reports the same folder
    // bytes again.
    test::ExpectRefill(peer, "b.txt\r\n")
        .Expect("SIZE b.txt", "213 2048")
        .Expect("MDTM b.txt", "550 no")
        .Expect("PWD", "257 \"" + folder + "\"");
    peer.Start();
    Window w;
    test::ConnectTo(w, peer);
    // The message after << is built only when the assertion fails, so front() is read only when
    // the list is not empty.
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();

    // The path bar shows the readable text, while RemotePath keeps the server's own bytes for
    // commands.
    EXPECT_EQ(w.Form->RemotePathBar->text(), QString::fromUtf8("/café/"));
    EXPECT_EQ(w.Form->RemotePath(), folder + "/");

    ASSERT_EQ(w.Form->FTPView->topLevelItemCount(), 1);
    w.Form->FTPView->topLevelItem(0)->setSelected(true);
    // Delete only queues the entry; the queue's source column must hold the folder's raw bytes.
    w.Form->findChild<QAction*>("DeleteButton")->trigger();
    w.Settle();
    ASSERT_EQ(w.Form->QueueRows().size(), 1u);
    EXPECT_EQ(w.Form->QueueRows()[0].Column(ColMethod), "DEL");
    EXPECT_EQ(w.Form->QueueRows()[0].Column(ColSource), folder + "/");

    w.Form->FTPView->topLevelItem(0)->setSelected(true);
    // The rename prompt is answered with the new name, and the script expects RNFR and RNTO built
    // from the folder's bytes.
    w.Prompts->QueryAnswers = {{true, "b.txt"}};
    w.Form->findChild<QAction*>("RemoteRenameItem")->trigger();
    w.Settle();
    EXPECT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    EXPECT_EQ(w.Form->RemotePath(), folder + "/");
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}

TEST(ServerText, AFileViewedUnderItsServerNameIsOpenedByItsBytes) {
    // Each path is paired with the URL it must open as; every byte of the path, including the
    // space, appears percent-encoded as it stands.
    const std::pair<std::string, std::string> files[] = {
        {"/tmp/caf\xE9.txt", "file:///tmp/caf%E9.txt"},
        {"/tmp/r\xC3\xA9sum\xC3\xA9 1.txt", "file:///tmp/r%C3%A9sum%C3%A9%201.txt"},
    };
    TOpened opened;
    // File URLs are routed to the local receiver, so the test sees each address and nothing opens
    // on the desktop.
    QDesktopServices::setUrlHandler("file", &opened, "Open");
    QtPrompts prompts;
    for (const auto& [path, url] : files)
        prompts.OpenFile(path, true);
    // The handler is removed before the assertions, so a failing ASSERT cannot leave Qt pointing
    // at this stack object.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(opened.Urls.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(opened.Urls[i], files[i].second);
}

#include "ServerTextTest.moc"
