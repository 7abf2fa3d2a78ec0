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

protected:
    bool TransportOpen() const override { return SocketOpen; }
    bool ReceiveSome(char* into, size_t length, int, size_t& received) override {
        // Once every byte is served, the peer closes.
        received = std::min({Piece, length, Pending.size() - Served});
        std::copy_n(Pending.data() + Served, received, into);
        Served += received;
        return true;
    }
    bool SendSome(const char*, size_t length, int, size_t& sent) override {
        sent = length; // what the session sends is dropped
        return true;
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
