#pragma once
// Stored server profiles: one profile file per server, "<sites folder>/<name>.ftp", section
// "Setup" with ten keys, and "Encryption" once the profile is encrypted. The password is
// stored scrambled; this type holds it as typed.

#include "prefs/Encryption.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumatrove {

struct SiteProfile {
    std::string Profile;
    std::string Description;
    std::string FTPServer;
    std::string Port;
    bool Anonymous = false;
    std::string User;
    std::string Password; // as typed
    std::string Email;
    std::string RemoteDir;
    std::string LocalDir;
    // Stored as its number under "Encryption"; a profile without the key is plain FTP.
    TEncryption Encryption = TEncryption::Plain;

    bool operator==(const SiteProfile&) const = default;
};

// Each window reads a profile with defaults of its own for absent keys.
enum class TProfileReader { NewServerEdit, SiteManagerList, SiteManagerConnect };

// The local folder a profile starts in when its field is left empty, and the remote one.
inline constexpr const char* DefaultLocalDir = "/";
inline constexpr const char* DefaultRemoteDir = "/";

// The profile files in one "sites" folder. The folder is never created here: saving into a
// missing folder fails with "Unable to write to %s".
class TSiteStore {
public:
    explicit TSiteStore(std::filesystem::path sitesFolder) : Folder(std::move(sitesFolder)) {}

    // The "sites" folder inside the program's folder.
    static std::filesystem::path SitesFolder(const std::filesystem::path& programFolder);

    std::filesystem::path ProfileFilePath(const std::string& name) const;

    // Bare file names ending in ".ftp" (any letter case), sorted by name without regard to
    // case; a missing folder lists nothing.
    std::vector<std::string> List() const;
    bool Exists(const std::string& name) const;

    // Reads the profile file `fileName` (a bare name from List, or ProfileFilePath's name).
    SiteProfile ReadFile(const std::string& fileName, TProfileReader reader) const;
    SiteProfile Read(const std::string& name, TProfileReader reader) const;

    // Writes the ten keys in order, one write each, into the file of `profile.Profile`, then
    // "Encryption" unless the profile is plain FTP and its file has no such key yet (so that a
    // plain profile's file stays as it always was). Throws EIniWriteError; keys written before
    // the failure stay.
    void Write(const SiteProfile& profile) const;

    // Deletes the profile's file; a file that is already gone is no failure.
    void Delete(const std::string& name) const;

    // Writes `profile` under its (new) name, then deletes the file of `oldName` when the names
    // differ. Writing first means a failed write never loses the old profile.
    void Rename(const std::string& oldName, const SiteProfile& profile) const;

private:
    std::filesystem::path Folder;
};

} // namespace lumatrove
