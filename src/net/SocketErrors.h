#pragma once
// Socket error codes as the user reads them: "Socket Error # %d" and a text on a second line.
// The numbers are the classic Windows Sockets ones (10000 plus the BSD number, 11001 for an
// unknown host); platform errno values are mapped to them by condition.

#include <string>

namespace lumatrove {

inline constexpr int SocketErrorNotASocket = 10038;
inline constexpr int SocketErrorHostNotFound = 11001;

// "Socket Error # <code>\r\n<text>"; a code outside the table leaves the second line empty.
std::string TranslateSocketError(int code);

// The table's code for a platform errno value, or the errno itself when no row matches.
int SocketErrorCode(int err);

// Throws ENetNotASocket for code 10038, otherwise ENetSocketError, with the translated text.
[[noreturn]] void RaiseSocketError(int code);

// Throws the error for a failing platform call whose errno is `err`.
[[noreturn]] void RaiseErrno(int err);

} // namespace lumatrove
