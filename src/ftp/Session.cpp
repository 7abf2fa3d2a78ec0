/*
 * Carries the command exchange that every session operation goes through. WriteCommands checks
 * lines and joins them into one write. ReadReply collects one whole reply under line and byte
 * limits and parses it into LastReply, and CheckReplyCode holds its code against the accepted
 * list. A failed write or read goes through DropControlConnection before the failure is rethrown.
 * The client identification and the transfer type setter live here too.
 */
#include "Session.h"

#include "Errors.h"

#include <algorithm>

namespace lumatrove {

namespace {

// The first word of a text, without blanks around it.
std::string FirstWord(std::string_view text) {
    // Only spaces count as blanks: "  Client 1.0" gives "Client".
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    text.remove_prefix(first);
    return std::string(text.substr(0, text.find(' ')));
}

bool HoldsLineBreakOrNul(std::string_view line) {
    // The set is given length 3 so the NUL is part of it; a plain literal would end before that
    // character.
    return line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

void TNetFTPClientIdentifier::SetClientName(std::string_view name) {
    Name = FirstWord(name);
}

void TNetFTPClientIdentifier::SetClientVersion(std::string_view version) {
    Version = FirstWord(version);
}

std::string TNetFTPClientIdentifier::ClientIdentification() const {
    if (Name.empty())
        return {};
    std::string text = Name;
    if (!Version.empty()) {
        text.append(" ").append(Version);
        if (!Platform.empty())
            text.append(" ").append(Platform);
    }
    return text;
}

TNetFTP::TNetFTP() {
    Port = 21;
    ReadTimeout = DefaultControlReadTimeout;
}

TNetFTP::~TNetFTP() = default;

void TNetFTP::SetTransferType(TNetFtpTransferType type, bool announce) {
    // While a data connection exists the type cannot change under the transfer.
    if (type == CurrentType || Data)
        return;
    // The type is recorded before TYPE goes out; when not connected, or with `announce` false, it
    // is only recorded.
    CurrentType = type;
    if (announce && IsConnected())
        SendCommand(type == TNetFtpTransferType::ftASCII ? "TYPE A" : "TYPE I", 200);
}

bool TNetFTP::IsSafeCommandLine(std::string_view line) {
    return !HoldsLineBreakOrNul(line);
}

void TNetFTP::RequireSafeCommand(std::string_view line) {
    if (HoldsLineBreakOrNul(line))
        throw ENetUnsafeCommand("The command was not sent: it holds a line break or a NUL "
                                "character.");
}

void TNetFTP::WriteCommand(const std::string& line) {
    WriteCommands({&line, 1});
}

void TNetFTP::WriteCommands(std::span<const std::string> lines) {
    RequireIOHandler();
    std::string wire;
    // All lines are joined before the single write, which is how one refused line keeps the whole
    // batch unsent.
    for (const auto& line : lines) {
        RequireSafeCommand(line);
        wire.append(line).append("\r\n");
    }
    DropPassiveAhead(); // the replies stay in step, and no port is left open behind us
    try {
        Handler->Write(wire);
    } catch (...) {
        // A partly written line leaves the server mid-command, so the connection is closed before
        // the failure is rethrown.
        DropControlConnection();
        throw;
    }
}

void TNetFTP::DropControlConnection() noexcept {
    try {
        Disconnect(false);
    } catch (...) {
        // The failure that made us drop the connection is the one to report.
    }
    // Buffered input is thrown away so none of it is read as the reply to a later command.
    if (Handler)
        Handler->DiscardInput();
}

int TNetFTP::SendCommand(const std::string& line, std::initializer_list<int> accepted) {
    WriteCommand(line);
    return ReceiveReply(accepted);
}

int TNetFTP::SendCommand(const std::string& line, int accepted) {
    // -1 becomes the empty list that accepts any code; SendCommand("NOOP", 200) accepts only 200.
    if (accepted == -1)
        return SendCommand(line, std::initializer_list<int>{});
    return SendCommand(line, {accepted});
}

int TNetFTP::ReceiveReply(std::initializer_list<int> accepted) {
    ReadReply();
    return CheckReplyCode(LastReply.CodeValue(), accepted);
}

int TNetFTP::CheckReplyCode(int code, std::initializer_list<int> accepted) {
    // The failure carries LastReply's text, whatever code was passed in.
    if (accepted.size() > 0 && std::find(accepted.begin(), accepted.end(), code) == accepted.end())
        LastReply.RaiseReplyFailure();
    return code;
}

namespace {

// The raw lines of one reply: blank lines before it skipped, then lines up to an end line.
// Throws ENetReplyTooLong past the line or byte limit.
std::vector<std::string> ReadReplyLines(TNetIOHandler& io) {
    auto tooLong = [] {
        return ENetReplyTooLong("The server's reply is longer than " +
                                std::to_string(TNetFTP::MaxReplyLines) + " lines or " +
                                std::to_string(TNetFTP::MaxReplyBytes / 1024) +
                                " KB; the connection was closed.");
    };
    std::vector<std::string> lines;
    lines.push_back(io.ReadNonBlankLn(static_cast<int>(TNetFTP::MaxReplyLines)));
    // An empty first line means only blank lines came.
    if (lines.back().empty())
        throw tooLong(); // nothing but blank lines
    size_t bytes = lines.back().size();
    while (!TNetReplyRFC::IsReplyEndLine(lines.back())) {
        // The limits are checked before each further read: a reply holds at most MaxReplyLines
        // lines including its end line, and the end line's bytes are never held against
        // MaxReplyBytes.
        if (lines.size() >= TNetFTP::MaxReplyLines || bytes > TNetFTP::MaxReplyBytes)
            throw tooLong();
        lines.push_back(io.ReadLn());
        bytes += lines.back().size();
    }
    return lines;
}

} // namespace

void TNetFTP::ReadReply() {
    RequireIOHandler();
    std::vector<std::string> lines;
    try {
        lines = ReadReplyLines(*Handler);
    } catch (...) {
        DropControlConnection();
        throw;
    }
    // Parsing waits for the whole reply, so a failed read leaves the previous reply in LastReply.
    LastReply.ParseReplyLines(lines);
}

} // namespace lumatrove
