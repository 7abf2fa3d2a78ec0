#pragma once
// A main window connected to a real server, with the local list showing the working folder, and
// the queue run as the Transfer button starts it.

#include "ScriptedConnect.h"
#include "Window.h"
#include "support/PyFtpServer.h"

#include <QAction>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumatrove::test {

struct ServerWindow {
    PyFtpServer Server;
    Window W;
    explicit ServerWindow(const std::string& settings = {}) : W(settings) {
        ConnectTo(W, Server);
        EXPECT_TRUE(W.Prompts->Errors().empty()) << W.Prompts->Errors().front();
        // The local list has read its folder before the test goes on.
        QSignalSpy loaded(W.Form->LocalModel, &QFileSystemModel::directoryLoaded);
        W.Form->SetLocalRoot(W.Work.path().string());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& args) {
                    return args.at(0).toString() == W.Form->LocalModel->rootPath();
                });
            },
            30000));
    }
    TMainForm& Form() { return *W.Form; }
    std::string Local() const { return W.Work.path().string() + "/"; }
};

// The names the local list shows, top to bottom.
inline std::vector<std::string> LocalNames(const TMainForm& form) {
    std::vector<std::string> names;
    const QModelIndex root = form.LocalList->rootIndex();
    for (int i = 0; i < form.LocalModel->rowCount(root); ++i)
        names.push_back(form.LocalModel->index(i, 0, root).data().toString().toStdString());
    return names;
}

// Those of `among` that the local list shows, in its order.
inline std::vector<std::string> LocalNames(const TMainForm& form,
                                           const std::vector<std::string>& among) {
    std::vector<std::string> names;
    for (auto& name : LocalNames(form))
        if (std::find(among.begin(), among.end(), name) != among.end())
            names.push_back(std::move(name));
    return names;
}

inline void WaitForRun(TMainForm& form) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SessionBusy(); }, 30000))
        << "the run did not end";
    QApplication::processEvents();
}

inline void RunQueue(TMainForm& form) {
    form.findChild<QAction*>("TransferButton")->trigger();
    WaitForRun(form);
}

} // namespace lumatrove::test
