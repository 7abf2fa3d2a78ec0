// Path and file commands: one or two command exchanges each, no data connection.

#include "Errors.h"
#include "Session.h"

namespace lumatrove {

std::string TNetFTP::GetRemoteDir() {
    // 257 "/pub/incoming" is current directory.
    SendCommand("PWD", 257);
    // The name is taken from the first reply line, between its first two double quotes: `257
    // "/pub/incoming" is current directory.` gives /pub/incoming. Empty text, or a line without a
    // closing quote, gives an empty string.
    std::string_view text = LastReply.Text.empty() ? std::string_view() : LastReply.Text.front();
    if (auto quote = text.find('"'); quote != std::string_view::npos)
        text.remove_prefix(quote + 1);
    auto end = text.find('"');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end));
}

void TNetFTP::ChangeRemoteDir(const std::string& folder) {
    // Either 200 or 250 counts as success here.
    SendCommand("CWD " + folder, {200, 250});
}

void TNetFTP::ChangeRemoteDirUp() {
    SendCommand("CDUP", {200, 250});
}

void TNetFTP::MakeRemoteDir(const std::string& folder) {
    SendCommand("MKD " + folder, 257);
}

void TNetFTP::RemoveRemoteDir(const std::string& folder) {
    SendCommand("RMD " + folder, 250);
}

void TNetFTP::DeleteRemoteFile(const std::string& name) {
    SendCommand("DELE " + name, 250);
}

void TNetFTP::RenameRemote(const std::string& oldName, const std::string& newName) {
    // 350 Requested file action pending further information.
    SendCommand("RNFR " + oldName, 350);
    // RNTO goes out only after RNFR has been answered with 350, and nothing is sent between the
    // two.
    SendCommand("RNTO " + newName, 250);
}

int64_t TNetFTP::GetRemoteSize(const std::string& name) {
    // No expected code is given: SizeFromReply reads the reply as it came.
    SendCommand("SIZE " + name);
    return SizeFromReply(LastReply);
}

TDateTime TNetFTP::GetRemoteModTime(const std::string& name, bool asGMT) {
    SendCommand("MDTM " + name);
    return ModTimeFromReply(LastReply, asGMT);
}

int TNetFTP::SendNoop() {
    // Returns the reply code that SendCommand gives back.
    return SendCommand("NOOP", 200);
}

int TNetFTP::SendRawCommand(const std::string& line) {
    return SendCommand(line);
}

void TNetFTP::CloseSession() {
    Disconnect(true);
}

} // namespace lumatrove
