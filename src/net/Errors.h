#pragma once
// Every failure of the network transport. The text of each class is what the user reads.
//
// ENetException
//  +- ENetSilentException
//  |   +- ENetConnClosedGracefully      "Connection Closed Gracefully."
//  +- ENetSocketError                   "Socket Error # %d\r\n%s" (with the code)
//  |   +- ENetNotASocket                code 10038
//  +- ENetSocketHandleError
//  |   +- ENetCouldNotBindSocket, ENetCanNotBindPortInRange, ENetInvalidPortRange,
//  |      ENetCannotSetIPVersionWhenConnected
//  +- ENetStackError
//  |   +- ENetIPVersionUnsupported, ENetStackInitializationFailed, ENetStackSetSizeExceeded
//  +- ENetAlreadyConnected, ENetConnectTimeout, ENetConnectException, ENetRangeError,
//     ENetReadTimeout, ENetWriteTimeout, ENetReadLnMaxLineLengthExceeded, ENetNotConnected,
//     ENetClosedSocket, ENetNoDataToRead, ENetNotEnoughDataInBuffer, ENetTooMuchDataInBuffer,
//     ENetIPv6Unavailable, ENetTLSError

#include <exception>
#include <string>

namespace lumatrove {

class ENetException : public std::exception {
public:
    explicit ENetException(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& message() const { return Message; }

private:
    std::string Message;
};

#define LUMATROVE_NET_ERROR(Name, Base, Text)                                                      \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        Name() : Base(Text) {}                                                                     \
        explicit Name(std::string message) : Base(std::move(message)) {}                           \
    };

// A failure the application shows like any other, but which the engine raises on purpose.
LUMATROVE_NET_ERROR(ENetSilentException, ENetException, "")
LUMATROVE_NET_ERROR(ENetConnClosedGracefully, ENetSilentException, "Connection Closed Gracefully.")

LUMATROVE_NET_ERROR(ENetSocketHandleError, ENetException, "")
LUMATROVE_NET_ERROR(ENetCouldNotBindSocket, ENetSocketHandleError,
                    "Could not bind socket. Address and port are already in use.")
LUMATROVE_NET_ERROR(ENetCanNotBindPortInRange, ENetSocketHandleError, "")
LUMATROVE_NET_ERROR(ENetInvalidPortRange, ENetSocketHandleError, "")
LUMATROVE_NET_ERROR(ENetCannotSetIPVersionWhenConnected, ENetSocketHandleError,
                    "Cannot change IPVersion when connected")

LUMATROVE_NET_ERROR(ENetStackError, ENetException, "")
LUMATROVE_NET_ERROR(ENetIPVersionUnsupported, ENetStackError,
                    "The requested IPVersion / Address family is not supported.")
LUMATROVE_NET_ERROR(ENetStackInitializationFailed, ENetStackError, "Winsock Initialization Error.")
LUMATROVE_NET_ERROR(ENetStackSetSizeExceeded, ENetStackError, "Set Size Exceeded.")

LUMATROVE_NET_ERROR(ENetAlreadyConnected, ENetException, "Already connected.")
LUMATROVE_NET_ERROR(ENetConnectTimeout, ENetException, "Connect timed out.")
LUMATROVE_NET_ERROR(ENetConnectException, ENetException, "")
// A port above 65535 reaching the connect call.
LUMATROVE_NET_ERROR(ENetRangeError, ENetException, "Range check error")
LUMATROVE_NET_ERROR(ENetReadTimeout, ENetException, "Read Timeout")
// A send that made no progress for the write time-out (the peer stopped reading).
LUMATROVE_NET_ERROR(ENetWriteTimeout, ENetException, "Write Timeout")
LUMATROVE_NET_ERROR(ENetReadLnMaxLineLengthExceeded, ENetException, "Max line length exceeded.")
LUMATROVE_NET_ERROR(ENetNotConnected, ENetException, "Not Connected")
LUMATROVE_NET_ERROR(ENetClosedSocket, ENetException, "Disconnected.")
LUMATROVE_NET_ERROR(ENetNoDataToRead, ENetException, "No data to read.")
LUMATROVE_NET_ERROR(ENetNotEnoughDataInBuffer, ENetException, "Not enough data in buffer.")
LUMATROVE_NET_ERROR(ENetTooMuchDataInBuffer, ENetException, "Too much data in buffer.")
LUMATROVE_NET_ERROR(ENetIPv6Unavailable, ENetException, "IPv6 unavailable")
// A TLS handshake or record that failed, a certificate refused, or TLS refused by the server.
LUMATROVE_NET_ERROR(ENetTLSError, ENetException, "TLS error")

#undef LUMATROVE_NET_ERROR

// A failing socket call: the code shown to the user and the two-line message.
class ENetSocketError : public ENetException {
public:
    ENetSocketError(int code, std::string message)
        : ENetException(std::move(message)), Code(code) {}
    int LastError() const { return Code; }

private:
    int Code;
};

class ENetNotASocket : public ENetSocketError {
public:
    using ENetSocketError::ENetSocketError;
};

} // namespace lumatrove
