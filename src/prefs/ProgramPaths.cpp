/*
 * Decides where the settings live and prepares that place. A program folder counts as portable
 * when it lies outside /usr, is a directory on a file system not mounted read-only, and its
 * permission bits let this user write to it; such a folder holds the settings itself. Otherwise
 * the folder comes from XDG_CONFIG_HOME, HOME or the password database. It is created as private
 * folders, and it is seeded once with the extension list shipped beside the program.
 * SettingsFolder runs these steps in that order, and only the non-portable path reads the
 * environment or creates anything.
 */
#include "ProgramPaths.h"

#include "AtomicFile.h"
#include "ExtensionList.h"
#include "TrustedCertificates.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace lumatrove {

namespace {

bool InGroup(gid_t group) {
    // The effective group need not appear in the supplementary list, so it is checked on its own.
    if (group == ::getegid())
        return true;
    // The first call only counts the groups. If the second call returns fewer, or -1, the loop
    // uses that count and checks nothing beyond it.
    int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = ::getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == group)
            return true;
    return false;
}

// The permission bits that apply to this user, as the kernel checks them for anyone without
// privilege: owner, else group, else others.
bool WritableByMode(const struct stat& st) {
    // Only the first class that applies decides. An owner without the owner write bit is refused
    // even when the group or other bits would allow writing.
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    if (InGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

[[noreturn]] void FolderFailure(const std::filesystem::path& folder, int error) {
    throw std::runtime_error("Cannot create the settings folder " + folder.string() + ": " +
                             std::strerror(error));
}

// Makes every missing folder of the path with mode 0700, as a configuration folder is made.
void MakePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path path;
    // Creates each prefix in turn, "/", "/home", "/home/u" and so on. EEXIST is skipped, so
    // folders that already exist keep their own mode.
    for (const auto& part : folder) {
        path /= part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            FolderFailure(folder, errno);
    }
    // EEXIST is also reported for a plain file of that name, so the last component is checked to
    // be a directory.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        FolderFailure(folder, errno);
    if (!S_ISDIR(st.st_mode))
        FolderFailure(folder, ENOTDIR);
}

} // namespace

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    // Without /proc the link cannot be read, and the current working directory is used instead.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

bool IsPortableFolder(const std::filesystem::path& programFolder) {
    // Normalising stops "/usr/../opt/app" from counting as system while "/usr/./bin" still does.
    // The "/usr/" prefix keeps "/usrlocal" portable.
    const std::string text = programFolder.lexically_normal().generic_string();
    if (text == "/usr" || text == "/usr/" || text.starts_with("/usr/"))
        return false;
    struct stat st {};
    if (::stat(programFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    struct statvfs fs {};
    // A failed statvfs does not count against the folder; only a confirmed read-only mount does.
    if (::statvfs(programFolder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0)
        return false;
    return WritableByMode(st);
}

std::filesystem::path UserSettingsFolder() {
    // Relative values are to be ignored, as if unset.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::filesystem::path(config) / "lumatrove";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // Used when HOME is unset or relative; the result must still be absolute.
        const passwd* user = ::getpwuid(::geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        throw std::runtime_error("Cannot find the home folder for the settings folder");
    return std::filesystem::path(home) / ".config" / "lumatrove";
}

void PrepareUserSettingsFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& programFolder) {
    // Creating "sites" also creates the settings folder and its parents.
    MakePrivateFolders(folder / "sites");
    const auto list = ExtensionListPath(folder);
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so whatever the user put there is
    // never overwritten.
    if (std::filesystem::exists(std::filesystem::symlink_status(list, ec)))
        return;
    std::string defaults;
    // Without a shipped list there is nothing to copy; the Preferences window then reports the
    // missing file as it does for a portable copy.
    if (!ReadWholeFile(ExtensionListPath(programFolder), defaults))
        return;
    try {
        ReplaceFileAtomically(list, defaults);
    } catch (const std::system_error& e) {
        // The error code is turned into a std::runtime_error that names the settings folder.
        FolderFailure(folder, e.code().value());
    }
}

std::filesystem::path SettingsFolder(const std::filesystem::path& programFolder) {
    if (IsPortableFolder(programFolder))
        return programFolder;
    auto folder = UserSettingsFolder();
    PrepareUserSettingsFolder(folder, programFolder);
    return folder;
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& settingsFolder) {
    return settingsFolder / SettingsFileName;
}

std::filesystem::path ExtensionListPath(const std::filesystem::path& settingsFolder) {
    return settingsFolder / ExtensionListFileName;
}

std::filesystem::path TrustedCertificatesPath(const std::filesystem::path& settingsFolder) {
    return settingsFolder / TrustedCertificatesFileName;
}

} // namespace lumatrove
