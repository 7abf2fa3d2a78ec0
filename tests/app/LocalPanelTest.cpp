// The local list while a queue run downloads into the folder it shows: the files come in, in
// order, without the list reading the whole folder again for each of them.

#include "ServerWindow.h"
#include "app/LocalRefresh.h"

#include <QFileSystemModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::RunQueue;
using lumatrove::test::ServerWindow;
using Lines = std::vector<std::string>;

namespace {

bool Shows(const TMainForm& form, const std::string& name) {
    return !test::LocalNames(form, {name}).empty();
}

// Work the model does for its folder: each reading compares every file and looks up its type,
// and each sort orders the whole folder.
struct ModelWork {
    int Readings = 0;
    int Sorts = 0;
    explicit ModelWork(QFileSystemModel* model) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &Context,
                         [this] { ++Readings; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &Context, [this] { ++Sorts; });
    }
    QObject Context;
};

} // namespace

TEST(LocalPanel, ARunIntoTheShownFolderReadsItOnceNotOncePerFile) {
    ServerWindow s;
    const int files = 40;
    Lines names;
    for (int i = files - 1; i >= 0; --i) { // queued out of order: the list still sorts them
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        names.push_back(name);
        test::WriteBytes(s.Server.Root() / name, name);
        s.Form().AppendQueueRow(MakeQueueEntry("GET", name, "1 KB", "/", s.Local(), "h"));
    }
    std::sort(names.begin(), names.end());
    // No batch during the run: what the list takes in, it takes in when the run ends.
    s.Form().findChild<TLocalRefresh*>("LocalRefresh")->SetMinimumPause(std::chrono::hours(1));
    ModelWork work(s.Form().LocalModel);

    RunQueue(s.Form());
    // Every file once, in the list's order (the model sorts on the turn after it takes them in).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return work.Readings > 0 && test::LocalNames(s.Form(), names) == names; }, 30000))
        << testing::PrintToString(test::LocalNames(s.Form(), names));
    EXPECT_EQ(work.Readings, 1);
    // The reading's new rows sort once; a sort the reading's start asked for may come apart.
    EXPECT_LE(work.Sorts, 3);

    // After the run the list follows its folder again as it changes.
    test::WriteBytes(s.W.Work / "later.txt", "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shows(s.Form(), "later.txt"); }, 30000));
}

TEST(LocalPanel, FilesShowWhileTheRunGoesOnAndTheSelectionStays) {
    ServerWindow s;
    for (const char* name : {"a.txt", "b.txt"}) {
        test::WriteBytes(s.Server.Root() / name, name);
        s.Form().AppendQueueRow(MakeQueueEntry("GET", name, "1 KB", "/", s.Local(), "h"));
    }
    test::WriteBytes(s.W.Work / "b.txt", "old"); // the run stops at the overwrite question
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(s.Form(), "b.txt"); }, 30000));
    const QModelIndex old = s.Form().LocalModel->index((s.W.Work / "b.txt").string().c_str());
    s.Form().LocalList->setCurrentIndex(old);
    auto selected = [&] {
        Lines names;
        for (const auto& index : s.Form().LocalList->selectionModel()->selectedRows())
            names.push_back(index.data().toString().toStdString());
        return names;
    };

    bool shownDuringRun = false;
    Lines selectedDuringRun;
    s.W.Prompts->OnMessage = [&] {
        shownDuringRun = QTest::qWaitFor([&] { return Shows(s.Form(), "a.txt"); }, 30000);
        selectedDuringRun = selected();
    };
    s.W.Prompts->Answers = {TMsgAnswer::No};
    RunQueue(s.Form());
    EXPECT_TRUE(shownDuringRun) << "a file downloaded showed only after the run";
    EXPECT_EQ(selectedDuringRun, Lines{"b.txt"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected() == Lines{"b.txt"}; }, 30000))
        << testing::PrintToString(selected());
}

TEST(LocalPanel, AFolderOpenedDuringARunShowsWhatTheRunWritesIntoIt) {
    ServerWindow s;
    const auto sub = s.W.Work / "sub";
    std::filesystem::create_directory(sub);
    // b.txt and c.txt are there already: the run asks before each of them. Nothing is written
    // into the folder shown when the run started.
    for (const char* name : {"b.txt", "a.txt", "c.txt"}) {
        test::WriteBytes(s.Server.Root() / name, name);
        s.Form().AppendQueueRow(MakeQueueEntry("GET", name, "1 KB", "/", sub.string() + "/", "h"));
    }
    test::WriteBytes(sub / "b.txt", "old");
    test::WriteBytes(sub / "c.txt", "old");
    bool shownDuringRun = false;
    s.W.Prompts->OnMessage = [&] {
        s.Form().SetLocalRoot(sub.string()); // the user opens the folder while asked about b.txt
        s.W.Prompts->OnMessage = [&] {
            shownDuringRun = QTest::qWaitFor([&] { return Shows(s.Form(), "a.txt"); }, 30000);
        };
    };
    s.W.Prompts->Answers = {TMsgAnswer::Yes, TMsgAnswer::No};
    RunQueue(s.Form());
    ASSERT_EQ(s.W.Prompts->Shown.size(), 2u);
    EXPECT_TRUE(shownDuringRun) << "a file downloaded showed only after the run";
}

// Sizes read as in the remote list and sit at the right; a click on "Size" still orders by the
// byte count, not by the text.
TEST(LocalPanel, SizesFollowTheListsRuleAndSortByByteCount) {
    test::Window w;
    const auto folder = w.Work.path();
    const std::pair<const char*, size_t> files[] = {
        {"ten.bin", 10240}, {"nine.bin", 9216}, {"big.bin", 300000},
        {"small.txt", 500}, {"empty.txt", 0},
    };
    for (const auto& [name, bytes] : files)
        test::WriteBytes(folder / name, std::string(bytes, 'x'));
    std::filesystem::create_directory(folder / "dir");
    w.Form->SetLocalRoot(folder.string());

    auto* model = w.Form->LocalModel;
    auto size = [&](const char* name) {
        return model->index((folder / name).string().c_str()).siblingAtColumn(1);
    };
    const std::pair<const char*, const char*> texts[] = {
        {"ten.bin", "10 KB"},  {"nine.bin", "9 KB"},  {"big.bin", "293 KB"},
        {"small.txt", "1 KB"}, {"empty.txt", "0 KB"}, {"dir", ""},
    };
    for (const auto& [name, text] : texts) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return size(name).data().toString().toStdString() == text; }, 30000))
            << name << ": " << size(name).data().toString().toStdString();
        EXPECT_EQ(size(name).data(Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignRight | Qt::AlignVCenter))
            << name;
    }

    w.Form->LocalList->sortByColumn(1, Qt::AscendingOrder);
    const Lines bySize{"empty.txt", "small.txt", "nine.bin", "ten.bin", "big.bin"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::LocalNames(*w.Form, bySize) == bySize; }, 30000))
        << testing::PrintToString(test::LocalNames(*w.Form, bySize));
}
