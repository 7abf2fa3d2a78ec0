// The remote list's refill: what each row shows of what the server gave; with the pipelining
// preference off and on, the same commands in the same order on the wire to a real server, and
// the same rows.

#include "ScriptedConnect.h"
#include "Window.h"
#include "app/AppRules.h"
#include "prefs/SettingsKeys.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace lumatrove;
using Lines = std::vector<std::string>;

namespace {

// SIZE and MDTM as a server answers them for a folder (both refused), an empty file, a file
// without a date and a file with one.
test::ScriptedFtpPeer& ExpectRows(test::ScriptedFtpPeer& peer) {
    return test::ExpectRefill(peer, "sub\r\nempty\r\nb.txt\r\na.txt\r\n")
        .Expect("SIZE sub", "550 not a plain file")
        .Expect("MDTM sub", "550 not a plain file")
        .Expect("SIZE empty", "213 0")
        .Expect("MDTM empty", "213 20240304120000")
        .Expect("SIZE b.txt", "213 2048")
        .Expect("MDTM b.txt", "213 20010101000000")
        .Expect("SIZE a.txt", "213 10")
        .Expect("MDTM a.txt", "550 no date")
        .Expect("PWD", "257 \"/\"");
}

QTreeWidgetItem* Row(const QTreeWidget* view, const std::string& name) {
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0).toStdString() == name)
            return view->topLevelItem(i);
    return nullptr;
}

Lines Column(const QTreeWidget* view, int column) {
    Lines texts;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts.push_back(view->topLevelItem(i)->text(column).toStdString());
    return texts;
}

} // namespace

TEST(Refill, AFolderShowsNoSizeNoDateAndAnEmptyFileIsAFile) {
    test::ScriptedFtpPeer peer;
    ExpectRows(test::ExpectLogin(peer)).Expect("SYST", "215 UNIX");
    // The double-click on the empty file asks its size and refills; it changes no folder.
    ExpectRows(peer.Expect("SIZE empty", "213 0"));
    peer.Start();
    test::Window w;
    test::ConnectTo(w, peer);
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();
    auto* view = w.Form->FTPView;
    ASSERT_EQ(view->topLevelItemCount(), 4);

    const QImage folder = w.Form->style()->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage();
    const QImage file = w.Form->style()->standardIcon(QStyle::SP_FileIcon).pixmap(16).toImage();
    ASSERT_NE(folder, file);
    struct {
        const char* Name;
        bool Folder;
        const char* Size;
        bool Dated;
    } const rows[] = {
        {"sub", true, "", false},
        {"empty", false, "0 KB", true},
        {"a.txt", false, "1 KB", false},
        {"b.txt", false, "2 KB", true},
    };
    for (const auto& r : rows) {
        const auto* item = Row(view, r.Name);
        ASSERT_TRUE(item) << r.Name;
        EXPECT_EQ(item->icon(0).pixmap(16).toImage(), r.Folder ? folder : file) << r.Name;
        EXPECT_EQ(item->text(1).toStdString(), r.Size) << r.Name;
        EXPECT_EQ(item->text(2).isEmpty(), !r.Dated)
            << r.Name << ": " << item->text(2).toStdString();
        EXPECT_EQ(item->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter)) << r.Name;
    }

    // Header sorting keeps the order it always had: the rows compare as they read before an
    // empty file and a folder were told apart ("0" for both) and an undated row left blank
    // (the zero date's text).
    emit view->header()->sectionClicked(1);
    EXPECT_EQ(Column(view, 0), (Lines{"empty", "sub", "a.txt", "b.txt"}));
    Lines before = Column(view, 0);
    auto dateAsBefore = [&](const std::string& name) {
        const QString text = Row(view, name)->text(2);
        return text.isEmpty() ? DateTimeText(0, QLocale::system()) : text;
    };
    std::stable_sort(before.begin(), before.end(), [&](const std::string& a, const std::string& b) {
        return CompareColumnTexts(dateAsBefore(a), dateAsBefore(b)) < 0;
    });
    emit view->header()->sectionClicked(2);
    EXPECT_EQ(Column(view, 0), before);

    view->clearSelection();
    Row(view, "empty")->setSelected(true);
    emit view->itemDoubleClicked(Row(view, "empty"), 0);
    ASSERT_TRUE(w.Settle());
    EXPECT_TRUE(w.Prompts->Errors().empty());
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/");
    EXPECT_EQ(view->topLevelItemCount(), 4);
    for (const auto& m : peer.Mismatches())
        ADD_FAILURE() << m;
}

TEST(Refill, PipelinedOrNotTheSameWireAndTheSameRows) {
    test::PyFtpServer server;
    for (int i = 0; i < 200; ++i)
        test::WriteBytes(server.Root() / ("f" + std::to_string(i) + ".txt"),
                         std::string(static_cast<size_t>(i) * 700, 'x'));
    std::filesystem::create_directory(server.Root() / "sub");
    test::WriteBytes(server.Root() / "empty", "");
    test::DelayRelay relay("127.0.0.1", server.Port());

    test::Window w("[Preferences]\r\nPipeline Queries=0\r\n[Proxies]\r\nPassive Connection=1\r\n");
    test::ConnectTo(w, server, "127.0.0.1", relay.Port());
    ASSERT_TRUE(w.Settle());
    ASSERT_TRUE(w.Prompts->Errors().empty()) << w.Prompts->Errors().front();

    // One refill: the lines the window wrote (the refill ends with PWD, whose reply came back
    // through the relay after every line before it) and the rows it shows.
    auto refill = [&] {
        relay.ClearClientLines();
        w.Form->RefreshAction->trigger();
        EXPECT_TRUE(w.Settle());
        EXPECT_TRUE(w.Prompts->Errors().empty());
        Lines rows;
        for (int i = 0; i < w.Form->FTPView->topLevelItemCount(); ++i) {
            const auto* item = w.Form->FTPView->topLevelItem(i);
            rows.push_back(
                (item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
        }
        return std::make_pair(relay.ClientLines(), rows);
    };
    const auto oneByOne = refill();
    TSettings(w.Program / "TarniFTP.ini").WriteBool(keys::PipelineQueries, true);
    const auto pipelined = refill();

    ASSERT_EQ(oneByOne.second.size(), 202u);
    ASSERT_EQ(oneByOne.first.size(), 4 + 2 * 202 + 1u); // TYPE A, PASV, NLST, TYPE I; PWD
    EXPECT_EQ(oneByOne.first[3], "TYPE I");
    EXPECT_EQ(oneByOne.first[4].rfind("SIZE ", 0), 0u);
    EXPECT_EQ(oneByOne.first.back(), "PWD");
    EXPECT_TRUE(pipelined.first == oneByOne.first);
    EXPECT_TRUE(pipelined.second == oneByOne.second);
    EXPECT_EQ(w.Form->RemotePathBar->text().toStdString(), "/");
}
