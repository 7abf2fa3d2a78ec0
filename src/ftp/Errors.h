#pragma once
// Failures of the FTP session, beside the transport's (net/Errors.h).
//
// ENetException
//  +- ENetReplyError
//  |   +- ENetReplyRFCError             a refused reply: its text, and ReplyCode
//  +- ENetReplyTooLong                  a reply past the size a reply may have
//  +- ENetUnsafeCommand                 a command line holding CR, LF or NUL; nothing was sent
//  +- ENetListingTooLong                a name listing past the bytes or names a listing may have
//  +- ENetFTPOTPSequenceTooLarge        a one-time-password challenge asking for too many rounds
//  +- ENetFTPUnknownOTPMethodException  "Unknown OTP method"
//  +- ENetSocksServerCommandError       "Command not supported."
//  +- ENetFTPOnCustomFTPProxyRequired   "OnCustomFTPProxy required but not assigned"
//  +- ENetFailedToRetreiveTimeZoneInfo  "Failed attempting to retrieve time zone information."
//  +- EConvertError                     a text that is no number, date or time
//  +- ENetFTPFileAlreadyExists          "Destination file already exists."
//  +- ENetFTPUploadFileNameCanNotBeEmpty "The destination filename can not be empty"

#include "net/Errors.h"

namespace lumatrove {

class ENetReplyError : public ENetException {
public:
    using ENetException::ENetException;
};

class ENetReplyRFCError : public ENetReplyError {
public:
    ENetReplyRFCError(int code, std::string message)
        : ENetReplyError(std::move(message)), Code(code) {}
    int ReplyCode() const { return Code; }

private:
    int Code;
};

#define LUMATROVE_FTP_ERROR(Name, Text)                                                            \
    class Name : public ENetException {                                                            \
    public:                                                                                        \
        Name() : ENetException(Text) {}                                                            \
        explicit Name(std::string message) : ENetException(std::move(message)) {}                  \
    };

LUMATROVE_FTP_ERROR(ENetReplyTooLong, "")
LUMATROVE_FTP_ERROR(ENetUnsafeCommand, "")
LUMATROVE_FTP_ERROR(ENetListingTooLong, "")
LUMATROVE_FTP_ERROR(ENetFTPOTPSequenceTooLarge, "")
LUMATROVE_FTP_ERROR(ENetFTPUnknownOTPMethodException, "Unknown OTP method")
LUMATROVE_FTP_ERROR(ENetSocksServerCommandError, "Command not supported.")
LUMATROVE_FTP_ERROR(ENetFTPOnCustomFTPProxyRequired, "OnCustomFTPProxy required but not assigned")
LUMATROVE_FTP_ERROR(ENetFailedToRetreiveTimeZoneInfo,
                    "Failed attempting to retrieve time zone information.")
LUMATROVE_FTP_ERROR(EConvertError, "")
LUMATROVE_FTP_ERROR(ENetFTPFileAlreadyExists, "Destination file already exists.")
LUMATROVE_FTP_ERROR(ENetFTPUploadFileNameCanNotBeEmpty, "The destination filename can not be empty")

#undef LUMATROVE_FTP_ERROR

} // namespace lumatrove
