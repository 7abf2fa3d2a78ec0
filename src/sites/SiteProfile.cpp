/*
 * Reads, writes, lists and deletes profile files through the INI helper, driven by one table of
 * keys. Each read takes the table column for its TProfileReader and skips keys without a default
 * there. Write walks the same rows in order. Passwords go through ScrambleText on the way out and
 * UnscrambleText on the way in.
 */
#include "SiteProfile.h"

#include "net/TextLines.h"
#include "prefs/IniFile.h"
#include "uEncrypt.h"

#include <algorithm>
#include <array>
#include <optional>

namespace lumatrove {

namespace {

constexpr const char* Section = "Setup";
constexpr const char* Extension = ".ftp";
constexpr const char* EncryptionKey = "Encryption";

// One key of a profile file and each reader's default; no default means that reader skips it.
struct ProfileKey {
    const char* Name;
    std::string SiteProfile::*Field;                    // null for "Anonymous"
    // Column 0 is NewServerEdit, 1 SiteManagerList and 2 SiteManagerConnect, in the enum's order.
    std::array<std::optional<const char*>, 3> Defaults; // by TProfileReader
};

// clang-format off
const std::array<ProfileKey, 10> Keys{{
    {"Profile",     &SiteProfile::Profile,     {"",   "", std::nullopt}},
    {"Description", &SiteProfile::Description, {"",   "", std::nullopt}},
    {"FTP Server",  &SiteProfile::FTPServer,   {"",   "", ""}},
    {"Port",        &SiteProfile::Port,        {"21", std::nullopt, ""}},
    {"Anonymous",   nullptr,                   {"0",  std::nullopt, "0"}},
    {"User",        &SiteProfile::User,        {"",   "", ""}},
    {"Password",    &SiteProfile::Password,    {"",   std::nullopt, ""}},
    {"Email",       &SiteProfile::Email,       {"",   std::nullopt, ""}},
    {"Remote Dir",  &SiteProfile::RemoteDir,   {"/",  std::nullopt, ""}},
    {"Local Dir",   &SiteProfile::LocalDir,    {"",   std::nullopt, ""}},
}};
// clang-format on

bool HasProfileExtension(const std::string& name) {
    // At least one character must come before the extension, so a file named just ".ftp" is not
    // listed, while "Home.FTP" is.
    return name.size() > 4 &&
           EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), Extension);
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return UpperCase(a) < UpperCase(b);
}

} // namespace

std::filesystem::path TSiteStore::SitesFolder(const std::filesystem::path& programFolder) {
    return programFolder / "sites";
}

std::filesystem::path TSiteStore::ProfileFilePath(const std::string& name) const {
    return Folder / (name + Extension);
}

std::vector<std::string> TSiteStore::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code statusError;
        if (HasProfileExtension(name) && !it->is_directory(statusError))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Case-insensitive order, with an exact comparison breaking ties, so names that differ
        // only in case keep a fixed order: "A.ftp" before "a.ftp".
        return LessIgnoringCase(a, b) || (!LessIgnoringCase(b, a) && a < b);
    });
    return names;
}

bool TSiteStore::Exists(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(ProfileFilePath(name), ec);
}

SiteProfile TSiteStore::ReadFile(const std::string& fileName, TProfileReader reader) const {
    TIniFile ini(Folder / fileName);
    SiteProfile profile;
    const auto column = static_cast<size_t>(reader);
    for (const auto& key : Keys) {
        const auto& fallback = key.Defaults[column];
        if (!fallback)
            continue;
        // The Anonymous row is read as a bool that defaults to false; its table text only decides
        // whether the reader reads it at all.
        if (!key.Field) {
            profile.Anonymous = ini.ReadBool(Section, key.Name, false);
            continue;
        }
        std::string value = ini.ReadString(Section, key.Name, *fallback);
        profile.*key.Field = std::move(value);
    }
    profile.Encryption = EncryptionFromNumber(
        ini.ReadInteger(Section, EncryptionKey, EncryptionNumber(TEncryption::Plain)));
    // A port key that is present but empty also becomes "21" for the edit dialog.
    if (reader == TProfileReader::NewServerEdit && profile.Port.empty())
        profile.Port = "21";
    // This runs for every reader, including those that skipped the password and left it empty.
    profile.Password = UnscrambleText(profile.Password, PasswordKey);
    return profile;
}

SiteProfile TSiteStore::Read(const std::string& name, TProfileReader reader) const {
    return ReadFile(name + Extension, reader);
}

void TSiteStore::Write(const SiteProfile& profile) const {
    TIniFile ini(ProfileFilePath(profile.Profile));
    for (const auto& key : Keys) {
        // Anonymous is stored as "1" or "0", the password is scrambled and written with
        // WritePrivateString, and every other field is written as its text.
        if (!key.Field)
            ini.WriteString(Section, key.Name, profile.Anonymous ? "1" : "0");
        else if (key.Field == &SiteProfile::Password)
            ini.WritePrivateString(Section, key.Name, ScrambleText(profile.Password, PasswordKey));
        else
            ini.WriteString(Section, key.Name, profile.*key.Field);
    }
    if (profile.Encryption != TEncryption::Plain || ini.KeyExists(Section, EncryptionKey))
        ini.WriteInteger(Section, EncryptionKey, EncryptionNumber(profile.Encryption));
}

void TSiteStore::Delete(const std::string& name) const {
    std::error_code ec;
    std::filesystem::remove(ProfileFilePath(name), ec);
}

void TSiteStore::Rename(const std::string& oldName, const SiteProfile& profile) const {
    Write(profile);
    // When the name is unchanged, the write alone has updated the file in place.
    if (oldName != profile.Profile)
        Delete(oldName);
}

} // namespace lumatrove
