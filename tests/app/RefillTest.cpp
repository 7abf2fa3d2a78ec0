// The remote list's refill with the pipelining preference off and on: the same commands in the
// same order on the wire to a real server, and the same rows.

#include "ScriptedConnect.h"
#include "Window.h"
#include "prefs/SettingsKeys.h"
#include "support/DelayRelay.h"
#include "support/PyFtpServer.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using Lines = std::vector<std::string>;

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
