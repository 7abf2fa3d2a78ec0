// Connect and login: the connect sequence and the firewall logins.

#include "Errors.h"
#include "Otp.h"
#include "Session.h"

namespace lumatrove {

namespace {

using P = TNetFtpProxyType;

// How one firewall mode logs in. Every mode but the two special ones is: an optional
// firewall login, an optional SITE or OPEN naming the server, then USER and, on 331, PASS.
struct LoginRow {
    P Type;
    bool FirewallLogin;      // USER fu / PASS fp to the firewall first, when fu is set
    const char* HostCommand; // "SITE" or "OPEN" with the login host, or null
    // The USER argument and the PASS argument from u, fu, fp, h and pw.
    std::string (*User)(const std::string& u, const std::string& fu, const std::string& h);
    std::string (*Pass)(const std::string& pw, const std::string& fp);
};

std::string PlainUser(const std::string& u, const std::string&, const std::string&) {
    return u;
}
std::string PlainPass(const std::string& pw, const std::string&) {
    return pw;
}

// clang-format off
const LoginRow LoginTable[] = {
    {P::fpcmNone,        false, nullptr, PlainUser, PlainPass},
    {P::fpcmUserSite,    true,  nullptr,
     [](const std::string& u, const std::string&, const std::string& h) { return u + "@" + h; },
     PlainPass},
    {P::fpcmSite,        true,  "SITE",  PlainUser, PlainPass},
    {P::fpcmOpen,        true,  "OPEN",  PlainUser, PlainPass},
    {P::fpcmUserPass,    false, nullptr,
     [](const std::string& u, const std::string& fu, const std::string& h) {
         return u + "@" + fu + "@" + h;
     },
     [](const std::string& pw, const std::string& fp) { return fp.empty() ? pw : pw + "@" + fp; }},
    {P::fpcmTransparent, true,  nullptr, PlainUser, PlainPass},
};
// clang-format on

} // namespace

std::string TNetFTP::LoginHost() const {
    if (Port == 21)
        return Host;
    // An IPv6 address holds colons of its own: in brackets, the port's colon stays clear.
    const bool bare6 = Host.find(':') != std::string::npos && Host.front() != '[';
    return (bare6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
}

std::string TNetFTP::PasswordForReply() const {
    const std::string text = LastReply.JoinedText();
    if (TNetOTPCalculator::IsOtpChallenge(text))
        return TNetOTPCalculator::OtpResponse(text, Password);
    return Password;
}

void TNetFTP::FirewallLogin() {
    const auto& fu = ProxySettings.UserName;
    if (fu.empty())
        return;
    if (SendCommand("USER " + fu, {230, 331}) == 331)
        SendCommand("PASS " + ProxySettings.Password, {230});
}

void TNetFTP::HostLogin() {
    const auto& proxy = ProxySettings;
    if (proxy.ProxyType == P::fpcmHttpProxyWithFtp)
        throw ENetSocksServerCommandError();
    if (proxy.ProxyType == P::fpcmCustomProxy) {
        if (!OnCustomFTPProxy)
            throw ENetFTPOnCustomFTPProxyRequired();
        OnCustomFTPProxy(this);
        return;
    }
    if (proxy.ProxyType == P::fpcmUserHostFireWallID) {
        // The firewall user rides on the server's USER line: "USER u@h fu".
        if (SendCommand(TrimBlanks("USER " + Username + "@" + LoginHost() + " " + proxy.UserName),
                        {230, 331}) == 331 &&
            SendCommand("PASS " + PasswordForReply(), {230, 232, 202, 332}) == 332)
            SendCommand("ACCT " + proxy.Password);
        return;
    }
    for (const auto& row : LoginTable) {
        if (row.Type != proxy.ProxyType)
            continue;
        if (row.FirewallLogin)
            FirewallLogin();
        if (row.HostCommand)
            SendCommand(std::string(row.HostCommand) + " " + LoginHost());
        // 331 User name okay, need password. (230 and 232 log in without one.)
        if (SendCommand("USER " + row.User(Username, proxy.UserName, LoginHost()),
                        {230, 232, 331}) == 331)
            SendCommand("PASS " + row.Pass(PasswordForReply(), proxy.Password), {230});
        return;
    }
}

void TNetFTP::LoginSession() {
    HostLogin();
    LoginReply.CopyReply(LastReply);
    if (OnBannerAfterLogin)
        OnBannerAfterLogin(this, LoginReply.FormattedText());
    if (Encrypted())
        ProtectDataConnections();
    SendFeatureCommands();
    SendCommand(TransferType() == TNetFtpTransferType::ftASCII ? "TYPE A" : "TYPE I", 200);
}

void TNetFTP::StartExplicitTLS() {
    // 234 AUTH TLS successful.
    const int code = SendCommand("AUTH TLS");
    if (code == 234) {
        SecureControl();
        return;
    }
    if (UseTLS == TNetUseTLS::utUseRequireTLS)
        throw ENetTLSError("The server refused encryption (" + LastReply.FormattedText() +
                           "); the connection was closed without logging in.");
    ReportStatus(TNetStatus::tlsUnavailable,
                 "The server does not offer encryption; the connection is not encrypted.");
}

void TNetFTP::ProtectDataConnections() {
    // 200 PBSZ=0, then 200 Protection level set to P.
    if (SendCommand("PBSZ 0") == 200 && SendCommand("PROT P") == 200) {
        ProtectData = true;
        return;
    }
    if (UseTLS != TNetUseTLS::utUseExplicitTLS)
        throw ENetTLSError("The server refused to encrypt data connections (" +
                           LastReply.FormattedText() + "); the connection was closed.");
    ReportStatus(TNetStatus::tlsUnavailable,
                 "The server does not encrypt data connections; they are not encrypted.");
}

void TNetFTP::OpenSession(const std::string& host, int port) {
    Host = host;
    Port = port;
    ResetTLS();
    Ahead = TAhead::None;
    try {
        ServerTimeZone.GMTOffsetAvailable = false;
        if (UseExtensionDataPort)
            ExtendedPortsActive = true;

        const std::string serverHost = Host;
        const int serverPort = Port;
        const auto type = ProxySettings.ProxyType;
        if (type != P::fpcmNone && type != P::fpcmTransparent && !ProxySettings.Host.empty()) {
            Host = ProxySettings.Host;
            Port = ProxySettings.Port;
        }
        try {
            Connect();
        } catch (...) {
            Host = serverHost;
            Port = serverPort;
            throw;
        }
        Host = serverHost;
        Port = serverPort;
        // A cancel that came during the resolve or the connect ends the login here.
        InterruptIfAborted();
        if (UseTLS == TNetUseTLS::utUseImplicitTLS)
            SecureControl();

        // 220 Service ready for new user.
        ReceiveReply({220});
        GreetingReply.CopyReply(LastReply);
        if (OnBannerBeforeLogin)
            OnBannerBeforeLogin(this, GreetingReply.FormattedText());
        if (UseTLS == TNetUseTLS::utUseRequireTLS || UseTLS == TNetUseTLS::utUseExplicitTLS)
            StartExplicitTLS();
        if (!AutoLogin)
            return;
        LoginSession();
        if (OnAfterClientLogin)
            OnAfterClientLogin(this);
        if (KnownFacts) {
            SystemDescription = KnownFacts->System;
            ServerTimeZone = KnownFacts->TimeZone;
        } else {
            // 215 UNIX Type: L8 (500: the server does not know SYST)
            SystemDescription = SendCommand("SYST") == 500 ? "Unknown"
                                : LastReply.Text.empty()   ? std::string()
                                                           : LastReply.Text.front();
            if (SiteZoneSupported() && !MachineListingActive)
                SendSiteZone();
        }
        ReportStatus(TNetStatus::ftpReady, "Connection established");
    } catch (...) {
        Disconnect(true);
        throw;
    }
}

} // namespace lumatrove
