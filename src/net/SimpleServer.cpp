#include "SimpleServer.h"

#include "Errors.h"

#include <algorithm>
#include <chrono>

namespace lumatrove {

TNetSimpleServer::TNetSimpleServer()
    : Listener(std::make_unique<TNetSocketHandle>()), OwnHandler(MakeConnectionHandler()) {
    SetIOHandler(OwnHandler.get());
}

TNetSimpleServer::~TNetSimpleServer() {
    Listener->CloseSocket();
    OwnHandler->Close();
    SetIOHandler(nullptr);
}

void TNetSimpleServer::BeginListen() {
    Listener->SetIPVersion(BoundVersion);
    Listener->AllocateSocket();
    Listener->IP = BoundIP;
    Listener->Port = BoundPort;
    Listener->ClientPortMin = BoundPortMin;
    Listener->ClientPortMax = BoundPortMax;
    Listener->BindSocket();
    Listener->ListenSocket(15);
    Listening = true;
}

void TNetSimpleServer::Interrupt() {
    Abort = true;
    Listener->Interrupt();
}

void TNetSimpleServer::Listen(int timeoutMs, const std::string& requiredPeer) {
    if (!Listening)
        BeginListen();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = 1000;
        if (timeoutMs > 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                throw ENetConnectTimeout();
            slice = static_cast<int>(std::min<long long>(slice, left.count()));
        }
        if (Abort)
            throw ENetConnClosedGracefully();
        if (!Listener->WaitReadable(slice))
            continue;
        OwnHandler->Open(); // no host: a fresh input buffer and an empty binding
        // An interrupted listener wakes the wait and then refuses the accept: the loop ends
        // at the Abort check above.
        if (!OwnHandler->Binding()->AcceptSocket(*Listener))
            continue;
        // Only the server may send us data: anyone else who found the port is turned away.
        if (!requiredPeer.empty() && OwnHandler->Binding()->PeerIP != requiredPeer) {
            OwnHandler->Close();
            continue;
        }
        Listener->CloseSocket();
        Listening = false;
        return;
    }
}

} // namespace lumatrove
