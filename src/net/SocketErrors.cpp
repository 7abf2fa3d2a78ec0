/*
 * Turns socket failures into the program's numbered errors and their texts. SocketErrorCode maps a
 * platform errno to the code of the Table row with the same condition. TranslateSocketError builds
 * the two-line message for a code, and RaiseSocketError throws it, choosing the exception type by
 * the code. RaiseErrno chains these steps for callers that hold an errno.
 */
#include "SocketErrors.h"

#include "Errors.h"

#include <cerrno>

namespace lumatrove {

namespace {

// One row ties together a code, the errno with the same condition, and the text shown on the
// second line of the message.
struct SocketErrorRow {
    int Code;
    int Errno; // the platform condition; 0 where the platform has none
    const char* Text;
};

// clang-format off
constexpr SocketErrorRow Table[] = {
    {10004, EINTR,           "Interrupted system call."},
    {10009, EBADF,           "Bad file number."},
    {10013, EACCES,          "Access denied."},
    {10014, EFAULT,          "Buffer fault."},
    {10022, EINVAL,          "Invalid argument."},
    {10024, EMFILE,          "Too many open files."},
    {10035, EWOULDBLOCK,     "Operation would block."},
    {10036, EINPROGRESS,     "Operation now in progress."},
    {10037, EALREADY,        "Operation already in progress."},
    {10038, ENOTSOCK,        "Socket operation on non-socket."},
    {10039, EDESTADDRREQ,    "Destination address required."},
    {10040, EMSGSIZE,        "Message too long."},
    {10041, EPROTOTYPE,      "Protocol wrong type for socket."},
    {10042, ENOPROTOOPT,     "Bad protocol option."},
    {10043, EPROTONOSUPPORT, "Protocol not supported."},
    {10044, ESOCKTNOSUPPORT, "Socket type not supported."},
    {10045, EOPNOTSUPP,      "Operation not supported on socket."},
    {10046, EPFNOSUPPORT,    "Protocol family not supported."},
    {10047, EAFNOSUPPORT,    "Address family not supported by protocol family."},
    {10048, EADDRINUSE,      "Address already in use."},
    {10049, EADDRNOTAVAIL,   "Cannot assign requested address."},
    {10050, ENETDOWN,        "Network is down."},
    {10051, ENETUNREACH,     "Network is unreachable."},
    {10052, ENETRESET,       "Net dropped connection or reset."},
    {10053, ECONNABORTED,    "Software caused connection abort."},
    {10054, ECONNRESET,      "Connection reset by peer."},
    {10055, ENOBUFS,         "No buffer space available."},
    {10056, EISCONN,         "Socket is already connected."},
    {10057, ENOTCONN,        "Socket is not connected."},
    {10058, ESHUTDOWN,       "Cannot send or receive after socket is closed."},
    {10059, ETOOMANYREFS,    "Too many references, cannot splice."},
    {10060, ETIMEDOUT,       "Connection timed out."},
    {10061, ECONNREFUSED,    "Connection refused."},
    {10062, ELOOP,           "Too many levels of symbolic links."},
    {10063, ENAMETOOLONG,    "File name too long."},
    {10064, EHOSTDOWN,       "Host is down."},
    {10065, EHOSTUNREACH,    "No route to host."},
    {10066, ENOTEMPTY,       "Directory not empty"},
    {11001, 0,               "Host not found."},
};
// clang-format on

} // namespace

std::string TranslateSocketError(int code) {
    // The text starts empty, so a code outside the table still gets its first line. The loop has
    // no break, but every code in Table is distinct, so at most one row matches.
    const char* text = "";
    for (const auto& row : Table)
        if (row.Code == code)
            text = row.Text;
    return "Socket Error # " + std::to_string(code) + "\r\n" + text;
}

int SocketErrorCode(int err) {
    // A send to a peer that has gone reads, on the home platform, as a reset connection.
    if (err == EPIPE)
        err = ECONNRESET;
    // EAGAIN is folded into EWOULDBLOCK so that both find the same row; where the platform gives
    // them one value, this changes nothing.
    if (err == EAGAIN)
        err = EWOULDBLOCK;
    // Rows whose Errno is 0 are skipped, so an err of 0 is never matched to the host-not-found row
    // and comes back as 0.
    for (const auto& row : Table)
        if (row.Errno != 0 && row.Errno == err)
            return row.Code;
    // An errno with no row is returned as it is, so its message shows the bare errno number over
    // an empty text line.
    return err;
}

void RaiseSocketError(int code) {
    // Only code 10038 gets its own exception type; every other code, whether it is in the table or
    // not, becomes ENetSocketError.
    if (code == SocketErrorNotASocket)
        throw ENetNotASocket(code, TranslateSocketError(code));
    throw ENetSocketError(code, TranslateSocketError(code));
}

void RaiseErrno(int err) {
    RaiseSocketError(SocketErrorCode(err));
}

} // namespace lumatrove
