// The log window and the session log file, driven through the window.

#include "Modal.h"
#include "ScriptedConnect.h"
#include "Window.h"

#include <QAccessible>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::WaitFor;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

using Row = test::LogRow;
std::vector<Row> Rows(const Window& w) {
    return test::LogRows(*w.Form);
}

std::string LoggingTo(const std::filesystem::path& file) {
    return "[Preferences]\r\nLog events to file=1\r\nLog file=" + file.string() + "\r\n";
}

} // namespace

TEST(LogWindow, EveryLineOfAServerTextIsShownAndWrittenOnce) {
    test::TempFolder logs;
    Window w(LoggingTo(logs / "session.log"));
    test::ScriptedFtpPeer peer;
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
    EXPECT_EQ(w.Form->lbStatus->currentRow(), w.Form->lbStatus->count() - 1);

    // A screen reader reads the same lines, the newest selected.
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(w.Form->lbStatus);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->childCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < log->childCount(); ++i)
        EXPECT_EQ(log->child(i)->text(QAccessible::Name).toStdString(), rows[i].Text);
    EXPECT_TRUE(log->child(log->childCount() - 1)->state().selected);

    // The file holds the rows shown, each ended once.
    std::string expected;
    for (const auto& row : rows)
        expected += row.Text + "\r\n";
    EXPECT_EQ(test::ReadBytes(logs / "session.log"), expected);
}

TEST(LogWindow, LineEndsOfAnEntryNeitherShowNorDoubleInTheFile) {
    test::TempFolder logs;
    Window w(LoggingTo(logs / "session.log"));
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
        for (const auto& row : LogTextLines(text))
            file += row + "\r\n";
    }
    Lines texts;
    for (const auto& row : Rows(w))
        texts.push_back(row.Text);
    EXPECT_EQ(texts, shown);
    EXPECT_EQ(test::ReadBytes(logs / "session.log"),
              "550 No such file\r\nfirst\r\nsecond\r\nunix\r\nlines\r\n\r\ncaf\xE9\r\n"
              "r\xC3\xA9sum\xC3\xA9\r\n")
        << "the file keeps the bytes";
    EXPECT_EQ(test::ReadBytes(logs / "session.log"), file);
}
