#pragma once
// The FTP session: one control connection to one server, its properties and events, and the
// command exchange that every operation shares (one line written, one whole reply read, its
// code checked). One operation at a time: the session has no lock and no command queue.

#include "DateTime.h"
#include "Reply.h"
#include "net/TCPConnection.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumatrove {

enum class TNetFtpProxyType {
    fpcmNone,
    fpcmUserSite,
    fpcmSite,
    fpcmOpen,
    fpcmUserPass,
    fpcmTransparent,
    fpcmUserHostFireWallID,
    fpcmHttpProxyWithFtp,
    fpcmCustomProxy,
};

struct TNetFtpProxySettings {
    TNetFtpProxyType ProxyType = TNetFtpProxyType::fpcmNone;
    std::string Host;
    int Port = 0;
    std::string UserName;
    std::string Password;
};

class TNetFTPClientIdentifier {
public:
    // Name and version keep only their first word, without surrounding blanks.
    void SetClientName(std::string_view name);
    void SetClientVersion(std::string_view version);
    void SetPlatformDescription(std::string_view text) { Platform = text; }
    const std::string& ClientName() const { return Name; }
    const std::string& ClientVersion() const { return Version; }
    const std::string& PlatformDescription() const { return Platform; }
    // "name version platform", each part only when the one before it is there.
    std::string ClientIdentification() const;

private:
    std::string Name;
    std::string Version;
    std::string Platform;
};

enum class TNetFtpTransferType { ftASCII, ftBinary };
enum class TNetUseTLS { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

struct TNetFTPTZInfo {
    TDateTime GMTOffset = 0;
    bool GMTOffsetAvailable = false;
};

// The TLS layer's place in the class tree; this system never turns TLS on.
class TNetExplicitTLSClient : public TNetTCPClientCustom {
public:
    TNetUseTLS UseTLS = TNetUseTLS::utNoTLSSupport;
};

class TNetFTP : public TNetExplicitTLSClient {
public:
    // A control connection on which nothing arrives for this long fails with "Read Timeout"
    // instead of freezing its caller for ever.
    static constexpr int DefaultControlReadTimeout = 120000;
    // One reply may hold at most this many lines and bytes; past that the session can no
    // longer be in step with the server and closes the connection.
    static constexpr size_t MaxReplyLines = 10000;
    static constexpr size_t MaxReplyBytes = 1024 * 1024;

    TNetFTP();

    // Properties the application fills in.
    std::string Username;
    std::string Password;
    bool AutoLogin = true;
    bool Passive = false;
    bool UseMLIS = false;
    bool UseExtensionDataPort = false;
    bool TryNATFastTrack = false;
    TNetFtpProxySettings ProxySettings;
    TNetFTPClientIdentifier ClientInfo;

    TNetFtpTransferType TransferType() const { return CurrentType; }
    // Sends TYPE A or TYPE I at once when connected and the type changes.
    void SetTransferType(TNetFtpTransferType type);

    // Events beside those of the connection.
    std::function<void(TNetFTP*, const std::string&)> OnBannerBeforeLogin;
    std::function<void(TNetFTP*, const std::string&)> OnBannerAfterLogin;
    std::function<void(TNetFTP*)> OnAfterClientLogin;
    std::function<void(TNetFTP*)> OnCustomFTPProxy;

    // Replies and what the login learned.
    TNetReplyFTP LastReply;
    TNetReplyFTP GreetingReply;
    TNetReplyFTP LoginReply;
    std::vector<std::string> ServerFeatures;
    std::vector<std::string> ServerLanguages;
    bool MachineListingActive = false;
    bool ExtendedPortsActive = false;
    std::string SystemDescription;
    TNetFTPTZInfo ServerTimeZone;

    // The command exchange. An empty list accepts every code. Throws ENetUnsafeCommand
    // (nothing written) for a line holding CR, LF or NUL, ENetNotConnected ("Not connected.")
    // without a connection, ENetReplyRFCError for a code outside the list.
    int SendCommand(const std::string& line, std::initializer_list<int> accepted);
    int SendCommand(const std::string& line, int accepted = -1);
    int ReceiveReply(std::initializer_list<int> accepted);
    int CheckReplyCode(int code, std::initializer_list<int> accepted);
    // Reads one whole reply into LastReply.
    void ReadReply();

    // Connect and login.
    void OpenSession(const std::string& host, int port);
    void LoginSession();
    // The server as the firewall commands name it: the host, and ":port" unless it is 21.
    std::string LoginHost() const;
    // What follows "PASS ": the one-time-password answer when the last reply holds a
    // challenge, otherwise the password.
    std::string PasswordForReply() const;

    // Features.
    bool HasFeature(std::string_view name) const;
    std::vector<std::string> FeatureFacts(std::string_view name) const;
    bool SiteZoneSupported() const;

    // Path and file commands.
    std::string GetRemoteDir();
    void ChangeRemoteDir(const std::string& folder);
    void ChangeRemoteDirUp();
    void MakeRemoteDir(const std::string& folder);
    void RemoveRemoteDir(const std::string& folder);
    void DeleteRemoteFile(const std::string& name);
    void RenameRemote(const std::string& oldName, const std::string& newName);
    // The size, or -1 when the server gives none. 64-bit, so files past 2 GiB keep theirs.
    int64_t GetRemoteSize(const std::string& name);
    TDateTime GetRemoteModTime(const std::string& name, bool asGMT);
    int SendNoop();
    int SendRawCommand(const std::string& line);
    // Closes the control connection; nothing is sent.
    void CloseSession();

private:
    void FirewallLogin();
    void HostLogin();
    void SendFeatureCommands();
    void SendSiteZone();

    TNetFtpTransferType CurrentType = TNetFtpTransferType::ftBinary;
};

} // namespace lumatrove
