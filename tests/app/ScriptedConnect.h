#pragma once
// The server's side of a window connecting to the scripted peer: login without a password,
// FEAT refused, and the first refill of an empty folder. Then the window connects.

#include "Window.h"
#include "support/PyFtpServer.h"
#include "support/ScriptedFtpPeer.h"
#include "support/ScriptedRefill.h"

#include <QLineEdit>

namespace lumatrove::test {

inline ScriptedFtpPeer& ExpectLoginAndRefill(ScriptedFtpPeer& peer) {
    return ExpectRefill(ExpectLogin(peer)).Expect("PWD", "257 \"/\"").Expect("SYST", "215 UNIX");
}

// Fills the connection bar for the scripted peer's login, passive, without pressing Connect.
inline void FillBar(Window& w, const ScriptedFtpPeer& peer) {
    w.Form->SetPassive(true);
    w.Form->HostName->setText("127.0.0.1");
    w.Form->PortEdit->setText(QString::number(peer.Port()));
    w.Form->UserEdit->setText("bob");
}

inline void ConnectTo(Window& w, const ScriptedFtpPeer& peer) {
    FillBar(w, peer);
    w.Form->ConnectAction->trigger();
    w.Settle();
}

// Fills the connection bar for a real server's account (pyftpdlib's, vsftpd's) and presses
// Connect: at `host`, and at `port` when the server is reached through something in between
// (0: the server's own).
template <class Server>
inline void ConnectTo(Window& w, const Server& server, const std::string& host = "127.0.0.1",
                      int port = 0) {
    w.Form->HostName->setText(QString::fromStdString(host));
    w.Form->PortEdit->setText(QString::number(port ? port : server.Port()));
    w.Form->UserEdit->setText(Server::User);
    w.Form->PasswordEdit->setText(Server::Password);
    w.Form->ConnectAction->trigger();
    w.Settle();
}

} // namespace lumatrove::test
