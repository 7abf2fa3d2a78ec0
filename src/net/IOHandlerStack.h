#pragma once
// The socket I/O handler: one socket handle (its Binding), the bind settings, the connect
// with its statuses and time-out, and the socket side of reading and writing.

#include "IOHandler.h"
#include "SocketHandle.h"

#include <functional>
#include <memory>

namespace lumatrove {

class TNetIOHandlerSocket : public TNetIOHandler {
public:
    std::string BoundIP;  // empty: any address
    int BoundPort = 0;    // 0: any port
    int BoundPortMin = 0; // a local port range; 0: none
    int BoundPortMax = 0;
    TNetIPVersion IPVersion = TNetIPVersion::Net_IPv4;
    bool UseNagle = true;
    std::function<void(TNetIOHandlerSocket*)> OnBeforeBind;
    std::function<void(TNetIOHandlerSocket*)> OnAfterBind;

    // Resets (or creates) the Binding and, when Host and a positive Port are set, connects.
    void Open() override;
    // Shuts down the sending side and closes the socket; unread bytes stay readable.
    void Close() override;

    // Null before the first Open; reused by every later one.
    TNetSocketHandle* Binding() { return BindingHandle.get(); }

protected:
    // Allocates and binds the socket; the stack handler then resolves and connects.
    virtual void ConnectSocket();
    // Allocates a socket of `version`'s family and binds it by the bind settings.
    void AllocateAndBind(TNetIPVersion version);
    bool SocketAllocated() const { return BindingHandle && BindingHandle->HandleAllocated(); }

    std::unique_ptr<TNetSocketHandle> BindingHandle;
};

class TNetTLSContext;
class TNetTLSLayer;

class TNetIOHandlerStack : public TNetIOHandlerSocket {
public:
    TNetIOHandlerStack();
    ~TNetIOHandlerStack() override;
    // Closing ends TLS too; the next connection starts plain.
    void Close() override;

    // Turns the open connection into TLS: the handshake as the client, each wait for the
    // server bounded by `timeoutMs`. Every byte after it crosses through TLS.
    void StartTLS(TNetTLSContext& context, const std::string& host, bool resume, int timeoutMs);
    bool TLSActive() const { return Tls != nullptr; }
    TNetTLSLayer* TLS() { return Tls.get(); }
    // The end of what we send on a data connection: with TLS, close_notify and the server's
    // last words (TNetTLSLayer::Finish); plain, nothing.
    void FinishSending();

protected:
    bool TransportOpen() const override { return SocketAllocated(); }
    bool ReceiveSome(char* into, size_t length, int timeoutMs, size_t& received) override;
    bool SendSome(const char* from, size_t length, int timeoutMs, size_t& sent) override;
    void ConnectSocket() override;
    bool ReceiveIntoFile(TNetFileStream& file, int64_t& remaining, bool untilClosed) override;

private:
    bool ReceiveTLSIntoFile(TNetFileStream& file, int64_t& remaining, bool untilClosed);

    std::unique_ptr<TNetTLSLayer> Tls; // none while the connection is plain
};

// The handler of every connection the program makes or accepts, control and data alike: the
// one place that chooses the kind of transport.
std::unique_ptr<TNetIOHandlerStack> MakeConnectionHandler();

} // namespace lumatrove
