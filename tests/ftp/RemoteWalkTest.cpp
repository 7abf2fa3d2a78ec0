// The remote folder walk against the scripted peer: the exact commands of a walk by name
// listings with pipelined probes, machine listings with odd lines, hostile names, a server
// that goes mid-walk; the machine line reader; the deletion order; remote folder creation.

#include "ftp/RemoteWalk.h"
#include "ScriptedSession.h"
#include "ftp/DeletionOrder.h"
#include "ftp/Errors.h"
#include "ftp/LongListing.h"
#include "ftp/MachineListing.h"
#include "ftp/RemoteFolders.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ScriptedSession;

namespace {

using Items = std::vector<TWalkItem>;
constexpr auto F = TWalkItemType::File;
constexpr auto D = TWalkItemType::Folder;

// The peer's side of one name listing: PASV, NLST, the names, 226.
void ScriptNames(ScriptedSession& s, const std::string& names) {
    // Expects PASV, then NLST answered with 150, the names on the data connection and 226, in that
    // order, so a walk that lists a folder some other way or skips the PASV breaks the script.
    s.Peer.ExpectPasv().Expect("NLST", "150 Here it comes").DataSend(names).Send("226 Done");
}

// Expects `lines` written before any of their replies is sent, then sends all replies in
// one burst: a client that waited for each reply would wait in vain.
void ScriptPipelined(ScriptedSession& s, const Lines& lines, const Lines& replies) {
    // Every probe line must arrive before any reply goes out; the replies then leave in one
    // SendRaw, so the client must read them back in the order it wrote the commands.
    for (const auto& line : lines)
        s.Peer.Expect(line);
    s.Peer.SendRaw(test::ReplyLines(replies) + "\r\n");
}

} // namespace

// Each listed name is probed with CWD then PWD, in byte order rather than listing order ("b dir"
// is listed first but probed third). A failed CWD makes a file, and a PWD that names another path
// makes a link. "..", "../escape" and "x\x01y" get no probe.
TEST(RemoteWalk, NameListingsProbeEachNamePipelinedAndSkipHostileNames) {
    ScriptedSession s;
    s.FullLogin()
        .Expect("PWD", "257 \"/home\" is current")
        .Expect("TYPE A", "200 ascii")
        .Expect("CWD /top", "250 ok")
        .Expect("PWD", "257 \"/top\"");
    // "../escape" and the name holding a control byte each raise a warning, while ".." is dropped
    // silently, which gives the two warnings checked below.
    ScriptNames(s, "b dir\r\na.txt\r\n..\r\n../escape\r\nx\x01y\r\nsub\r\nalink\r\n");
    // "alink" leads to "b dir", which is walked where it is.
    ScriptPipelined(s,
                    {"CWD /top/a.txt", "PWD", "CWD /top/alink", "PWD", "CWD /top/b dir", "PWD",
                     "CWD /top/sub", "PWD"},
                    {"550 not a folder", "257 \"/top\"", "250 ok", "257 \"/top/b dir\"", "250 ok",
                     "257 \"/top/b dir\"", "250 ok", "257 \"/top/sub\""});
    // Only real folders are entered, by their own path; "alink" never gets a second CWD and is not
    // listed.
    s.Peer.Expect("CWD /top/b dir", "250 ok");
    ScriptNames(s, "");
    s.Peer.Expect("CWD /top/sub", "250 ok");
    // The probes for this folder again go sorted: "deep" before "loop".
    ScriptNames(s, "loop\r\ndeep\r\n");
    // "loop" turns out to be /top itself: listed, not entered.
    ScriptPipelined(s, {"CWD /top/sub/deep", "PWD", "CWD /top/sub/loop", "PWD"},
                    {"250 ok", "257 \"/top/sub/deep\"", "250 ok", "257 \"/top\""});
    s.Peer.Expect("CWD /top/sub/deep", "250 ok");
    ScriptNames(s, "f\r\n");
    // The last folder's only name fails its CWD, so it is reported as a file and nothing more is
    // listed.
    ScriptPipelined(s, {"CWD /top/sub/deep/f", "PWD"}, {"550 no", "257 \"/top/sub/deep\""});
    // Once the tree is done, the walk returns to the folder PWD gave before it started and puts
    // the transfer type back to binary.
    s.Peer.Expect("CWD /home", "250 ok").Expect("TYPE I", "200 binary");
    // With Passive set, each listing opens its data connection by PASV, which is what ExpectPasv
    // in the scripts waits for.
    s.Ftp.Passive = true;
    s.OpenLoggedIn();

    std::vector<std::string> warned;
    std::vector<TWalkProgress> progress;
    TWalkOptions options;
    options.OnWarning = [&](const std::string& text) { warned.push_back(text); };
    options.OnProgress = [&](const TWalkProgress& p) { progress.push_back(p); };
    const TWalkResult result = WalkRemoteFolder(s.Ftp, "/top", options);
    // Each item's path is relative to the walked folder, and a subfolder's items follow right
    // after it. Links are flagged and kept as folders, but never descended into.
    EXPECT_EQ(result.Items, (Items{{"a.txt", F},
                                   {"alink", D, -1, true},
                                   {"b dir", D},
                                   {"sub", D},
                                   {"sub/deep", D},
                                   {"sub/deep/f", F},
                                   {"sub/loop", D, -1, true}}));
    // The result keeps the same warnings, in the same order, as those passed to OnWarning.
    EXPECT_EQ(result.Warnings, warned);
    ASSERT_EQ(warned.size(), 2u) << "\"..\" goes without a word";
    EXPECT_NE(warned[0].find("\"../escape\""), std::string::npos) << warned[0];
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (TWalkProgress{5, 2}));
    EXPECT_EQ(s.Ftp.TransferType(), TNetFtpTransferType::ftBinary);
    s.CheckScript();
}

// Each folder's NLST is followed by a LIST, read only to find "l" lines. "out" answers PWD with
// its own path, so only its LIST line can mark it. "not sub" is a link in every case because its
// PWD says /top/sub.
TEST(RemoteWalk, ADeletionWalkReadsEachFolderLongListingForLinks) {
    // A server whose PWD names a link by its own path: only the long listing's Unix lines
    // tell "out" from a folder. "not sub" must not make "sub" a link.
    const std::string unix = "total 12\r\n"
                             "-rw-r--r--   1 ftp ftp    1 Dec 13 12:00 a.txt\r\n"
                             "lrwxrwxrwx   1 ftp ftp    3 Dec 13 12:00 not sub -> sub\r\n"
                             "lrwxrwxrwx   1 ftp ftp   10 Dec 13  2025 out -> ../outside\r\n"
                             "drwxr-xr-x   2 ftp ftp 4096 Dec 13 12:00 sub\r\n";
    const std::string windows = "12-13-25  12:00PM       <DIR>          out -> x\r\n"
                                "12-13-25  12:00PM       <DIR>          sub\r\n";
    struct Case {
        const char* Title;
        std::string Listing; // empty: the server refuses it
        bool LinkFound;
    };
    for (const Case& c : {Case{"Unix lines", unix, true}, Case{"other lines", windows, false},
                          Case{"refused", "", false}}) {
        SCOPED_TRACE(c.Title);
        ScriptedSession s;
        // The lambda tests c.Listing, not its argument, so in the refused case every LIST is
        // refused, including the parent's and the subfolders'.
        const auto list = [&](const std::string& lines) {
            s.Peer.ExpectPasv();
            if (c.Listing.empty())
                s.Peer.Expect("LIST", "550 Permission denied");
            else
                s.Peer.Expect("LIST", "150 Here it comes").DataSend(lines).Send("226 Done");
        };
        // The parent first: is "top" itself a link? Not here.
        s.FullLogin().Expect("PWD", "257 \"/home\"").Expect("CWD /", "250 ok");
        // With FindLinks the parent is listed before anything else, to learn whether the top
        // itself is a link; this happens before TYPE A and before entering /top.
        list("drwxr-xr-x   2 ftp ftp 4096 Dec 13 12:00 top\r\n");
        s.Peer.Expect("TYPE A", "200 ascii")
            .Expect("CWD /top", "250 ok")
            .Expect("PWD", "257 \"/top\"");
        // The NLST and the LIST of the same folder both come before any probe of its names.
        ScriptNames(s, "a.txt\r\nnot sub\r\nout\r\nsub\r\n");
        list(c.Listing);
        ScriptPipelined(s,
                        {"CWD /top/a.txt", "PWD", "CWD /top/not sub", "PWD", "CWD /top/out", "PWD",
                         "CWD /top/sub", "PWD"},
                        {"550 not a folder", "257 \"/top\"", "250 ok", "257 \"/top/sub\"", "250 ok",
                         "257 \"/top/out\"", "250 ok", "257 \"/top/sub\""});
        // When the listing cannot show that "out" is a link, it looks like a plain folder. It is
        // then entered and walked, so its "keep.txt" becomes an item.
        if (!c.LinkFound) {
            s.Peer.Expect("CWD /top/out", "250 ok");
            ScriptNames(s, "keep.txt\r\n");
            list("");
            ScriptPipelined(s, {"CWD /top/out/keep.txt", "PWD"}, {"550 no", "257 \"/top/out\""});
        }
        s.Peer.Expect("CWD /top/sub", "250 ok");
        ScriptNames(s, "");
        list("");
        s.Peer.Expect("CWD /home", "250 ok").Expect("TYPE I", "200 binary");
        s.Ftp.Passive = true;
        s.OpenLoggedIn();

        TWalkOptions options;
        options.FindLinks = true;
        const TWalkResult result = WalkRemoteFolder(s.Ftp, "/top", options);
        // "out" keeps its D type either way; only its link flag depends on whether the LIST lines
        // were Unix lines.
        Items expected{{"a.txt", F}, {"not sub", D, -1, true}, {"out", D, -1, c.LinkFound}};
        if (!c.LinkFound)
            expected.push_back({"out/keep.txt", F});
        expected.push_back({"sub", D});
        EXPECT_EQ(result.Items, expected);
        EXPECT_TRUE(result.Warnings.empty());
        s.CheckScript();
    }
}

// A top that the parent's LIST shows as an "l" line ends the walk right there, with no TYPE A, no
// CWD into it and no listing. Only the return to the start folder follows.
TEST(RemoteWalk, ADeletionWalkOfALinkReadsItsParentAndGoesNoFurther) {
    ScriptedSession s;
    s.FullLogin().Expect("PWD", "257 \"/home\"").Expect("CWD /data", "250 ok").ExpectPasv();
    s.Peer.Expect("LIST", "150 Here it comes")
        .DataSend("lrwxrwxrwx   1 ftp ftp    9 Dec 13 12:00 top -> /elsewhere\r\n")
        .Send("226 Done")
        .Expect("CWD /home", "250 ok");
    s.Ftp.Passive = true;
    s.OpenLoggedIn();
    TWalkOptions options;
    options.FindLinks = true;
    const TWalkResult result = WalkRemoteFolder(s.Ftp, "/data/top", options);
    EXPECT_TRUE(result.TopIsLink);
    EXPECT_TRUE(result.Items.empty());
    s.CheckScript();
}

// The client turns on "unique" with OPTS MLST and learns the top's own unique value from MLST.
// Entry "again" carries that same U1, so it is taken as a loop back to the top and is never
// listed.
TEST(RemoteWalk, MachineListingsReadOddLinesAndLeaveTheFactsAsTheyWere) {
    ScriptedSession s;
    s.Login();
    // The stars in the FEAT line mark the facts the server already has on; these are the ones
    // restored by the OPTS at the end.
    s.AfterLogin("211-Features:\n MLSD\n MLST type*;size*;modify*;unique;\n211 End")
        .Expect("PWD", "257 \"/home\"")
        .Expect("OPTS MLST type;size;modify;unique;", "200 MLST OPTS type;size;modify;unique;")
        .Expect("MLST /top", "250-Listing /top\n type=dir;unique=U1; /top\n250 End")
        .ExpectPasv()
        .Expect("MLSD /top", "150 Here it comes")
        .DataSend("Type=cdir;Unique=U1; .\r\n"
                  "type=pdir;unique=U0; ..\r\n"
                  "type=file;size=12;modify=20240101000000; name with  two blanks\r\n"
                  "TYPE=FILE;SIZE=lots; caps\r\n"
                  "type=dir;unique=U1; again\r\n"
                  "type=dir;unique=U2; sub\r\n"
                  "type=OS.unix=slink:/etc; link\r\n"
                  "type=OS.unix=chr-13/29; dev\r\n"
                  "nofacts\r\n"
                  " bare\r\n"
                  "type=file; caf\xe9\r\n"
                  "size=5;type=file;;odd; semi\r\n"
                  "type=file;size=1; bad\x01name\r\n"
                  "type=file;size=1; ../../etc/passwd\r\n")
        .Send("226 Done");
    // Only entries whose type the listing leaves open are probed: "bare" has empty facts and fails
    // its CWD, so it is a file. "link" is a symbolic link whose PWD names /etc, so it is a link.
    ScriptPipelined(s, {"CWD /top/bare", "PWD", "CWD /top/link", "PWD"},
                    {"550 no", "257 \"/home\"", "250 ok", "257 \"/etc\""});
    // A subfolder found by MLSD is listed by its own MLSD, with no further MLST.
    s.Peer.ExpectPasv().Expect("MLSD /top/sub", "150 Here").DataSend("").Send("226 Done");
    s.Peer.Expect("CWD /home", "250 ok").Expect("OPTS MLST type;size;modify;", "200 ok");
    s.Ftp.Passive = true;
    s.OpenLoggedIn();

    const TWalkResult result = WalkRemoteFolder(s.Ftp, "/top");
    // In this result, files come first in byte order ("caf\xe9" before "caps", since 'f' < 'p'),
    // then folders. "SIZE=lots" leaves the size at -1, the doubled blank in a name is kept, and
    // the empty fact and the bare "odd" in "semi" do not stop its size 5 from being read.
    EXPECT_EQ(result.Items, (Items{{"bare", F},
                                   {"caf\xe9", F},
                                   {"caps", F},
                                   {"name with  two blanks", F, 12},
                                   {"semi", F, 5},
                                   {"again", D, -1, true},
                                   {"link", D, -1, true},
                                   {"sub", D}}));
    EXPECT_EQ(result.Warnings.size(), 4u); // dev, nofacts, bad\x01name, ../../etc/passwd
    s.CheckScript();
}

// In each case the peer closes right after reading a CWD that has no reply: the first probe of
// "a", or the CWD into "a" that follows its answered probe and leads to a PASV that is never
// answered.
TEST(RemoteWalk, AServerThatGoesMidWalkEndsItWithItsFailure) {
    struct Case {
        const char* Title;
        Lines Before; // commands answered, after the first listing's names
        bool Pipelined;
    };
    const Case cases[] = {
        {"during the probes, pipelined", {}, true},
        {"during the probes, one by one", {}, false},
        {"during a subfolder's listing", {"CWD /top/a", "250 ok", "PWD", "257 \"/top/a\""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        ScriptedSession s;
        s.FullLogin()
            .Expect("PWD", "257 \"/\"")
            .Expect("TYPE A", "200 ascii")
            .Expect("CWD /top", "250 ok")
            .Expect("PWD", "257 \"/top\"");
        ScriptNames(s, "a\r\n");
        // Before holds command and reply pairs flattened, so entries i and i+1 go together.
        for (size_t i = 0; i < c.Before.size(); i += 2)
            s.Peer.Expect(c.Before[i], c.Before[i + 1]);
        if (!c.Before.empty())
            s.Peer.Expect("CWD /top/a", "250 ok").Expect("PASV");
        else
            s.Peer.Expect("CWD /top/a");
        s.Peer.Close();
        s.Ftp.Passive = true;
        s.OpenLoggedIn();
        TWalkOptions options;
        options.Pipelined = c.Pipelined;
        try {
            WalkRemoteFolder(s.Ftp, "/top", options);
            ADD_FAILURE() << "the walk did not fail";
        } catch (const ENetException& e) {
            EXPECT_STREQ(e.what(), "Connection Closed Gracefully.");
        }
        EXPECT_FALSE(s.Ftp.IsConnected());
    }
}

// /t is level 0. Three listings each show "d", and the probe of /t/d/d/d finds a folder three
// levels down with MaxDepth 2, so the walk throws before entering it. It still returns to / and to
// binary first.
TEST(RemoteWalk, CancelledBetweenRepliesAndTooDeep) {
    // Every folder holds one folder "d", so the walk only ends at its depth bound.
    ScriptedSession s;
    s.FullLogin()
        .Expect("PWD", "257 \"/\"")
        .Expect("TYPE A", "200 ascii")
        .Expect("CWD /t", "250 ok")
        .Expect("PWD", "257 \"/t\"");
    std::string path = "/t";
    // Level 0 is already current after the CWD /t above; deeper levels are entered by their full
    // path before they are listed.
    for (int level = 0; level < 3; ++level) {
        if (level > 0)
            s.Peer.Expect("CWD " + path, "250 ok");
        ScriptNames(s, "d\r\n");
        path += "/d";
        s.Peer.Expect("CWD " + path, "250 ok").Expect("PWD", "257 \"" + path + "\"");
    }
    s.Peer.Expect("CWD /", "250 ok").Expect("TYPE I", "200 binary");
    s.Ftp.Passive = true;
    s.OpenLoggedIn();
    TWalkOptions options;
    options.MaxDepth = 2;
    try {
        WalkRemoteFolder(s.Ftp, "/t", options);
        ADD_FAILURE() << "the walk did not stop";
    } catch (const EWalkTooDeep& e) {
        EXPECT_STREQ(e.what(), "The folder \"/t/d/d/d\" lies more than 2 levels deep; the folder "
                               "walk was stopped.");
    }
    s.CheckScript();
    // Stopping at the depth bound, unlike a server that goes, leaves the control connection open.
    EXPECT_TRUE(s.Ftp.IsConnected());

    // Cancelled once the first probe's reply is in: the replies asked for are still read,
    // and the session goes back where it was.
    ScriptedSession c;
    c.FullLogin()
        .Expect("PWD", "257 \"/\"")
        .Expect("TYPE A", "200 ascii")
        .Expect("CWD /t", "250 ok")
        .Expect("PWD", "257 \"/t\"");
    ScriptNames(c, "a\r\nb\r\n");
    ScriptPipelined(c, {"CWD /t/a", "PWD", "CWD /t/b", "PWD"},
                    {"550 no", "257 \"/t\"", "550 no", "257 \"/t\""});
    c.Peer.Expect("CWD /", "250 ok").Expect("TYPE I", "200 binary").Expect("NOOP", "200 ok");
    c.Ftp.Passive = true;
    c.OpenLoggedIn();
    TWalkOptions cancel;
    // The check reads LastReply, so it turns true as soon as the reply to "CWD /t/a" has been
    // read. The remaining three replies are still consumed before EWalkCancelled, which is why
    // NOOP then gets its own 200.
    cancel.Cancelled = [&] { return c.Ftp.LastReply.CodeValue() == 550; };
    EXPECT_THROW(WalkRemoteFolder(c.Ftp, "/t", cancel), EWalkCancelled);
    EXPECT_EQ(c.Ftp.SendNoop(), 200) << "the next command gets its own reply";
    c.CheckScript();
}

TEST(LongListing, ALinkLineNamesItsLinkExactly) {
    struct Case {
        const char* Line;
        const char* Name;
        bool Link;
    };
    // The name is preceded by two blanks, so the line can be split as " a b" linking to "c -> d"
    // or as " a b -> c" linking to "d". Both splits are accepted, and any name not starting at the
    // first blank is not.
    const char* const blanks = "lrwxrwxrwx 1 u g 3 Dec 13 12:00  a b -> c -> d";
    for (const Case& c : {
             Case{"lrwxrwxrwx    1 1000     1000            4 Dec 13 12:00 to x -> /x", "to x",
                  true},
             Case{"lrwxrwxrwx 1 owner group 4 Jan  2  2020 y -> z", "y", true},
             Case{blanks, " a b", true},
             Case{blanks, "a b", false},      // the name begins with a blank
             Case{blanks, "b", false},        // part of another name
             Case{blanks, "c", false},        // the target
             Case{blanks, " a b -> c", true}, // " -> " inside a name
             Case{"drwxr-xr-x 1 u g 3 Dec 13 12:00 d -> e", "d", false},
             Case{"lrwx 1 u g 3 Dec 13 12:00 f -> g", "f", false}, // no permissions
             Case{"l 12:00 h -> i", "h", false},
         }) {
        SCOPED_TRACE(std::string(c.Line) + " / " + c.Name);
        EXPECT_EQ(ListsLinkNamed(c.Line, c.Name), c.Link);
    }
    // A '+' after the permissions still makes a Unix line, while a DOS-style line and the "total"
    // line do not.
    EXPECT_TRUE(IsUnixListingLine("-rw-r--r--+ 1 u g 1 Dec 13 12:00 f"));
    EXPECT_FALSE(IsUnixListingLine("12-13-25  12:00PM       <DIR>          sub"));
    EXPECT_FALSE(IsUnixListingLine("total 12"));
}

TEST(MachineListing, LinesReadIntoFacts) {
    struct Case {
        std::string Line;
        bool Named;
        std::string Name, Type;
        int64_t Size;
        std::string Unique;
    };
    // Fact names match in any case and the type is lowercased. A negative or overflowing size
    // becomes -1, and unique is kept as given. Only the first blank after the facts separates them
    // from the name, so "  lead" keeps one leading blank. A line with no blank has no name and
    // leaves the fresh entry at its defaults.
    const Case cases[] = {
        {"type=file;size=3;unique=1a; a b ", true, "a b ", "file", 3, "1a"},
        {"Type=Dir;UNIQUE=x;Size=-4; d", true, "d", "dir", -1, "x"},
        {"type=file;size=99999999999999999999; big", true, "big", "file", -1, ""},
        {" no facts", true, "no facts", "", -1, ""},
        {"type=file;  lead", true, " lead", "file", -1, ""},
        {"perm;=x;type=; e", true, "e", "", -1, ""},
        {"type=file;size=1;", false, "", "", -1, ""},
        {"", false, "", "", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TMachineEntry e;
        EXPECT_EQ(ParseMachineEntry(c.Line, e), c.Named);
        EXPECT_EQ(e.Name, c.Name);
        EXPECT_EQ(e.Type, c.Type);
        EXPECT_EQ(e.Size, c.Size);
        EXPECT_EQ(e.Unique, c.Unique);
    }
}

// Files go first in walk order, then folders from the deepest up: a/b/c at depth 3, then a/b and
// e/k at depth 2 in walk order, then a and e, with the top last. A link, whether flagged on a
// folder or a file, becomes a DELE, and items below it are dropped. "xz" is not under "x", because
// matching is by whole path level. A top of "/" yields "/x", not "//x".
TEST(DeletionOrder, FilesFirstThenFoldersDeepestFirstTheTopLast) {
    using Steps = std::vector<TDeleteStep>;
    constexpr auto DELE = TDeleteKind::File;
    constexpr auto RMD = TDeleteKind::Folder;
    struct Case {
        const char* Title;
        std::string Top;
        Items Walked;
        Steps Expected;
    };
    const Case cases[] = {
        {"an empty folder", "/t", {}, {{"/t", RMD}}},
        {"a tree",
         "/t",
         {{"f", F},
          {"a", D},
          {"a/g", F},
          {"a/b", D},
          {"a/b/h", F},
          {"a/b/c", D},
          {"e", D},
          {"e/k", D}},
         {{"/t/f", DELE},
          {"/t/a/g", DELE},
          {"/t/a/b/h", DELE},
          {"/t/a/b/c", RMD},
          {"/t/a/b", RMD},
          {"/t/e/k", RMD},
          {"/t/a", RMD},
          {"/t/e", RMD},
          {"/t", RMD}}},
        {"links go as links, never what lies behind them",
         "/",
         {{"x", D, -1, true}, {"x/y", F}, {"x/z", D}, {"xy", F, 1, true}, {"xz", D}, {"xz/w", F}},
         {{"/x", DELE}, {"/xy", DELE}, {"/xz/w", DELE}, {"/xz", RMD}, {"/", RMD}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        EXPECT_EQ(DeletionSteps(c.Top, c.Walked), c.Expected);
    }
}

TEST(RemoteFolders, LevelsThereAreEnteredMissingOnesMadeAndARefusalThatIsThereIsNone) {
    struct Case {
        const char* Title;
        std::string Path;
        std::vector<std::pair<std::string, std::string>> Script;
        int Made;
        std::string Failure;
    };
    // MakeRemoteFolders first tries a CWD to the whole path, with a relative one joined to the
    // start folder. If that fails, it walks the levels. Once a level is made, deeper ones get MKD
    // without a CWD check. A refused MKD is followed by a CWD, so a folder made meanwhile by
    // another counts 0 and is no error, while one still missing throws with the MKD reply's text.
    // Either way, the start folder is restored first.
    const Case cases[] = {
        {"all there", "/a/b", {{"CWD /a/b", "250 ok"}, {"CWD /home", "250 ok"}}, 0, ""},
        {"the last two missing, relative",
         "b/c/d",
         {{"CWD /home/b/c/d", "550 no"},
          {"CWD /home", "250 ok"},
          {"CWD /home/b", "250 ok"},
          {"CWD /home/b/c", "550 no"},
          {"MKD /home/b/c", "257 \"/home/b/c\" made"},
          {"MKD /home/b/c/d", "257 \"/home/b/c/d\" made"},
          {"CWD /home", "250 ok"}},
         2,
         ""},
        {"made meanwhile by another",
         "/a//b",
         {{"CWD /a//b", "550 no"},
          {"CWD /a", "550 no"},
          {"MKD /a", "550 exists"},
          {"CWD /a", "250 ok"},
          {"CWD /a/b", "550 no"},
          {"MKD /a/b", "521 exists"},
          {"CWD /a/b", "250 ok"},
          {"CWD /home", "250 ok"}},
         0,
         ""},
        {"refused",
         "/a/b",
         {{"CWD /a/b", "550 no"},
          {"CWD /a", "250 ok"},
          {"CWD /a/b", "550 no"},
          {"MKD /a/b", "550 Permission denied."},
          {"CWD /a/b", "550 no"},
          {"CWD /home", "250 ok"}},
         0,
         "Permission denied.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        ScriptedSession s;
        s.FullLogin().Expect("PWD", "257 \"/home\"");
        for (const auto& [command, reply] : c.Script)
            s.Peer.Expect(command, reply);
        s.OpenLoggedIn();
        try {
            EXPECT_EQ(MakeRemoteFolders(s.Ftp, c.Path), c.Made);
            EXPECT_EQ(c.Failure, "");
        } catch (const ENetReplyRFCError& e) {
            EXPECT_EQ(e.what(), c.Failure);
        }
        s.CheckScript();
        // 5 + 1 covers the lines up to and including the opening PWD, so the peer must receive
        // exactly the scripted commands after them and nothing more.
        EXPECT_EQ(s.Peer.Received().size(), 5 + 1 + c.Script.size());
    }
}
