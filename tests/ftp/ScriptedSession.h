#pragma once
// A session against the scripted peer, recording its events in order.

#include "ftp/Session.h"
#include "support/ScriptedFtpPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumatrove::test {

using Lines = std::vector<std::string>;

// The server's side of a plain login as user "bob" with password "secret"; a second peer of
// the same session takes the same script.
inline ScriptedFtpPeer& ScriptLogin(ScriptedFtpPeer& peer) {
    return peer.Send("220 ready")
        .Expect("USER bob", "331 password please")
        .Expect("PASS secret", "230 welcome");
}
// The commands a session sends after every login; `feat` is the server's FEAT reply.
inline ScriptedFtpPeer& ScriptAfterLogin(ScriptedFtpPeer& peer,
                                         const std::string& feat = "500 unknown") {
    return peer.Expect("FEAT", feat)
        .Expect("TYPE I", "200 binary")
        .Expect("SYST", "215 UNIX Type: L8");
}

struct ScriptedSession {
    ScriptedFtpPeer Peer;
    TNetFTP Ftp;
    Lines Events;
    int Disconnects = 0;

    ScriptedSession() {
        Ftp.Username = "bob";
        Ftp.Password = "secret";
        Ftp.ReadTimeout = 10000;
        Ftp.OnStatus = [this](TNetComponent*, TNetStatus, const std::string& text) {
            Events.push_back(text);
        };
        Ftp.OnBannerBeforeLogin = [this](TNetFTP*, const std::string& text) {
            Events.push_back("before: " + text);
        };
        Ftp.OnBannerAfterLogin = [this](TNetFTP*, const std::string& text) {
            Events.push_back("after: " + text);
        };
        Ftp.OnAfterClientLogin = [this](TNetFTP*) { Events.push_back("after login"); };
        Ftp.OnDisconnected = [this](TNetTCPConnection*) {
            ++Disconnects;
            Events.push_back("OnDisconnected");
        };
    }

    // The server's side of a plain login and the commands after it.
    ScriptedFtpPeer& Login() { return ScriptLogin(Peer); }
    ScriptedFtpPeer& AfterLogin(const std::string& feat = "500 unknown") {
        return ScriptAfterLogin(Peer, feat);
    }
    // Both: the test's own script follows.
    ScriptedFtpPeer& FullLogin() {
        Login();
        return AfterLogin();
    }

    void Open(const std::string& host = "127.0.0.1") {
        Peer.Start();
        Ftp.OpenSession(host, Peer.Port());
    }
    // Logs in through the standard script and clears what the login recorded.
    void OpenLoggedIn() {
        Open();
        Events.clear();
    }
    // Every line that differed from the script, as a failure of the test.
    void CheckScript() const {
        for (const auto& m : Peer.Mismatches())
            ADD_FAILURE() << m;
    }
    Lines ReceivedAfterLogin() const {
        Lines lines = Peer.Received();
        lines.erase(lines.begin(), lines.begin() + std::min<size_t>(5, lines.size()));
        return lines;
    }
};

} // namespace lumatrove::test
