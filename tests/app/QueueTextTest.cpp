// What the queue list shows and copies, and how the two lists sort on header clicks.

#include "Window.h"
#include "app/AppRules.h"

#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

QueueEntry Entry(const std::string& name, const std::string& size, const std::string& method) {
    return {13, name, {size, "/pub/" + name, "/home/u/" + name, method, "ftp.example.org"}};
}

Lines Column(QTreeWidget* list, int column) {
    Lines texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
}

void ClickHeader(QTreeWidget* list, int column) {
    emit list->header()->sectionClicked(column);
}

} // namespace

TEST(QueueTexts, NamesShowByTheSameRuleAsTheRemoteListAndKeepTheirBytes) {
    Window w;
    const std::vector<QueueEntry> rows = {
        Entry("caf\xE9.txt", "1 KB", "GET"),              // Latin-1
        Entry("r\xC3\xA9sum\xC3\xA9.txt", "2 KB", "GET"), // UTF-8
        Entry("na\xEFve\xC3", "3 KB", "PUT"),             // neither: Latin-1
    };
    w.Form->SetQueueRows(rows);
    for (int i = 0; i < 3; ++i) {
        auto* item = w.Form->Queue->topLevelItem(i);
        EXPECT_EQ(item->text(0), DecodeName(rows[size_t(i)].Caption)) << i;
        EXPECT_EQ(item->text(2), DecodeName(rows[size_t(i)].SubItems[1])) << i;
        EXPECT_FALSE(item->text(0).contains(QChar::ReplacementCharacter)) << i;
    }
    EXPECT_EQ(w.Form->Queue->topLevelItem(0)->text(0), QString::fromUtf8("caf\xC3\xA9.txt"));
    EXPECT_EQ(w.Form->QueueRows(), rows) << "the bytes go back unchanged";
}

TEST(QueueTexts, CtrlCCopiesEachRowsOwnTexts) {
    Window w;
    w.Form->SetQueueRows({Entry("a.txt", "1 KB", "GET"), Entry("b.txt", "2 KB", "PUT")});
    w.Form->Queue->setFocus();
    w.Form->Queue->topLevelItem(1)->setSelected(true);
    QApplication::clipboard()->clear();
    QTest::keyClick(w.Form->Queue, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Name\tSize\tSource\tDestination\tMethod\tFTP Server\tProgress\t\r\n"
              "b.txt\t2 KB\t/pub/b.txt\t/home/u/b.txt\tPUT\tftp.example.org\r\n");
}

TEST(QueueTexts, EachListRemembersItsOwnSortColumn) {
    Window w;
    w.Form->SetQueueRows(
        {Entry("b", "10 KB", "GET"), Entry("a", "9 KB", "GET"), Entry("c", "1 KB", "PUT")});
    auto* remote = w.Form->FTPView;
    for (const char* name : {"y", "x", "z"})
        remote->addTopLevelItem(new QTreeWidgetItem({name, "0", ""}));
    auto* queue = w.Form->Queue;

    ClickHeader(remote, 0); // enters name order, then ascending by name
    EXPECT_EQ(Column(remote, 0), (Lines{"x", "y", "z"}));
    ClickHeader(queue, 0);
    EXPECT_EQ(Column(queue, 0), (Lines{"a", "b", "c"}));
    // The remote list's second click on the same column sorts descending, whatever the queue
    // did in between.
    ClickHeader(remote, 0);
    EXPECT_EQ(Column(remote, 0), (Lines{"z", "y", "x"}));
    // A click on the queue's header leaves the remote list as it is.
    ClickHeader(queue, 1);
    EXPECT_EQ(Column(remote, 0), (Lines{"z", "y", "x"}));
    EXPECT_EQ(Column(queue, 1), (Lines{"1 KB", "10 KB", "9 KB"})) << "sizes compare as text";
    ClickHeader(queue, 1);
    EXPECT_EQ(Column(queue, 1), (Lines{"9 KB", "10 KB", "1 KB"}));
    ClickHeader(queue, 1);
    EXPECT_EQ(Column(queue, 1), (Lines{"1 KB", "10 KB", "9 KB"})) << "the third click ascends";
}

// A size the pattern left without digits is shown in words; the stored text is what the queue
// file gets and what a header click compares, so the order stays as it was.
TEST(QueueTexts, ASizeUnderHalfAKilobyteShowsANumberAndKeepsItsStoredText) {
    Window w;
    const std::vector<QueueEntry> rows = {
        Entry("small", " KB", "GET"), Entry("gone", " KB", "DEL"), Entry("dir", " KB", "DDEL"),
        Entry("zero", "0 KB", "PUT"), Entry("big", "2 KB", "GET"),
    };
    w.Form->SetQueueRows(rows);
    auto* queue = w.Form->Queue;
    EXPECT_EQ(Column(queue, 1), (Lines{"1 KB", "< 1 KB", "", "0 KB", "2 KB"}));
    for (int i = 0; i < queue->topLevelItemCount(); ++i)
        EXPECT_EQ(queue->topLevelItem(i)->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(w.Form->QueueRows(), rows) << "the stored texts go back unchanged";

    ClickHeader(queue, 1);
    EXPECT_EQ(Column(queue, 0), (Lines{"small", "gone", "dir", "zero", "big"}));
    queue->topLevelItem(4)->setSelected(true);
    w.Form->MoveItemUp(); // a moved row is made anew from its stored texts
    EXPECT_EQ(Column(queue, 1), (Lines{"1 KB", "< 1 KB", "", "2 KB", "0 KB"}));
}
