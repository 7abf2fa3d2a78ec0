// The log window and the session log file, driven through the window.

#include "Modal.h"
#include "ScriptedConnect.h"
#include "Window.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QHelpEvent>
#include <QListWidget>
#include <QTabWidget>
#include <QTime>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::WaitFor;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

using Row = test::LogRow;
// The rows shown in the log window, each with its text and colour, as test::LogRows reads them.
std::vector<Row> Rows(const Window& w) {
    return test::LogRows(*w.Form);
}

// Builds settings text in INI form that turns on logging to the given file.
std::string LoggingTo(const std::filesystem::path& file) {
    return "[Preferences]\r\nLog events to file=1\r\nLog file=" + file.string() + "\r\n";
}

} // namespace

TEST(LogWindow, EveryLineOfAServerTextIsShownAndWrittenOnce) {
    test::TempFolder logs;
    Window w(LoggingTo(logs / "session.log"));
    test::ScriptedFtpPeer peer;
    // The greeting lines are separated by bare LF, and each must still become its own row.
    peer.Send("220-Welcome to the test server\n220-second line\n220 third line")
        .Expect("USER bob", "230-Logged in\n230 Enjoy")
        .Expect("FEAT", "500 no")
        .Expect("TYPE I", "200 ok");
    test::ExpectRefill(peer).Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX");
    peer.Start();
    test::ConnectTo(w, peer);
    ASSERT_TRUE(WaitFor([&] { return w.Form->RemotePath() == "/"; }))
        << (w.Prompts->Shown.empty() ? "" : w.Prompts->Shown[0]);
    EXPECT_TRUE(peer.Mismatches().empty());

    const std::vector<Row> rows = Rows(w);
    // Server replies are blue and the login reply is green, so each row is found by its text and
    // colour together.
    auto at =
        std::find(rows.begin(), rows.end(), Row{"220-Welcome to the test server", logcolor::Blue});
    ASSERT_NE(at, rows.end());
    ASSERT_GE(rows.end() - at, 5);
    EXPECT_EQ(at[1], (Row{"220-second line", logcolor::Blue}));
    EXPECT_EQ(at[2], (Row{"220 third line", logcolor::Blue}));
    auto login = std::find(rows.begin(), rows.end(), Row{"230-Logged in", logcolor::Green});
    ASSERT_NE(login, rows.end());
    ASSERT_NE(login + 1, rows.end());
    EXPECT_EQ(login[1], (Row{"230 Enjoy", logcolor::Green}));
    // The newest row is the current one.
    EXPECT_EQ(w.Form->lbStatus->currentRow(), w.Form->lbStatus->count() - 1);

    // A screen reader reads the same lines, the newest selected.
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(w.Form->lbStatus);
    ASSERT_NE(log, nullptr);
    // The accessible list has one child per shown row, so a screen reader meets no extra or
    // missing line.
    ASSERT_EQ(log->childCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < log->childCount(); ++i)
        EXPECT_EQ(log->child(i)->text(QAccessible::Name).toStdString(), rows[i].Text);
    EXPECT_TRUE(log->child(log->childCount() - 1)->state().selected);

    // The file holds the rows shown, each ended once.
    std::string expected;
    // Each shown row gets exactly one CRLF, so a line end left in an entry's text would turn up as
    // an extra empty line.
    for (const auto& row : rows)
        expected += row.Text + "\r\n";
    EXPECT_EQ(test::ReadBytes(logs / "session.log"), expected);
}

TEST(LogWindow, LineEndsOfAnEntryNeitherShowNorDoubleInTheFile) {
    test::TempFolder logs;
    Window w(LoggingTo(logs / "session.log"));
    // Each entry is paired with the rows the window should show. Line ends are dropped, an empty
    // entry becomes one empty row, and a byte that is not valid UTF-8 is shown converted.
    const std::pair<std::string, Lines> entries[] = {
        {"550 No such file\r\n", {"550 No such file"}},
        {"first\r\nsecond\r\n", {"first", "second"}},
        {"unix\nlines\n", {"unix", "lines"}},
        {"", {""}},
        {"caf\xE9", {"caf\xC3\xA9"}},
        {"r\xC3\xA9sum\xC3\xA9", {"r\xC3\xA9sum\xC3\xA9"}},
    };
    Lines shown;
    std::string file;
    for (const auto& [text, rows] : entries) {
        w.Form->AddLogLine(text, logcolor::Red);
        shown.insert(shown.end(), rows.begin(), rows.end());
        // The file expectation is built with LogTextLines, which ties the window's file output to
        // the split that is tested on its own.
        for (const auto& row : LogTextLines(text))
            file += row + "\r\n";
    }
    Lines texts;
    for (const auto& row : Rows(w))
        texts.push_back(row.Text);
    EXPECT_EQ(texts, shown);
    // Spelled out in full, the empty entry is a bare CRLF line and the non-UTF-8 byte is written
    // just as it came.
    EXPECT_EQ(test::ReadBytes(logs / "session.log"),
              "550 No such file\r\nfirst\r\nsecond\r\nunix\r\nlines\r\n\r\ncaf\xE9\r\n"
              "r\xC3\xA9sum\xC3\xA9\r\n")
        << "the file keeps the bytes";
    EXPECT_EQ(test::ReadBytes(logs / "session.log"), file);
}

TEST(LogWindow, TimeStampsStartEachLineOnlyWhenAskedFor) {
    const Lines entries{"Connected.", "220-one\r\n220 two\r\n", "caf\xE9"};
    const Lines lines{"Connected.", "220-one", "220 two", "caf\xE9"};
    for (const bool stamped : {false, true}) {
        SCOPED_TRACE(stamped);
        test::TempFolder logs;
        Window w(LoggingTo(logs / "session.log") + (stamped ? "Log Time Stamps=1\r\n" : ""));
        const QTime now = QTime::currentTime();
        // The stamp only has whole seconds, so the start time is cut to whole seconds as well.
        // Otherwise a line stamped in the same second would compare as earlier than before.
        const QTime before(now.hour(), now.minute(), now.second());
        for (const auto& entry : entries)
            w.Form->AddLogLine(entry, logcolor::Black);
        const QTime after = QTime::currentTime();

        const std::string file = test::ReadBytes(logs / "session.log");
        if (!stamped) {
            EXPECT_EQ(file, "Connected.\r\n220-one\r\n220 two\r\ncaf\xE9\r\n");
            ASSERT_EQ(Rows(w).size(), lines.size());
            EXPECT_EQ(Rows(w)[0].Text, "Connected.");
            continue;
        }
        // Every line of an entry, in the window and in the file, starts with the same time.
        std::string expected;
        const std::vector<Row> rows = Rows(w);
        ASSERT_EQ(rows.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& text = rows[i].Text;
            // A stamp is "HH:mm:ss" plus one space, 9 characters in all, before the text.
            ASSERT_GT(text.size(), 9u) << text;
            const QTime stamp =
                QTime::fromString(QString::fromStdString(text.substr(0, 8)), "HH:mm:ss");
            ASSERT_TRUE(stamp.isValid()) << text;
            EXPECT_EQ(text[8], ' ');
            if (before <= after) { // not across midnight
                EXPECT_TRUE(before <= stamp && stamp <= after) << text;
            }
            // Rows 1 and 2 both come from the "220" entry, so they must carry the same stamp.
            if (i == 2) {
                EXPECT_EQ(text.substr(0, 9), rows[1].Text.substr(0, 9)) << "one entry";
            }
            // The file line is the window's 9-character prefix followed by the entry's original
            // bytes, not the decoded text.
            expected += text.substr(0, 9) + lines[i] + "\r\n";
        }
        EXPECT_EQ(rows[3].Text.substr(9), "caf\xC3\xA9") << "the window decodes the name";
        EXPECT_EQ(file, expected);
    }
}

TEST(LogWindow, ALongLineIsReadWholeAndSelectedLinesAreCopied) {
    Window w;
    auto* list = w.Form->lbStatus;
    // The log tab is brought to the front so that its rows are laid out and have a place on screen
    // to hover over.
    w.Find<QTabWidget>("BottomTabs")->setCurrentWidget(list);
    // The 400 'x' make the line wider than the list, so the list cuts it off.
    const std::string longLine =
        "Cannot write \"/home/user/" + std::string(400, 'x') + "\": nothing was written.";
    w.Form->AddLogLine("short", logcolor::Black);
    w.Form->AddLogLine(longLine, logcolor::Red);
    w.Form->AddLogLine("last", logcolor::Black);
    QApplication::processEvents();

    // A tooltip shows a line the list cuts off, and only such a line.
    auto tipAt = [&](int row) {
        // A tooltip help event is sent at the centre of the row. An empty string means no tooltip
        // came up.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(0), "");
    EXPECT_EQ(tipAt(1), longLine);

    // Ctrl+C and the context menu's Copy put the selected lines on the clipboard, in order.
    list->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    list->setCurrentRow(1, QItemSelectionModel::Select);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longLine + "\nlast");
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    const QList<QAction*> menu = list->actions();
    // With this policy the context menu is built from the widget's own actions, so finding Copy
    // among them finds the menu entry.
    ASSERT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto copy =
        std::find_if(menu.begin(), menu.end(), [](QAction* a) { return a->text() == "Copy"; });
    ASSERT_NE(copy, menu.end());
    (*copy)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "short");
}

// A server that ends an idle session often says why first; the reply is logged before the
// close.
TEST(LogWindow, TheReplyOfAServerEndingAnIdleSessionIsLogged) {
    test::ScriptedFtpPeer peer;
    test::ExpectLoginAndRefill(peer).Stall();
    peer.Start();
    // NOOP=0 keeps keep-alive commands away from the stalled session, so only the hangup ends it.
    Window w("[Preferences]\r\nNOOP=0\r\n");
    test::ConnectTo(w, peer);
    ASSERT_TRUE(w.Form->IsSessionConnected());
    w.Settle();
    // Only the rows logged after this point are compared.
    const int from = w.Form->lbStatus->count();
    peer.Hangup("421 Timeout.\r\n");
    // The connect action coming back on marks the session as ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Form->ConnectAction->isEnabled(); }, 10000));
    w.Settle();
    EXPECT_EQ(
        test::LogRows(*w.Form, from),
        (std::vector<Row>{{"421 Timeout.", logcolor::Black}, {"Disconnected.", logcolor::Maroon}}));
    // The close is the server's own, so it raises no error box.
    EXPECT_TRUE(w.Prompts->Errors().empty());
}
