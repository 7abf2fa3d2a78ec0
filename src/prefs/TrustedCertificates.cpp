/*
 * Stores trusted certificate fingerprints as text lines of "host:port fingerprint". The class
 * holds only the file path, so Find and Trust each reread the whole file, split it into lines and
 * parse each one. Find returns the first line whose server matches. Trust rewrites the file: every
 * other line is kept verbatim, the first matching line takes the new fingerprint, and any later
 * duplicates are dropped.
 */
#include "TrustedCertificates.h"

#include "AtomicFile.h"
#include "FileErrors.h"
#include "net/TextLines.h"

#include <cctype>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

namespace lumatrove {

namespace {

constexpr std::string_view Header =
    "# Servers whose certificate you trusted always: host:port, then the certificate's SHA-256\n"
    "# fingerprint. Delete a line to be asked about that server's certificate again.\n";

struct Entry {
    std::string_view Server;
    std::string_view Fingerprint;
};

// A line "server fingerprint", blanks around either allowed; nothing for any other line.
std::optional<Entry> ParseLine(std::string_view line) {
    // Including '\r' lets lines written with CR LF parse with a clean fingerprint.
    const char* blanks = " \t\r";
    const auto start = line.find_first_not_of(blanks);
    if (start == std::string_view::npos || line[start] == '#')
        return std::nullopt;
    const auto gap = line.find_first_of(blanks, start);
    if (gap == std::string_view::npos)
        return std::nullopt;
    const auto value = line.find_first_not_of(blanks, gap);
    if (value == std::string_view::npos)
        return std::nullopt;
    const auto end = line.find_first_of(blanks, value);
    // A third field makes the line a non-entry. For example, "h:21 AB CD" is ignored by Find and
    // copied unchanged by Trust.
    if (end != std::string_view::npos && line.find_first_not_of(blanks, end) != line.npos)
        return std::nullopt;
    return Entry{line.substr(start, gap - start), line.substr(value, end - value)};
}

// A final newline adds no empty last line: "a\nb\n" gives {"a","b"}. Empty lines in between are
// kept.
std::vector<std::string_view> Lines(std::string_view contents) {
    std::vector<std::string_view> lines;
    while (!contents.empty()) {
        const auto end = contents.find('\n');
        lines.push_back(contents.substr(0, end));
        if (end == std::string_view::npos)
            break;
        contents.remove_prefix(end + 1);
    }
    return lines;
}

bool SameServer(const Entry& entry, const std::string& serverKey) {
    // Hosts written by hand in upper case still match the lower-case key.
    return EqualsIgnoringCase(entry.Server, serverKey);
}

} // namespace

std::string TrustedServerKey(const std::string& host, int port) {
    std::string key;
    for (char c : host)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // For host "::1" and port 990 this gives "[::1]:990". An already bracketed host is left alone.
    if (!key.empty() && key.find(':') != std::string::npos && key.front() != '[')
        key = "[" + key + "]";
    return key + ":" + std::to_string(port);
}

std::optional<std::string> TTrustedCertificates::Find(const std::string& serverKey) const {
    std::string contents;
    if (!ReadWholeFile(File, contents))
        return std::nullopt;
    for (auto line : Lines(contents))
        if (auto entry = ParseLine(line); entry && SameServer(*entry, serverKey))
            return std::string(entry->Fingerprint);
    return std::nullopt;
}

void TTrustedCertificates::Trust(const std::string& serverKey,
                                 const std::string& fingerprint) const {
    std::string contents;
    // errno from the failed read tells a missing file (ENOENT) from one that exists but cannot be
    // read.
    if (!ReadWholeFile(File, contents)) {
        // A file that is there but cannot be read is not replaced by one that forgets it.
        if (errno != ENOENT)
            throw EFOpenError(File, errno);
        contents = Header;
    }
    const std::string line = serverKey + " " + fingerprint;
    std::string out;
    bool placed = false;
    // Each line is written back with "\n", so the new file always ends with a newline.
    for (auto old : Lines(contents)) {
        if (auto entry = ParseLine(old); entry && SameServer(*entry, serverKey)) {
            // The first line of the server takes the new fingerprint; any later one goes.
            if (placed)
                continue;
            out.append(line).append("\n");
            placed = true;
            continue;
        }
        out.append(old).append("\n");
    }
    if (!placed)
        out.append(line).append("\n");
    try {
        ReplaceFileAtomically(File, out, TFileAccess::OwnerOnly);
    } catch (const std::system_error& e) {
        throw EFCreateError(File, e.code().value());
    }
}

} // namespace lumatrove
