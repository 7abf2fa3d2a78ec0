#pragma once
// The server's side of a window's session on the scripted peer: a login without a password
// with FEAT refused, and the refill that reads a folder. Free of the toolkit, so that the
// session thread's own tests use the same scripts.

#include "support/ScriptedFtpPeer.h"

#include <string>

namespace lumatrove::test {

inline ScriptedFtpPeer& ExpectLogin(ScriptedFtpPeer& peer) {
    return peer.Send("220 ready")
        .Expect("USER bob", "230 in")
        .Expect("FEAT", "500 no")
        .Expect("TYPE I", "200 ok");
}

// The listing of one refill, wrapped in TYPE A and TYPE I; `names` is the name list sent.
inline ScriptedFtpPeer& ExpectRefill(ScriptedFtpPeer& peer, const std::string& names = {}) {
    return peer.Expect("TYPE A", "200 ok")
        .ExpectPasv()
        .Expect("NLST", "150 here")
        .DataSend(names)
        .Send("226 done")
        .Expect("TYPE I", "200 ok");
}

} // namespace lumatrove::test
