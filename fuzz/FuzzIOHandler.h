#pragma once
// A control connection whose server side is a run of bytes held in memory: the session reads
// them through the real line reader, in pieces of a chosen size, and then sees the peer
// close. What the session sends is dropped.

#include "ftp/Session.h"
#include "net/Errors.h"
#include "net/IOHandler.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace lumatrove::fuzz {

class TFuzzIOHandler : public TNetIOHandler {
public:
    // `piece` bytes arrive per receive (at least one), so lines and replies straddle receives.
    void Serve(std::string bytes, size_t piece) {
        Pending = std::move(bytes);
        Served = 0;
        Piece = std::max<size_t>(1, piece);
    }

    void Open() override {
        TNetIOHandler::Open();
        SocketOpen = true;
    }
    void Close() override {
        TNetIOHandler::Close();
        SocketOpen = false;
    }
    bool IsConnected() override {
        FillInputBuffer(false, 0, false);
        return (SocketOpen && Opened && !ClosedGracefully) || Buffered() > 0;
    }
    void CheckPeerClosed(bool raiseError, bool ignoreBuffer) override {
        bool gone = !SocketOpen;
        if (ClosedGracefully) {
            if (SocketOpen)
                Close();
            gone = true;
        }
        if (gone && Input && (Input->Empty() || ignoreBuffer) && raiseError)
            throw ENetConnClosedGracefully();
    }
    int FillInputBuffer(bool raiseIfDisconnected, int, bool) override {
        CheckPeerClosed(raiseIfDisconnected, false);
        if (!SocketOpen) {
            if (raiseIfDisconnected)
                throw ENetException("Not Connected");
            return 0;
        }
        if (Served == Pending.size()) {
            ClosedGracefully = true;
            CheckPeerClosed(raiseIfDisconnected, false);
            return 0;
        }
        const size_t count = std::min(Piece, Pending.size() - Served);
        Input->Append(std::string_view(Pending).substr(Served, count));
        Served += count;
        return static_cast<int>(count);
    }
    void SendBytes(std::string_view) override {
        CheckPeerClosed(true, true);
        if (!SocketOpen)
            throw ENetNotConnected();
    }

private:
    std::string Pending;
    size_t Served = 0;
    size_t Piece = 1;
    bool SocketOpen = false;
};

// A session whose server is `script`; the first input byte picks the receive size.
struct FuzzSession {
    TFuzzIOHandler Server;
    TNetFTP Ftp;

    explicit FuzzSession(std::string script, size_t piece) {
        Server.Serve(std::move(script), piece);
        Ftp.SetIOHandler(&Server);
        Ftp.Username = "user";
        Ftp.Password = "pass";
    }
    ~FuzzSession() { Ftp.SetIOHandler(nullptr); }
    FuzzSession(const FuzzSession&) = delete;
    FuzzSession& operator=(const FuzzSession&) = delete;
};

// Splits an input into the receive size (its first byte) and the rest.
inline size_t PieceSize(const uint8_t*& data, size_t& size) {
    if (size == 0)
        return 1;
    size_t piece = data[0] == 0 ? 4096 : data[0];
    ++data;
    --size;
    return piece;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace lumatrove::fuzz
