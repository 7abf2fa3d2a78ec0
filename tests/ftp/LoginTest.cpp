#include "ScriptedSession.h"
#include "ftp/Errors.h"
#include "ftp/Otp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace lumatrove;
using lumatrove::test::Lines;
using lumatrove::test::ScriptedSession;
using P = TNetFtpProxyType;

TEST(Login, EventsAndWireOfAPlainLogin) {
    ScriptedSession s;
    s.Ftp.UseMLIS = true;
    s.Ftp.ClientInfo.SetClientName(" TarniFTP ");
    s.Ftp.ClientInfo.SetClientVersion("1.0 beta");
    s.Peer.Send("220-Welcome\n220 ready")
        .Expect("USER bob", "331 password please")
        .Expect("PASS secret", "230 welcome")
        .Expect("FEAT",
                "211-Extensions:\n MDTM\n clnt\n MLST type*;size*;\n LANG EN*;FR;DE\n211 End")
        .Expect("CLNT TarniFTP 1.0", "200 noted")
        .Expect("TYPE I", "200 binary")
        .Expect("SYST", "215 UNIX Type: L8");
    s.Open();
    EXPECT_TRUE(s.Peer.Mismatches().empty()) << s.Peer.Mismatches().front();
    EXPECT_EQ(s.Events, (Lines{"Connecting to 127.0.0.1.", "Connected.",
                               "before: 220-Welcome\r\n220 ready\r\n", "after: 230 welcome\r\n",
                               "after login", "Connection established"}));
    EXPECT_EQ(s.Peer.Received().size(), 6u) << "no SITE ZONE while machine listings are on";
    EXPECT_EQ(s.Ftp.ServerFeatures, (Lines{"MDTM", "clnt", "MLST type*;size*;", "LANG EN*;FR;DE"}));
    EXPECT_TRUE(s.Ftp.MachineListingActive);
    EXPECT_EQ(s.Ftp.ServerLanguages, (Lines{"EN*", "FR", "DE"}));
    EXPECT_EQ(s.Ftp.SystemDescription, "UNIX Type: L8");
    EXPECT_EQ(s.Ftp.LoginReply.Text, Lines{"welcome"});
    EXPECT_TRUE(s.Ftp.IsConnected());
}

TEST(Login, FirewallModes) {
    struct Case {
        const char* Name;
        P Type;
        const char* FirewallUser;
        const char* FirewallPassword;
        int ServerPort;
        std::vector<std::pair<std::string, std::string>> Wire; // command, reply
    };
    const std::string h = "ftp.example.org";
    const Case cases[] = {
        {"none",
         P::fpcmNone,
         "fw",
         "fwpass",
         21,
         {{"USER bob", "331 pw"}, {"PASS secret", "230 in"}}},
        {"user@site",
         P::fpcmUserSite,
         "fw",
         "fwpass",
         21,
         {{"USER fw", "331 fw pw"},
          {"PASS fwpass", "230 fw ok"},
          {"USER bob@" + h, "331 pw"},
          {"PASS secret", "230 in"}}},
        {"user@site:port, no firewall user",
         P::fpcmUserSite,
         "",
         "fwpass",
         2121,
         {{"USER bob@" + h + ":2121", "331 pw"}, {"PASS secret", "230 in"}}},
        {"site",
         P::fpcmSite,
         "fw",
         "fwpass",
         21,
         {{"USER fw", "331 fw pw"},
          {"PASS fwpass", "230 fw ok"},
          {"SITE " + h, "220 there"},
          {"USER bob", "331 pw"},
          {"PASS secret", "230 in"}}},
        {"open, firewall user logged in at once",
         P::fpcmOpen,
         "fw",
         "fwpass",
         21,
         {{"USER fw", "230 fw ok"},
          {"OPEN " + h, "220 there"},
          {"USER bob", "331 pw"},
          {"PASS secret", "230 in"}}},
        {"user@fwuser@site with firewall password",
         P::fpcmUserPass,
         "fw",
         "fwpass",
         21,
         {{"USER bob@fw@" + h, "331 pw"}, {"PASS secret@fwpass", "230 in"}}},
        {"user@fwuser@site without firewall password",
         P::fpcmUserPass,
         "fw",
         "",
         21,
         {{"USER bob@fw@" + h, "331 pw"}, {"PASS secret", "230 in"}}},
        {"user@site fwid with account",
         P::fpcmUserHostFireWallID,
         "fw",
         "fwpass",
         21,
         {{"USER bob@" + h + " fw", "331 pw"},
          {"PASS secret", "332 account"},
          {"ACCT fwpass", "230 in"}}},
        {"user@site fwid without firewall user",
         P::fpcmUserHostFireWallID,
         "",
         "fwpass",
         21,
         {{"USER bob@" + h, "331 pw"}, {"PASS secret", "202 superfluous"}}},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        s.Ftp.ProxySettings = {c.Type, "127.0.0.1", s.Peer.Port(), c.FirewallUser,
                               c.FirewallPassword};
        s.Peer.Send("220 ready");
        Lines expected;
        for (const auto& [command, reply] : c.Wire) {
            s.Peer.Expect(command, reply);
            expected.push_back(command);
        }
        s.AfterLogin();
        // The firewall is the peer, except for modes that always go to the server itself.
        if (c.Type == P::fpcmNone) {
            s.Open();
        } else {
            s.Peer.Start();
            s.Ftp.OpenSession(h, c.ServerPort);
        }
        Lines wire = s.Peer.Received();
        wire.resize(expected.size());
        EXPECT_EQ(wire, expected) << c.Name;
        EXPECT_TRUE(s.Peer.Mismatches().empty()) << c.Name;
        if (c.Type != P::fpcmNone) {
            EXPECT_EQ(s.Ftp.Host, h) << "the server's host stays after connecting to the firewall";
        }
    }
}

TEST(Login, TransparentAndEmptyFirewallHostGoStraightToTheServer) {
    for (P type : {P::fpcmTransparent, P::fpcmUserSite}) {
        ScriptedSession s;
        const bool transparent = type == P::fpcmTransparent;
        s.Ftp.ProxySettings = {type, transparent ? "firewall.invalid" : "", 2, "", ""};
        s.Peer.Send("220 ready")
            .Expect(transparent ? "USER bob"
                                : "USER bob@127.0.0.1:" + std::to_string(s.Peer.Port()),
                    "331 pw")
            .Expect("PASS secret", "230 in");
        s.AfterLogin();
        s.Open();
        EXPECT_TRUE(s.Peer.Mismatches().empty()) << s.Peer.Mismatches().front();
    }
}

TEST(Login, UserAcceptedWithoutPassword) {
    for (const char* code : {"230", "232"}) {
        ScriptedSession s;
        s.Ftp.Password = "";
        s.Peer.Send("220 ready").Expect("USER bob", std::string(code) + " no password needed");
        s.AfterLogin();
        s.Open();
        EXPECT_EQ(s.Peer.Received().front(), "USER bob");
        EXPECT_EQ(s.Peer.Received()[1], "FEAT") << "no PASS after " << code;
        EXPECT_EQ(s.Ftp.LoginReply.Code(), code);
    }
}

TEST(Login, EmptyNamesStillSendTheSpace) {
    ScriptedSession s;
    s.Ftp.Username = s.Ftp.Password = "";
    s.Peer.Send("220 ready").Expect("USER ", "331 pw").Expect("PASS ", "230 in");
    s.AfterLogin();
    s.Open();
    EXPECT_TRUE(s.Peer.Mismatches().empty());
}

TEST(Login, RefusedGreetingOrLoginClosesTheConnection) {
    struct {
        const char* Name;
        std::function<void(ScriptedSession&)> Script;
        int Code;
        Lines Events; // after "Connected."
    } const cases[] = {
        {"greeting 120",
         [](ScriptedSession& s) { s.Peer.Send("120 wait a while").Stall(); },
         120,
         {"Disconnecting.", "OnDisconnected", "Disconnected."}},
        {"login 530",
         [](ScriptedSession& s) {
             s.Peer.Send("220 ready").Expect("USER bob", "530 not you").Stall();
         },
         530,
         {"before: 220 ready\r\n", "Disconnecting.", "OnDisconnected", "Disconnected."}},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        c.Script(s);
        try {
            s.Open();
            FAIL() << c.Name;
        } catch (const ENetReplyRFCError& e) {
            EXPECT_EQ(e.ReplyCode(), c.Code) << c.Name;
        }
        Lines events(s.Events.begin() + 2, s.Events.end());
        EXPECT_EQ(events, c.Events) << c.Name;
        EXPECT_FALSE(s.Ftp.IsConnected());
        EXPECT_EQ(s.Disconnects, 1);
    }
}

TEST(Login, AGreetingThatEndsTheConnectionLeavesTheSessionFreeToConnectAgain) {
    std::string endless = "220-welcome\r\n";
    for (int i = 0; i < 10001; ++i)
        endless += "220-more\r\n";
    struct {
        const char* Name;
        std::function<void(test::ScriptedFtpPeer&)> Script;
        bool WaitForClose; // the server has closed before the greeting is read
    } const cases[] = {
        {"421 then close", [](test::ScriptedFtpPeer& p) { p.Send("421 too many users").Close(); },
         true},
        {"421, close seen late",
         [](test::ScriptedFtpPeer& p) { p.Send("421 too many users").Close(); }, false},
        {"line too long",
         [](test::ScriptedFtpPeer& p) { p.SendRaw(std::string(20000, 'x') + "\r\n").Stall(); },
         false},
        {"endless greeting", [&](test::ScriptedFtpPeer& p) { p.SendRaw(endless).Stall(); }, false},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        c.Script(s.Peer);
        s.Ftp.OnStatus = [&](TNetComponent*, TNetStatus, const std::string& text) {
            s.Events.push_back(text);
            if (text == "Connected." && c.WaitForClose)
                s.Peer.WaitClosed();
        };
        EXPECT_THROW(s.Open(), ENetException) << c.Name;
        EXPECT_FALSE(s.Ftp.IsConnected()) << c.Name;
        EXPECT_EQ(s.Disconnects, 1) << c.Name;

        // The user can connect again at once.
        test::ScriptedFtpPeer second;
        test::ScriptAfterLogin(test::ScriptLogin(second));
        second.Start();
        EXPECT_NO_THROW(s.Ftp.OpenSession("127.0.0.1", second.Port())) << c.Name;
        EXPECT_TRUE(s.Ftp.IsConnected()) << c.Name;
    }
}

TEST(Login, AServerThatSays421AndClosesWhileIdleEndsTheSessionOnce) {
    ScriptedSession s;
    s.Login();
    s.AfterLogin().Send("421 Timeout - try typing a little faster next time").Close();
    s.OpenLoggedIn();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.Ftp.IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(s.Ftp.IsConnected());
    EXPECT_EQ(s.Disconnects, 1);
    EXPECT_THROW(s.Ftp.SendNoop(), ENetException);
    EXPECT_EQ(s.Disconnects, 1);
}

TEST(Login, PasswordAndTypeRefusals) {
    for (const char* refusal : {"PASS", "TYPE"}) {
        ScriptedSession s;
        if (std::string(refusal) == "PASS") {
            s.Peer.Send("220 ready").Expect("USER bob", "331 pw").Expect("PASS secret", "202 ok?");
        } else {
            s.Login().Expect("FEAT", "500 no").Expect("TYPE I", "504 no binary");
        }
        EXPECT_THROW(s.Open(), ENetReplyRFCError) << refusal;
        EXPECT_FALSE(s.Ftp.IsConnected());
    }
}

TEST(Login, OneTimePasswordChallenges) {
    const std::string words = TNetOTPCalculator::OtpResponse("otp-md5 499 ke1234", "secret");
    for (const char* challenge : {"331 Response to otp-md5 499 ke1234 required.",
                                  "331-Welcome\n331 Response to otp-md5 499 KE1234 required."}) {
        ScriptedSession s;
        s.Peer.Send("220 ready").Expect("USER bob", challenge).Expect("", "230 in");
        s.AfterLogin();
        s.Open();
        EXPECT_EQ(s.Peer.Received()[1], "PASS " + words) << challenge;
    }

    ScriptedSession bad;
    bad.Peer.Send("220 ready").Expect("USER bob", "331 otp-md5 4x9 ke1234").Stall();
    try {
        bad.Open();
        FAIL() << "expected a failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'4x9' is not a valid integer value");
    }
    EXPECT_EQ(bad.Disconnects, 1);
}

TEST(Login, FeatureReplies) {
    struct {
        const char* Name;
        std::string Feat;
        Lines Features;
        bool Clnt;
    } const cases[] = {
        {"refused", "500 unknown command", {}, false},
        {"code repeated",
         "211-MDTM\n211-MLST type*;\n211-CLNT\n211 End",
         {"MLST type*;", "CLNT"},
         true},
        {"two lines", "211-Features\n211 End", {}, false},
        {"prefix only", "211-x\n CLNTX\n211 End", {"CLNTX"}, false},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        s.Ftp.ClientInfo.SetClientName("TarniFTP");
        s.Login().Expect("FEAT", c.Feat);
        if (c.Clnt)
            s.Peer.Expect("CLNT TarniFTP", "200 hello");
        s.Peer.Expect("TYPE I", "200 ok").Expect("SYST", "215 UNIX");
        s.Open();
        EXPECT_EQ(s.Ftp.ServerFeatures, c.Features) << c.Name;
        EXPECT_TRUE(s.Peer.Mismatches().empty()) << c.Name;
        EXPECT_TRUE(s.Ftp.ServerLanguages.empty());
    }
}

TEST(Login, SystemDescription) {
    const std::pair<const char*, const char*> cases[] = {
        {"215 UNIX Type: L8", "UNIX Type: L8"},
        {"500 SYST not understood", "Unknown"},
        {"502 not implemented", "not implemented"},
    };
    for (const auto& [reply, description] : cases) {
        ScriptedSession s;
        s.Login().Expect("FEAT", "500 no").Expect("TYPE I", "200 ok").Expect("SYST", reply);
        s.Open();
        EXPECT_EQ(s.Ftp.SystemDescription, description);
    }
}

TEST(Login, SiteZone) {
    struct {
        const char* Name;
        const char* Greeting;
        const char* Feat;
        const char* ZoneReply; // null: SITE ZONE must not be sent
        double Hours;
        bool Available;
    } const cases[] = {
        {"Serv-U west", "220 Serv-U FTP Server ready", "500 no", "210 UTC-300", 5, true},
        {"Serv-U east", "220 Serv-U FTP Server ready", "500 no", "210 UTC120", -2, true},
        {"Serv-U refused", "220 Serv-U FTP Server ready", "500 no", "500 no", 0, false},
        {"SITE feature", "220 ready", "211-x\n SITE PSWD;ZONE;SET\n211 End", "210 UTC+60", -1,
         true},
        {"Serv-U with MLST", "220 Serv-U FTP Server ready", "211-x\n MLST size*;\n211 End", nullptr,
         0, false},
        {"other server", "220 vsFTPd ready", "500 no", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        ScriptedSession s;
        s.Ftp.UseMLIS = true;
        s.Peer.Send(c.Greeting)
            .Expect("USER bob", "331 pw")
            .Expect("PASS secret", "230 in")
            .Expect("FEAT", c.Feat)
            .Expect("TYPE I", "200 ok")
            .Expect("SYST", "215 UNIX");
        if (c.ZoneReply)
            s.Peer.Expect("SITE ZONE", c.ZoneReply);
        s.Open();
        EXPECT_EQ(s.Peer.Received().size(), c.ZoneReply ? 6u : 5u) << c.Name;
        EXPECT_EQ(s.Ftp.ServerTimeZone.GMTOffsetAvailable, c.Available) << c.Name;
        EXPECT_NEAR(s.Ftp.ServerTimeZone.GMTOffset * 24, c.Hours, 1e-9) << c.Name;
    }

    ScriptedSession tooFar;
    tooFar.Peer.Send("220 Serv-U FTP Server ready")
        .Expect("USER bob", "331 pw")
        .Expect("PASS secret", "230 in")
        .Expect("FEAT", "500 no")
        .Expect("TYPE I", "200 ok")
        .Expect("SYST", "215 UNIX")
        .Expect("SITE ZONE", "210 UTC-1440");
    try {
        tooFar.Open();
        FAIL() << "expected a failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid argument to time encode");
    }
    EXPECT_FALSE(tooFar.Ftp.IsConnected());
}

TEST(Login, ConnectFailureLeavesNothingToClose) {
    ScriptedSession s;
    int port = s.Peer.Port();
    s.Ftp.ProxySettings = {P::fpcmSite, "127.0.0.1", 1, "", ""}; // nobody listens on port 1
    EXPECT_THROW(s.Ftp.OpenSession("ftp.example.org", port), ENetSocketError);
    EXPECT_EQ(s.Ftp.Host, "ftp.example.org") << "the server's host is put back";
    EXPECT_EQ(s.Ftp.Port, port);
    EXPECT_EQ(s.Disconnects, 0);
}

TEST(Login, TheLoginHostOfTheFirewallCommands) {
    const struct {
        const char* Host;
        int Port;
        const char* Text;
    } cases[] = {
        {"ftp.example.org", 21, "ftp.example.org"},
        {"ftp.example.org", 2121, "ftp.example.org:2121"},
        {"10.0.0.1", 2121, "10.0.0.1:2121"},
        {"::1", 21, "::1"},
        {"::1", 2121, "[::1]:2121"},
        {"[::1]", 2121, "[::1]:2121"},
    };
    for (const auto& c : cases) {
        TNetFTP ftp;
        ftp.Host = c.Host;
        ftp.Port = c.Port;
        EXPECT_EQ(ftp.LoginHost(), c.Text) << c.Host << " " << c.Port;
    }
}
