#pragma once
// The FTP session: one control connection to one server, its properties and events, and the
// command exchange that every operation shares (one line written, one whole reply read, its
// code checked). One operation at a time: the session has no lock and no command queue.

#include "DateTime.h"
#include "ProxySettings.h"
#include "RemoteFacts.h"
#include "Reply.h"
#include "net/Certificate.h"
#include "net/Streams.h"
#include "net/TCPConnection.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumatrove {

class TNetSimpleServer;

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
// How a session encrypts: not at all (plain FTP), TLS from the first byte (implicit, port 990),
// AUTH TLS after the greeting and failing without it (require), or AUTH TLS when the server
// offers it and plain otherwise (explicit, "if available").
enum class TNetUseTLS { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

struct TNetFTPTZInfo {
    TDateTime GMTOffset = 0;
    bool GMTOffsetAvailable = false;
};

class TNetTLSContext;

// The TLS side of a client connection: the choice, the certificate check and what the
// handshake agreed on.
class TNetExplicitTLSClient : public TNetTCPClientCustom {
public:
    TNetExplicitTLSClient();
    ~TNetExplicitTLSClient() override;
    TNetUseTLS UseTLS = TNetUseTLS::utNoTLSSupport;
    // Called (on the session's thread) when the system's trust store and the host name do not
    // vouch for the server's certificate, before anything more is sent: true goes on with this
    // certificate for this connection, false closes the connection. Without a handler such a
    // certificate is refused.
    std::function<bool(const TNetCertificate&)> OnCertificate;

    // True while the control connection is encrypted.
    bool Encrypted() const;
    // True when the data connections are encrypted too (PROT P was accepted).
    bool DataEncrypted() const { return ProtectData; }
    // "TLSv1.3, TLS_AES_256_GCM_SHA384" of the control connection; empty when plain.
    std::string TLSDescription() const;
    // The certificate the control connection's server showed; empty fields when plain.
    const TNetCertificate& PeerCertificate() const { return Peer; }

protected:
    // Turns the control connection into TLS (the handshake, then the certificate check).
    void SecureControl();
    // Turns a data connection into TLS, resuming the control connection's session.
    void SecureData(TNetIOHandlerStack& io);
    // A new context for a new connection: sessions of an earlier server are not offered.
    void ResetTLS();

    std::unique_ptr<TNetTLSContext> TLS;
    TNetCertificate Peer;
    bool ProtectData = false;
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

    // A data connection that cannot be made within the session's connect time-out fails;
    // with no connect time-out set, this one applies instead.
    static constexpr int DefaultDataConnectTimeout = 30000;
    // A data connection on which nothing arrives for this long fails the transfer with
    // "Read Timeout"; one on which nothing can be sent for this long, with "Write Timeout".
    static constexpr int DefaultDataIdleTimeout = 120000;
    // After a transfer failed with its command sent, the server's replies to it are awaited
    // this long; a server that sends none by then is no longer in step, and the control
    // connection is closed.
    static constexpr int DefaultPendingReplyTimeout = 3000;
    // A name listing larger than this, or holding more names than this, fails and its data
    // connection is closed: a server that sends names for ever must not exhaust memory. A
    // name costs a string of its own (32 bytes and more) wherever the listing is kept, so
    // short names are bounded by their number long before their bytes reach the limit; a
    // million names still leaves room for the largest real folders.
    static constexpr size_t DefaultMaxListingBytes = 256 * 1024 * 1024;
    static constexpr size_t DefaultMaxListingNames = 1000000;
    // A data connection asks the socket for this much per receive and still hands the
    // stream pieces of at most RecvBufferSize: on loopback 64 KiB receives cut the CPU cost
    // of a download by about a third against 32 KiB ones (bench/README.md).
    static constexpr int DataReceiveSize = 65536;

    TNetFTP();
    ~TNetFTP() override;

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
    int TransferTimeout = 0; // the active data connection's read time-out; 0: DataIdleTimeout
    int DataPort = 0;        // local port of the active-mode listener; 0: any
    int DataPortMin = 0;     // a port range for the listener; 0 and 0: none
    int DataPortMax = 0;
    std::string ExternalIP; // announced by PORT instead of the listener's own address
    int DataIdleTimeout = DefaultDataIdleTimeout;
    int PendingReplyTimeout = DefaultPendingReplyTimeout;
    size_t MaxListingBytes = DefaultMaxListingBytes;
    size_t MaxListingNames = DefaultMaxListingNames;

    TNetFtpTransferType TransferType() const { return CurrentType; }
    // Sends TYPE A or TYPE I at once when connected and the type changes; with `announce`
    // false nothing is sent, and the type counts from the next transfer or login.
    void SetTransferType(TNetFtpTransferType type, bool announce = true);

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

    // What a login learns of a server that another connection to it may take instead of
    // asking again: the features, the system, the time zone and, once probed, whether it
    // restarts transfers.
    struct TServerFacts {
        std::vector<std::string> Features;
        std::string System;
        TNetFTPTZInfo TimeZone;
        std::optional<bool> Restarts;
    };
    TServerFacts LearnedFacts() const;
    // Set before OpenSession: the login takes these instead of asking FEAT, SYST and SITE ZONE
    // (CLNT is still sent where the features call for it), and the restart probe's answer is
    // taken as given when there is one.
    std::optional<TServerFacts> KnownFacts;

    // The command exchange. An empty list accepts every code. Throws ENetUnsafeCommand
    // (nothing written) for a line holding CR, LF or NUL, ENetNotConnected ("Not connected.")
    // without a connection, ENetReplyRFCError for a code outside the list.
    int SendCommand(const std::string& line, std::initializer_list<int> accepted);
    int SendCommand(const std::string& line, int accepted = -1);
    int ReceiveReply(std::initializer_list<int> accepted);
    int CheckReplyCode(int code, std::initializer_list<int> accepted);
    // Writes one command line without reading its reply. Every line the session writes on
    // the control connection goes through here: a line holding CR, LF or NUL is refused
    // with ENetUnsafeCommand before anything is written. A failed write closes the
    // connection, since the server may have received part of the line.
    void WriteCommand(const std::string& line);
    // Several lines in one send, for commands written ahead of their replies; nothing is
    // written when any of them is refused.
    void WriteCommands(std::span<const std::string> lines);
    // Throws ENetUnsafeCommand for a line holding CR, LF or NUL.
    static void RequireSafeCommand(std::string_view line);
    static bool IsSafeCommandLine(std::string_view line);
    // Reads one whole reply into LastReply. A reply that cannot be read whole (time-out,
    // over-long line or reply, lost connection) closes the connection first: whatever
    // arrives later could be taken for the answer to the next command.
    void ReadReply();

    // Connect and login.
    void OpenSession(const std::string& host, int port);
    void LoginSession();
    // The server as the firewall commands name it: the host, and ":port" unless it is 21;
    // an IPv6 address before a port is written in brackets.
    std::string LoginHost() const;
    // What follows "PASS ": the one-time-password answer when the last reply holds a
    // challenge, otherwise the password.
    std::string PasswordForReply() const;

    // Features.
    bool HasFeature(std::string_view name) const;
    std::vector<std::string> FeatureFacts(std::string_view name) const;
    bool SiteZoneSupported() const;

    // Transfers. Download and Upload open their local file themselves and close it again;
    // a download never writes through a symbolic link. Both throw the data connection's
    // failures; an aborted transfer (426, 450) returns normally after "Transfer aborted".
    void Download(const std::string& remoteName, const std::filesystem::path& localFile,
                  bool canOverwrite, bool resume);
    void Upload(const std::filesystem::path& localFile, std::string remoteName = {},
                bool append = false);
    // REST 1 and REST 0 the first time, for the life of this object.
    bool TestRestartSupport();
    // A names-only listing (NLST) of the current folder, line by line as the server sent it.
    void ListDirectory(std::vector<std::string>* destination, const std::string& mask = {},
                       bool details = false);
    std::vector<std::string> ListResult; // the last listing
    // The machine listing (MLSD) of `folder`, line by line, under the same limits as a name
    // listing; the transfer type stays as it is. ListResult is left alone.
    std::vector<std::string> ListMachineDirectory(const std::string& folder);
    // The long listing (LIST) of the current folder, line by line, under the same limits;
    // the transfer type stays as it is. ListResult is left alone.
    std::vector<std::string> ListLongDirectory();

    // Stops whatever the session is doing from another thread: the control connection, the
    // data connection of a transfer and an active-mode wait for the server's data connection
    // are shut down, so the operation in progress fails at once instead of running to its
    // end. An Abort that comes before the control or data connection is made ends its
    // operation as soon as the connection is there. Safe to call from any thread.
    void Abort();
    // Forgets an Abort that ended an earlier operation, before a new one starts.
    void ClearAbort();

    // In passive mode, once a download's data has all come and its connection is closed, asks
    // for the next data connection's port before the transfer's final reply, so the next
    // transfer does not wait a round trip for it: servers that send the final reply only
    // after the client closed the data connection answer both at once. The port waits for
    // the next transfer; any other command first gives it up (DropPassiveAhead). Not with
    // servers that want PRET, which names the command before the port.
    bool PassiveAhead = false;
    // Gives up a port asked for ahead that no transfer has taken: its answer is read and the
    // port closed with ABOR. A server may time out a port nobody connects to with a reply of
    // its own, which a later command would take for its answer; whoever is about to wait
    // (for an entry, for the user) calls this first. Nothing happens when no port is open.
    void DropPassiveAhead();

    // True when the server aborted the last transfer (426 or 450), which otherwise returns
    // normally after the "Transfer aborted" status.
    bool LastTransferAborted() const { return Aborted; }

    // The data connection of the transfer in progress, or null.
    TNetTCPConnection* DataChannel() const { return Data; }
    void ReceiveOverData(const std::string& command, TNetStream& destination, bool restart);
    void SendOverData(const std::string& command, TNetStream& source, bool fromStart);
    // "(h1,h2,h3,h4,p1,p2)" of a 227 reply: the host as written and the port.
    static std::pair<std::string, int> ParsePassiveReply(const std::string& text);
    // The port of a 229 reply's "(|||port|)"; any other delimiter than "|" is taken the same
    // way. Throws EConvertError for text that holds no such port.
    static int ParseExtendedPassiveReply(const std::string& text);
    // "PORT h1,h2,h3,h4,p1,p2" for an address and port.
    static std::string PortCommand(const std::string& address, int port);
    // "EPRT |2|address|port|" for an IPv6 address and port.
    static std::string ExtendedPortCommand(const std::string& address, int port);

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
    // SIZE and MDTM of each name in turn: the same lines, replies and failures as calling
    // GetRemoteSize and GetRemoteModTime name by name. `pipelined` writes many of those lines
    // before reading their replies, for servers far away. `onEach` gets each name's facts as
    // soon as both replies are in, so a failure part way has reported the names before it.
    std::vector<TNetRemoteFacts>
    GetRemoteSizesAndTimes(const std::vector<std::string>& names, bool asGMT, bool pipelined,
                           const std::function<void(size_t, const TNetRemoteFacts&)>& onEach = {});
    int SendNoop();
    int SendRawCommand(const std::string& line);
    // Closes the control connection; nothing is sent.
    void CloseSession();

private:
    // AUTH TLS and the handshake; a refusal ends the connection under "require" and is
    // logged under "if available".
    void StartExplicitTLS();
    // PBSZ 0 and PROT P after login.
    void ProtectDataConnections();
    void FirewallLogin();
    void HostLogin();
    void SendFeatureCommands();
    void SendSiteZone();
    int PassivePort(const std::string& command);
    void ConnectPassive(TNetTCPClient& client, TNetIOHandlerStack& io, int port);
    void AnnouncePort(TNetSimpleServer& listener);
    void AcceptActive(TNetSimpleServer& listener);
    void ReadFinalReply();
    void WriteTransferCommand(const std::string& command);
    int ReceivePreliminaryReply(std::initializer_list<int> accepted);
    void SettleFailedTransfer() noexcept;
    void DropControlConnection() noexcept;
    // Shuts the control connection just made when an Abort came while it was being made.
    void InterruptIfAborted();
    int DataConnectTimeout() const;
    // True when the control connection runs over IPv6: its data connections then use EPSV
    // and EPRT, which can name such an address.
    bool ControlOverIPv6() const;
    template <class Body> void WithDataConnection(Body body);
    void Carry(TNetIOHandlerStack& io, const std::function<void(TNetIOHandlerStack&)>& move);
    void OverData(const std::string& command, bool commandFirst, const std::function<void()>& begin,
                  std::initializer_list<int> accepted,
                  const std::function<void(TNetIOHandlerStack&)>& move, bool askAhead = false);
    // The passive request asked ahead (PassiveAhead): written, and read when its turn comes.
    void AskPassiveAhead();
    // Which of the two replies owed after a download with a port asked ahead is which.
    void SortOutPassiveAhead();
    // LastReply as the answer to the port asked ahead: kept when it gives one.
    void KeepPassiveAhead();
    static bool IsTransferEnd(int code);
    // Takes the answer to a passive request asked ahead, reading it if it is still owed; true
    // when LastReply then holds a port to connect to. The port is the caller's from then on.
    bool TakePassiveAhead();

public:
    // The data socket another thread may shut down (Abort); none when `io` is absent.
    void RegisterDataSocketOf(TNetIOHandlerSocket* io = nullptr);
    void RegisterDataSocketOf(TNetIOHandlerSocket& io) { RegisterDataSocketOf(&io); }
    // The active-mode listener another thread may interrupt (Abort); none when absent.
    void RegisterListener(TNetSimpleServer* listener = nullptr);

private:
    // The replies the server still owes for the transfer command in progress.
    enum class TOwedReplies { None, PreliminaryAndFinal, Final };

    TNetTCPConnection* Data = nullptr;
    TOwedReplies Owed = TOwedReplies::None;
    // A passive request asked ahead: none, written and its answer not read, or answered (the
    // answer kept in AheadReply).
    enum class TAhead { None, Asked, Answered };
    TAhead Ahead = TAhead::None;
    TNetReplyFTP AheadReply;
    bool Aborted = false;
    std::mutex AbortLock;
    int DataSocket = -1;                  // under AbortLock
    TNetSimpleServer* Listener = nullptr; // under AbortLock
    bool AbortRequested = false;          // under AbortLock
    bool RestartProbed = false;
    bool RestartSupported = false;

    TNetFtpTransferType CurrentType = TNetFtpTransferType::ftBinary;
};

} // namespace lumatrove
