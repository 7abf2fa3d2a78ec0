// The remote folder walk: machine listings where the server has them, otherwise name
// listings with each name's kind told by whether the server lets us enter it.

#include "RemoteWalk.h"

#include "Errors.h"
#include "LongListing.h"
#include "MachineListing.h"
#include "Pipeline.h"
#include "RemotePaths.h"
#include "Session.h"

#include <algorithm>
#include <set>

namespace lumatrove {

namespace {

struct TEntry {
    std::string Name;
    bool Folder = false;
    int64_t Size = -1;
    bool Link = false;
    bool Enter = true;  // a folder walked unless met before
    bool Probe = false; // its kind is asked with CWD
    std::string Real{}; // the folder's path as PWD gives it
    std::string Key{};  // what names the folder whatever the path to it; empty: nothing
};

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// True when `path` is `top` or lies below it.
bool Within(const std::string& path, const std::string& top) {
    if (top.empty() || path.empty())
        return false;
    if (path == top || top == "/")
        return true;
    return StartsWith(path, top) && path.size() > top.size() && path[top.size()] == '/';
}

class TRemoteWalker {
public:
    TRemoteWalker(TNetFTP& session, const TWalkOptions& options)
        : Session(session), Options(options), Tally(options) {}

    TWalkResult Run(const std::string& folder) {
        Tally.CheckCancelled();
        Home = CurrentRemoteFolder(Session);
        const std::string top =
            folder.empty() || folder.front() != '/' ? JoinRemotePath(Home, folder) : folder;
        // The MLST feature stands for MLSD as well (RFC 3659); some servers list both.
        Machine =
            Options.MachineListings && (Session.HasFeature("MLSD") || Session.HasFeature("MLST"));
        PreviousType = Session.TransferType();
        try {
            if (Options.FindLinks && TopIsLink(top)) {
                Restore();
                Result.TopIsLink = true;
                return std::move(Result);
            }
            std::string real;
            if (Machine) {
                SwitchOnUniqueFact();
                if (const std::string unique = UniqueOf(top); !unique.empty())
                    Seen.insert("u:" + unique);
            } else {
                // One TYPE A for all the name listings of the walk.
                Session.SetTransferType(TNetFtpTransferType::ftASCII);
                Session.ChangeRemoteDir(top);
                Moved = true;
                Current = top;
                real = CurrentRemoteFolder(Session);
                if (real.empty())
                    real = top;
                TopReal = real;
                Seen.insert("p:" + real);
            }
            Walk(top, real, "", 0);
            Restore();
        } catch (...) {
            if (Session.IsConnected()) {
                try {
                    Restore();
                } catch (...) {
                    // The walk's own failure is the one to report.
                }
            }
            throw;
        }
        Tally.Report(true);
        return std::move(Result);
    }

private:
    void Walk(const std::string& folder, const std::string& real, const std::string& relative,
              size_t depth) {
        Tally.CheckCancelled();
        std::vector<TEntry> entries = Machine ? MachineEntries(folder) : NameEntries(folder);
        std::sort(entries.begin(), entries.end(),
                  [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
        // A name listed twice is one entry.
        entries.erase(
            std::unique(entries.begin(), entries.end(),
                        [](const TEntry& a, const TEntry& b) { return a.Name == b.Name; }),
            entries.end());
        const std::vector<std::string> links = Options.FindLinks ? LinkLines(folder) : Lines{};
        ProbeKinds(folder, real, entries);
        for (auto& e : entries)
            if (e.Folder && std::any_of(links.begin(), links.end(), [&](const std::string& line) {
                    return ListsLinkNamed(line, e.Name);
                })) {
                // Wherever the server says it leads, a link is listed and never entered.
                e.Link = true;
                e.Enter = false;
            }
        const auto below = [&](const TEntry& e) {
            return relative.empty() ? e.Name : relative + "/" + e.Name;
        };
        for (const auto& e : entries)
            if (!e.Folder)
                Tally.Add(Result, {below(e), TWalkItemType::File, e.Size, e.Link});
        for (auto& e : entries) {
            if (!e.Folder)
                continue;
            if (e.Enter && e.Link && Within(e.Real, TopReal)) {
                // A link to a folder of this tree: the folder is walked where it really is.
                e.Enter = false;
            } else if (e.Enter && !e.Key.empty() && !Seen.insert(e.Key).second) {
                e.Enter = false;
                e.Link = true;
            }
            const std::string path = JoinRemotePath(folder, e.Name);
            Tally.Add(Result, {below(e), TWalkItemType::Folder, -1, e.Link});
            if (!e.Enter)
                continue;
            if (depth + 1 > Options.MaxDepth)
                throw TooDeepError(path, Options.MaxDepth);
            Walk(path, e.Real, below(e), depth + 1);
        }
    }

    // False, with a warning, for a name that cannot be part of a path; "." and ".." go
    // without one, as many servers list them.
    bool Usable(const std::string& name, const std::string& folder) {
        if (name == "." || name == "..")
            return false;
        if (IsSafeEntryName(name))
            return true;
        Tally.Warn(Result, "The name \"" + name + "\" in " + folder +
                               " cannot be part of a path; it was skipped.");
        return false;
    }

    std::vector<TEntry> MachineEntries(const std::string& folder) {
        const std::vector<std::string> lines = Session.ListMachineDirectory(folder);
        Tally.CheckCancelled();
        std::vector<TEntry> entries;
        for (const auto& line : lines) {
            if (line.empty())
                continue;
            TMachineEntry m;
            if (!ParseMachineEntry(line, m)) {
                Tally.Warn(Result, "A line of the listing of " + folder +
                                       " names nothing; it was skipped: " + line);
                continue;
            }
            if (m.Type == "cdir") {
                if (!m.Unique.empty())
                    Seen.insert("u:" + m.Unique);
                continue;
            }
            if (m.Type == "pdir" || !Usable(m.Name, folder))
                continue;
            TEntry e{.Name = m.Name};
            if (m.Type == "file") {
                e.Size = m.Size;
            } else if (m.Type == "dir") {
                e.Folder = true;
                if (!m.Unique.empty())
                    e.Key = "u:" + m.Unique;
            } else if (StartsWith(m.Type, "os.unix=symlink") ||
                       StartsWith(m.Type, "os.unix=slink")) {
                // Where it leads is not known: it is listed, never entered.
                e.Link = true;
                e.Enter = false;
                e.Probe = true;
            } else if (m.Type.empty()) {
                e.Probe = true;
            } else {
                Tally.Warn(Result, "\"" + m.Name + "\" in " + folder + " is of the kind \"" +
                                       m.Type + "\", which no transfer carries; it was skipped.");
                continue;
            }
            entries.push_back(std::move(e));
        }
        return entries;
    }

    std::vector<TEntry> NameEntries(const std::string& folder) {
        if (Current != folder)
            Session.ChangeRemoteDir(folder);
        Moved = true;
        Current = folder;
        std::vector<std::string> names;
        try {
            Session.ListDirectory(&names);
        } catch (const ENetReplyRFCError& e) {
            // Some servers answer the name listing of an empty folder with 450.
            if (e.ReplyCode() == 550)
                Tally.Warn(Result, "The server did not list " + folder + ": " + e.what());
            else if (e.ReplyCode() != 450)
                throw;
            names.clear();
        }
        Tally.CheckCancelled();
        std::vector<TEntry> entries;
        for (auto& name : names)
            if (Usable(name, folder))
                entries.push_back({.Name = std::move(name), .Probe = true});
        return entries;
    }

    using Lines = std::vector<std::string>;

    // Whether the parent's long listing shows the folder `top` as a symbolic link: every
    // other listing, and PWD after a CWD, would take the link for the folder it leads to.
    bool TopIsLink(const std::string& top) {
        const size_t slash = top.find_last_of('/');
        if (slash == std::string::npos || slash + 1 >= top.size())
            return false; // "/" or a path ending in "/": nothing names a link
        const std::string name = top.substr(slash + 1);
        const Lines lines = LinkLines(slash == 0 ? "/" : top.substr(0, slash));
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return ListsLinkNamed(line, name); });
    }

    // The lines of the folder's long listing that may name links; none when the server
    // refuses the listing or its lines are not Unix-style, which tell nothing of links.
    Lines LinkLines(const std::string& folder) {
        if (Current != folder)
            Session.ChangeRemoteDir(folder);
        Moved = true;
        Current = folder;
        Lines lines;
        try {
            lines = Session.ListLongDirectory();
        } catch (const ENetReplyRFCError& e) {
            if (e.ReplyCode() != 450 && e.ReplyCode() != 550)
                throw;
        }
        Tally.CheckCancelled();
        if (std::none_of(lines.begin(), lines.end(),
                         [](const std::string& line) { return IsUnixListingLine(line); }))
            return {};
        std::erase_if(lines,
                      [](const std::string& line) { return line.empty() || line[0] != 'l'; });
        return lines;
    }

    // CWD into each entry whose kind is not known, and PWD after it: the server lets us into
    // folders only, and says where we really are. SIZE would prove nothing: servers refuse
    // it for files in TYPE A and for special files.
    void ProbeKinds(const std::string& folder, const std::string& real,
                    std::vector<TEntry>& entries) {
        std::vector<TEntry*> probed;
        for (auto& e : entries)
            if (e.Probe)
                probed.push_back(&e);
        if (probed.empty())
            return;
        Moved = true;
        Current.clear();
        ExchangeCommands(
            Session, probed.size() * 2, Options.Pipelined,
            [&](size_t k) -> std::string {
                return k % 2 == 0 ? "CWD " + JoinRemotePath(folder, probed[k / 2]->Name) : "PWD";
            },
            [&](size_t k) {
                TEntry& e = *probed[k / 2];
                const int code = Session.LastReply.CodeValue();
                if (k % 2 == 0) {
                    e.Folder = code >= 200 && code < 300;
                } else if (e.Folder) {
                    // Only name listings follow real paths; machine listings have the
                    // unique fact for that.
                    if (Machine)
                        return;
                    const std::string expected = JoinRemotePath(real, e.Name);
                    e.Real = FolderFromReply(Session.LastReply);
                    if (e.Real.empty())
                        e.Real = expected;
                    if (e.Real != expected)
                        e.Link = true;
                    e.Key = "p:" + e.Real;
                }
                Tally.CheckCancelled();
            });
    }

    // Where the server offers the unique fact without giving it, it is asked for during
    // the walk, and the facts given before are asked for again afterwards.
    void SwitchOnUniqueFact() {
        std::string given;
        bool offered = false;
        for (const auto& fact : Session.FeatureFacts("MLST")) {
            const bool on = !fact.empty() && fact.back() == '*';
            const std::string name = on ? fact.substr(0, fact.size() - 1) : fact;
            if (LowerCase(name) == "unique") {
                if (on)
                    return;
                offered = true;
            } else if (on) {
                given += name + ";";
            }
        }
        // Without the facts given now they could not be given again.
        if (!offered || given.empty())
            return;
        if (Session.SendCommand("OPTS MLST " + given + "unique;") == 200)
            FactsAgain = "OPTS MLST " + given;
    }

    // The unique fact of the walked folder itself (MLST), so that a link back to it shows.
    std::string UniqueOf(const std::string& top) {
        if (!Session.HasFeature("MLST") || Session.SendCommand("MLST " + top) != 250)
            return {};
        const auto& text = Session.LastReply.Text;
        TMachineEntry m;
        for (size_t i = 1; i + 1 < text.size(); ++i)
            if (ParseMachineEntry(text[i], m) && !m.Unique.empty())
                return m.Unique;
        return {};
    }

    void Restore() {
        if (Moved && !Home.empty()) {
            Moved = false;
            Session.ChangeRemoteDir(Home);
        }
        Session.SetTransferType(PreviousType);
        if (!FactsAgain.empty()) {
            const std::string line = std::move(FactsAgain);
            FactsAgain.clear();
            Session.SendCommand(line);
        }
    }

    TNetFTP& Session;
    const TWalkOptions& Options;
    TWalkTally Tally;
    TWalkResult Result;
    std::string Home;
    std::string Current; // the folder the session is in when known
    bool Machine = false;
    bool Moved = false;
    TNetFtpTransferType PreviousType = TNetFtpTransferType::ftBinary;
    std::string FactsAgain;
    std::string TopReal;        // the walked folder's own path as PWD gives it (name listings)
    std::set<std::string> Seen; // "u:" unique facts, "p:" real paths of folders entered
};

} // namespace

TWalkResult WalkRemoteFolder(TNetFTP& session, const std::string& folder,
                             const TWalkOptions& options) {
    return TRemoteWalker(session, options).Run(folder);
}

} // namespace lumatrove
