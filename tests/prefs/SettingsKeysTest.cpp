/*
 * Tests TSettings and the key table keys::All. Each key carries its section, name, type and
 * default. Every read names the TSettingsReader asking, because LogFile and OverwriteDownload give
 * different defaults to different readers. Stored empty values are returned as they are, except
 * the port. Writing either password key through TSettings makes the file readable by its owner
 * only.
 */
#include "prefs/SettingsKeys.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using R = TSettingsReader;
using lumatrove::test::TempFolder;
using lumatrove::test::WriteBytes;

TEST(SettingsKeys, DefaultsOfEachReaderOnAFirstStart) {
    TempFolder dir;
    // Nothing has been written to the folder, so every value read here is a default.
    TSettings settings(dir / "TarniFTP.ini");
    EXPECT_EQ(settings.ReadString(keys::FtpServer, R::MainWindow), "");
    EXPECT_EQ(settings.ReadString(keys::Port, R::MainWindow), "21");
    EXPECT_EQ(settings.ReadInteger(keys::LWidth, R::MainWindow), 350);
    EXPECT_EQ(settings.ReadInteger(keys::Position, R::MainWindow), 100);
    EXPECT_EQ(settings.ReadInteger(keys::Height, R::MainWindow), 540);
    EXPECT_EQ(settings.ReadInteger(keys::Width, R::MainWindow), 600);
    EXPECT_EQ(settings.ReadInteger(keys::QueueHeight, R::MainWindow), 200);
    EXPECT_FALSE(settings.ReadBool(keys::Maximized, R::MainWindow));
    EXPECT_EQ(settings.ReadString(keys::ConnectionTimeout, R::Preferences), "30");
    EXPECT_EQ(settings.ReadString(keys::Noop, R::Preferences), "60");
    EXPECT_TRUE(settings.ReadBool(keys::SaveQueue, R::Preferences));
    EXPECT_FALSE(settings.ReadBool(keys::PassiveConnection, R::Preferences));
    EXPECT_EQ(settings.ReadInteger(keys::ProxyType, R::Preferences), 0);
    EXPECT_FALSE(settings.ReadBool(keys::ResumeDownloads, R::TransferWorker));
    EXPECT_TRUE(settings.ReadBool(keys::PipelineQueries, R::MainWindow))
        << "a settings file from before the key pipelines";
    EXPECT_EQ(settings.ReadInteger(keys::Encryption, R::MainWindow), 0)
        << "a settings file from before the key connects with plain FTP";
    EXPECT_FALSE(settings.ReadBool(keys::LogTimeStamps, R::LogRoutine))
        << "a settings file from before the key logs without time stamps";

    // The two keys whose readers disagree.
    EXPECT_EQ(settings.ReadString(keys::LogFile, R::Preferences), "");
    EXPECT_EQ(settings.ReadString(keys::LogFile, R::LogRoutine), "FTPSession.log");
    EXPECT_TRUE(settings.ReadBool(keys::OverwriteDownload, R::Preferences));
    EXPECT_FALSE(settings.ReadBool(keys::OverwriteDownload, R::TransferWorker));
}

TEST(SettingsKeys, EmptyValuesStayEmptyExceptThePort) {
    TempFolder dir;
    // Port= reads as "21", unlike the other empty values, which stay empty.
    WriteBytes(dir / "TarniFTP.ini", "[Setup]\nPort=\nUser=\n[Preferences]\nLog file=\n");
    TSettings settings(dir / "TarniFTP.ini");
    EXPECT_EQ(settings.ReadString(keys::Port, R::MainWindow), "21");
    EXPECT_EQ(settings.ReadString(keys::User, R::MainWindow), "");
    EXPECT_EQ(settings.ReadString(keys::LogFile, R::LogRoutine), "")
        << "an empty log file name is not replaced";
}

TEST(SettingsKeys, TheTimeoutKeyIsReadOnlyUnderItsOwnSpelling) {
    TempFolder dir;
    // Only the "Timout" spelling is the key, so the 99 stored under the other spelling is ignored.
    // The write then appends a new line beside it instead of replacing it.
    WriteBytes(dir / "TarniFTP.ini", "[Preferences]\nConnection Timeout=99\n");
    TSettings settings(dir / "TarniFTP.ini");
    EXPECT_EQ(settings.ReadString(keys::ConnectionTimeout, R::Preferences), "30");
    settings.WriteString(keys::ConnectionTimeout, "12");
    EXPECT_EQ(test::ReadBytes(dir / "TarniFTP.ini"),
              "[Preferences]\nConnection Timeout=99\nConnection Timout=12\n");
}

TEST(SettingsKeys, TableHoldsEveryKeyOnceWithADefaultOfItsType) {
    // Each pair is compared once, with j above i, and a duplicate section and name fails, naming
    // the first key. Integer and boolean keys must have defaults that ParseIniInteger accepts.
    for (size_t i = 0; i < keys::All.size(); ++i) {
        const auto& key = *keys::All[i];
        for (size_t j = i + 1; j < keys::All.size(); ++j)
            EXPECT_FALSE(key.Section == keys::All[j]->Section && key.Name == keys::All[j]->Name)
                << key.Name;
        if (key.Type != TKeyType::String) {
            int32_t value = 0;
            EXPECT_TRUE(ParseIniInteger(key.Default, value)) << key.Name;
        }
    }
}

TEST(SettingsKeys, BothPasswordsKeepTheSettingsFileFromOtherUsers) {
    TempFolder dir;
    auto file = dir / "TarniFTP.ini";
    // Each pass rewrites the file and resets it to 0644, so both password keys start from the same
    // state.
    for (const TSettingKey* key : {&keys::Password, &keys::ProxyPassword}) {
        test::WriteBytes(file, "[Setup]\nUser=bob\n");
        std::filesystem::permissions(file, std::filesystem::perms(0644));
        TSettings settings(file);
        // User and ProxyUsername are written first and must leave 0644 as it is, so only the
        // password write narrows it to 0600.
        settings.WriteString(keys::User, "alice");
        settings.WriteString(keys::ProxyUsername, "fw");
        EXPECT_EQ(test::FileMode(file), 0644u) << key->Section;
        settings.WriteString(*key, "secret");
        EXPECT_EQ(test::FileMode(file), 0600u) << key->Section;
    }
}
