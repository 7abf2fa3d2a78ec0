// FTP over TLS against the scripted peer: the exact order of AUTH, PBSZ and PROT around the
// login, what a refusal does under "require" and "if available", and servers that break TLS
// on the control or the data connection.

#include "ScriptedSession.h"
#include "net/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumatrove {
namespace {

using test::Lines;

// The server's side of an explicit TLS login with the standard user, up to the data
// protection.
test::ScriptedFtpPeer& ScriptSecureLogin(test::ScriptedFtpPeer& peer) {
    return peer.Send("220 ready")
        .Expect("AUTH TLS", "234 go ahead")
        .StartTls()
        .Expect("USER bob", "331 password please")
        .Expect("PASS secret", "230 welcome");
}

struct TlsSession : test::ScriptedSession {
    int CertificatesShown = 0;
    bool TrustCertificate = true;
    TlsSession() {
        Ftp.UseTLS = TNetUseTLS::utUseRequireTLS;
        Ftp.OnCertificate = [this](const TNetCertificate& certificate) {
            ++CertificatesShown;
            EXPECT_EQ(certificate.Fingerprint, Peer.TlsFingerprint());
            return TrustCertificate;
        };
    }
    // The server's side of a login with TLS on control and, with `dataTls`, data.
    void OpenSecure(bool dataTls = true) {
        ScriptSecureLogin(Peer).Expect("PBSZ 0", "200 PBSZ=0").Expect("PROT P", "200 P");
        AfterLogin();
        if (dataTls)
            Peer.DataTls();
    }
};

// The whole login: AUTH TLS before anything that carries a secret, PBSZ and PROT after it,
// then the commands of every login; nothing but AUTH crosses in clear.
TEST(TlsWire, ExplicitLoginSendsOnlyAuthInClear) {
    TlsSession s;
    s.OpenSecure();
    s.Open();
    EXPECT_EQ(s.Peer.Received(), (Lines{"AUTH TLS", "USER bob", "PASS secret", "PBSZ 0", "PROT P",
                                        "FEAT", "TYPE I", "SYST"}));
    EXPECT_EQ(s.Peer.ReceivedInClear(), (Lines{"AUTH TLS"}));
    EXPECT_EQ(s.CertificatesShown, 1);
    EXPECT_TRUE(s.Ftp.Encrypted());
    EXPECT_TRUE(s.Ftp.DataEncrypted());
    const auto established = std::find_if(s.Events.begin(), s.Events.end(), [](auto& e) {
        return e.rfind("Encrypted: TLSv1.", 0) == 0;
    });
    EXPECT_NE(established, s.Events.end());
    s.CheckScript();
}

// Implicit TLS: the handshake comes first, the greeting after it, and no AUTH is sent.
TEST(TlsWire, ImplicitTlsStartsWithTheHandshake) {
    TlsSession s;
    s.Ftp.UseTLS = TNetUseTLS::utUseImplicitTLS;
    s.Peer.StartTls()
        .Send("220 ready")
        .Expect("USER bob", "331 password please")
        .Expect("PASS secret", "230 welcome")
        .Expect("PBSZ 0", "200 PBSZ=0")
        .Expect("PROT P", "200 P");
    s.AfterLogin();
    s.Open();
    EXPECT_TRUE(s.Peer.ReceivedInClear().empty());
    EXPECT_EQ(s.Peer.Received().front(), "USER bob");
    s.CheckScript();
}

// Every refusal under "require" ends the connection with a clear error, and the secrets never
// cross in clear: USER and PASS only ever travel inside TLS.
TEST(TlsWire, RefusalsUnderRequireCloseTheConnection) {
    struct Case {
        const char* Name;
        void (*Script)(test::ScriptedFtpPeer&);
        bool Trust;
        Lines Received;
        const char* Error;
    };
    const Case cases[] = {
        {"AUTH refused",
         [](test::ScriptedFtpPeer& p) { p.Send("220 ready").Expect("AUTH TLS", "500 What?"); },
         true,
         {"AUTH TLS"},
         "The server refused encryption"},
        {"certificate refused by the user",
         [](test::ScriptedFtpPeer& p) {
             p.Send("220 ready").Expect("AUTH TLS", "234 go ahead").StartTls();
         },
         false,
         {"AUTH TLS"},
         "certificate was not trusted"},
        {"PBSZ refused",
         [](test::ScriptedFtpPeer& p) { ScriptSecureLogin(p).Expect("PBSZ 0", "500 What?"); },
         true,
         {"AUTH TLS", "USER bob", "PASS secret", "PBSZ 0"},
         "refused to encrypt data"},
        {"PROT refused",
         [](test::ScriptedFtpPeer& p) {
             ScriptSecureLogin(p).Expect("PBSZ 0", "200 PBSZ=0").Expect("PROT P", "534 No.");
         },
         true,
         {"AUTH TLS", "USER bob", "PASS secret", "PBSZ 0", "PROT P"},
         "refused to encrypt data"},
        {"234, then no TLS but text",
         [](test::ScriptedFtpPeer& p) {
             p.Send("220 ready").Expect("AUTH TLS", "234 go ahead").SendRaw("220 hello\r\n");
         },
         true,
         {"AUTH TLS"},
         "TLS handshake failed"},
        {"234 with a plain reply behind it, slipped in before the handshake",
         [](test::ScriptedFtpPeer& p) {
             p.Send("220 ready").Expect("AUTH TLS", "234 go ahead\n230 logged in");
         },
         true,
         {"AUTH TLS"},
         "more after agreeing to TLS"},
        {"234, then a close",
         [](test::ScriptedFtpPeer& p) {
             p.Send("220 ready").Expect("AUTH TLS", "234 go ahead").Close();
         },
         true,
         {"AUTH TLS"},
         "TLS handshake failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TlsSession s;
        s.TrustCertificate = c.Trust;
        c.Script(s.Peer);
        s.Peer.Start();
        try {
            s.Ftp.OpenSession("127.0.0.1", s.Peer.Port());
            ADD_FAILURE() << "the login went on";
        } catch (const ENetException& e) {
            EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
        }
        EXPECT_FALSE(s.Ftp.IOHandler() && s.Ftp.IOHandler()->IsOpened());
        EXPECT_TRUE(s.Peer.WaitClosed());
        EXPECT_EQ(s.Peer.Received(), c.Received);
        EXPECT_EQ(s.Peer.ReceivedInClear(), (Lines{"AUTH TLS"}));
        s.CheckScript();
    }
}

// "If available": a refused AUTH is logged once and the plain login goes on as today.
TEST(TlsWire, IfAvailableFallsBackToAPlainLogin) {
    test::ScriptedSession s;
    s.Ftp.UseTLS = TNetUseTLS::utUseExplicitTLS;
    s.Peer.Send("220 ready")
        .Expect("AUTH TLS", "500 What?")
        .Expect("USER bob", "331 password please")
        .Expect("PASS secret", "230 welcome");
    s.AfterLogin();
    s.Open();
    EXPECT_FALSE(s.Ftp.Encrypted());
    EXPECT_EQ(std::count(s.Events.begin(), s.Events.end(),
                         "The server does not offer encryption; the connection is not encrypted."),
              1);
    s.CheckScript();
}

// Broken data connections after PROT P: each transfer fails (none is reported complete, none
// leaves a short file behind as if whole), and the session stays in step for the next command.
// A cut without close_notify counts only when the server's final reply vouches for the data.
TEST(TlsWire, BrokenDataConnectionsFailAndTheSessionStaysInStep) {
    struct Case {
        const char* Name;
        bool DataTls;
        void (*Data)(test::ScriptedFtpPeer&);
        bool Fails;
    };
    const Case cases[] = {
        {"a plain data connection", false,
         [](test::ScriptedFtpPeer& p) {
             p.Expect("RETR f", "150 here").DataSend("plain bytes, not a TLS record");
             p.Send("226 done");
         },
         true},
        {"cut without close_notify and without 226", true,
         [](test::ScriptedFtpPeer& p) {
             p.Expect("RETR f", "150 here").DataSendCut("partial").Send("451 Transfer failed");
         },
         true},
        {"cut without close_notify, but the server says it is complete", true,
         [](test::ScriptedFtpPeer& p) {
             p.Expect("RETR f", "150 here").DataSendCut("whole").Send("226 done");
         },
         false},
        {"ended with close_notify", true,
         [](test::ScriptedFtpPeer& p) {
             p.Expect("RETR f", "150 here").DataSend("whole").Send("226 done");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TlsSession s;
        s.OpenSecure(c.DataTls);
        s.Peer.ExpectPasv();
        c.Data(s.Peer);
        s.Peer.Expect("NOOP", "200 still here");
        s.Ftp.Passive = true;
        s.Open();
        test::TempFolder local;
        bool failed = false;
        try {
            s.Ftp.Download("f", local / "f", false, false);
        } catch (const ENetException&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.Fails);
        if (!c.Fails) {
            EXPECT_EQ(test::ReadBytes(local / "f"), "whole");
        }
        EXPECT_EQ(s.Ftp.SendNoop(), 200);
        s.CheckScript();
    }
}

// An upload ends with close_notify before the final reply is read: the server has every byte.
TEST(TlsWire, AnUploadEndsWithCloseNotify) {
    TlsSession s;
    s.OpenSecure();
    s.Peer.ExpectPasv().Expect("STOR up", "150 send").DataReceive().Send("226 stored");
    s.Ftp.Passive = true;
    s.Open();
    test::TempFolder local;
    const std::string bytes(300000, 'x');
    test::WriteBytes(local / "up", bytes);
    s.Ftp.Upload(local / "up");
    EXPECT_EQ(s.Peer.DataReceived(), bytes);
    s.CheckScript();
}

} // namespace
} // namespace lumatrove
