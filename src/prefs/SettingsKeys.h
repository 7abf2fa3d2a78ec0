#pragma once
// Every key of the settings file "TarniFTP.ini", declared once: section, name, type and the
// default each reader uses. Readers and writers go through this table, never through literals.

#include "IniFile.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumatrove {

enum class TKeyType { String, Integer, Boolean };

// Who reads a key. Two keys have a second reader with a default of its own.
enum class TSettingsReader { MainWindow, Preferences, LogRoutine, TransferWorker };

struct TReaderDefault {
    TSettingsReader Reader;
    std::string_view Value;
};

struct TSettingKey {
    std::string_view Section;
    std::string_view Name;
    TKeyType Type;
    std::string_view Default; // the default of every reader not listed in Other
    TReaderDefault Other{TSettingsReader::MainWindow, {}};
    bool HasOther = false;
    bool EmptyGivesDefault = false; // a present but empty value reads as the default too
    bool Private = false;           // a password: the file is kept from other users' eyes

    constexpr std::string_view DefaultFor(TSettingsReader reader) const {
        return (HasOther && Other.Reader == reader) ? Other.Value : Default;
    }
};

namespace keys {
using enum TKeyType;
using R = TSettingsReader;
// clang-format off
inline constexpr TSettingKey FtpServer   {"Setup", "FTP Server",   String,  ""};
inline constexpr TSettingKey Port        {"Setup", "Port",         String,  "21", {}, false, true};
inline constexpr TSettingKey User        {"Setup", "User",         String,  ""};
inline constexpr TSettingKey Password    {"Setup", "Password",     String,  "", {}, false, false,
                                          true};
inline constexpr TSettingKey LWidth      {"Setup", "LWidth",       Integer, "350"};
inline constexpr TSettingKey Position    {"Setup", "Position",     Integer, "100"};
inline constexpr TSettingKey Height      {"Setup", "Height",       Integer, "540"};
inline constexpr TSettingKey Width       {"Setup", "Width",        Integer, "600"};
inline constexpr TSettingKey QueueHeight {"Setup", "Queue Height", Integer, "200"};
inline constexpr TSettingKey Maximized   {"Setup", "Maximized",    Boolean, "0"};
// The local panel's share of the room the two panels split, in ten-thousandths, written once the
// user has dragged the divider between them. Absent: the local panel starts LWidth pixels wide
// and keeps that share as the window grows.
inline constexpr TSettingKey LocalShare  {"Setup", "Local Share",  Integer, "0"};

// The misspelling is the key's real name in every settings file.
inline constexpr TSettingKey ConnectionTimeout {"Preferences", "Connection Timout",  String,  "30"};
inline constexpr TSettingKey LogFile           {"Preferences", "Log file",           String,  "",
                                                {R::LogRoutine, "FTPSession.log"}, true};
inline constexpr TSettingKey LogEventsToFile   {"Preferences", "Log events to file", Boolean, "0"};
// Each log line, in the window and in the log file, starts with the local time.
inline constexpr TSettingKey LogTimeStamps     {"Preferences", "Log Time Stamps",    Boolean, "0"};
inline constexpr TSettingKey SaveQueue         {"Preferences", "Save Queue",         Boolean, "1"};
inline constexpr TSettingKey Noop              {"Preferences", "NOOP",               String,  "60"};
// The refill writes many SIZE and MDTM lines ahead of their replies; off for a server or proxy
// that cannot take commands before it has answered the ones before.
inline constexpr TSettingKey PipelineQueries   {"Preferences", "Pipeline Queries",   Boolean, "1"};
// How the connection bar encrypts a host given without a scheme of its own, as the number of a
// TEncryption; absent means plain FTP.
inline constexpr TSettingKey Encryption        {"Preferences", "Encryption",         Integer, "0"};

inline constexpr TSettingKey PassiveConnection {"Proxies", "Passive Connection", Boolean, "0"};
inline constexpr TSettingKey ProxyType         {"Proxies", "Proxy Type",         Integer, "0"};
inline constexpr TSettingKey ProxyHost         {"Proxies", "Host",               String,  ""};
inline constexpr TSettingKey ProxyPort         {"Proxies", "Port",               String,  ""};
inline constexpr TSettingKey ProxyUsername     {"Proxies", "Username",           String,  ""};
inline constexpr TSettingKey ProxyPassword     {"Proxies", "Password",           String,  "",
                                                {}, false, false, true};

// Until the Preferences window has written it once, the dialog shows overwrite ticked while
// the transfer worker treats it as off.
inline constexpr TSettingKey OverwriteDownload {"Transfer", "Overwrite Download", Boolean, "1",
                                                {R::TransferWorker, "0"}, true};
inline constexpr TSettingKey ResumeDownloads   {"Transfer", "Resume Downloads",   Boolean, "0"};
// What a queue run does when an entry fails, as the number of a TFailurePolicy: 0 stops the
// run there, 1 marks the entry failed and goes on with the next. Absent means 0.
inline constexpr TSettingKey OnFailure         {"Transfer", "On Failure",         Integer, "0"};
// How many connections a queue run uses at once, 1 to 10: the main session and up to nine more
// with the same login. Absent means 1.
inline constexpr TSettingKey SimultaneousTransfers {"Transfer", "Simultaneous Transfers", Integer, "1"};
// clang-format on

// Every key, by section in the order the settings file lists them.
inline constexpr std::array All{
    &FtpServer,
    &Port,
    &User,
    &Password,
    &LWidth,
    &Position,
    &Height,
    &Width,
    &QueueHeight,
    &Maximized,
    &LocalShare,
    &ConnectionTimeout,
    &LogFile,
    &LogEventsToFile,
    &LogTimeStamps,
    &SaveQueue,
    &Noop,
    &PipelineQueries,
    &Encryption,
    &PassiveConnection,
    &ProxyType,
    &ProxyHost,
    &ProxyPort,
    &ProxyUsername,
    &ProxyPassword,
    &OverwriteDownload,
    &ResumeDownloads,
    &OnFailure,
    &SimultaneousTransfers,
};
} // namespace keys

// The settings file seen through the key table.
class TSettings {
public:
    explicit TSettings(std::filesystem::path file) : Ini(std::move(file)) {}

    std::string ReadString(const TSettingKey& key, TSettingsReader reader) const;
    int32_t ReadInteger(const TSettingKey& key, TSettingsReader reader) const;
    bool ReadBool(const TSettingKey& key, TSettingsReader reader) const;

    void WriteString(const TSettingKey& key, std::string_view value);
    void WriteInteger(const TSettingKey& key, int32_t value);
    void WriteBool(const TSettingKey& key, bool value);

    TIniFile& File() { return Ini; }

private:
    TIniFile Ini;
};

} // namespace lumatrove
