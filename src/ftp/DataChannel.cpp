// Data connections: passive (PASV, we connect) and active (PORT, the server connects), the
// command order around them, and the final reply.

#include "Errors.h"
#include "Session.h"
#include "net/SimpleServer.h"
#include "net/Stack.h"

#include <sys/socket.h>
#include <utility>

namespace lumatrove {

namespace {

// One field of a 227 reply: a byte, 0 to 255.
int ByteField(std::string_view field) {
    long long value = 0;
    if (!ParseDecimal(field, value, 0, 255))
        throw EConvertError("'" + std::string(field) + "' is not a valid integer value");
    return static_cast<int>(value);
}

// Gives a data connection the control connection's chunk sizes, the idle limit and the
// session's work handlers, so its progress reaches the application.
void Equip(TNetTCPConnection& data, TNetIOHandler& io, const TNetFTP& session,
           const TNetIOHandler& control, int idleTimeout) {
    io.SendBufferSize = control.SendBufferSize;
    io.RecvBufferSize = control.RecvBufferSize;
    io.ReceiveSize = TNetFTP::DataReceiveSize;
    io.ReadTimeout = idleTimeout;
    io.WriteTimeout = idleTimeout;
    data.OnWorkBegin = session.OnWorkBegin;
    data.OnWork = session.OnWork;
    data.OnWorkEnd = session.OnWorkEnd;
}

} // namespace

std::pair<std::string, int> TNetFTP::ParsePassiveReply(const std::string& line) {
    // 227 Entering Passive Mode (h1,h2,h3,h4,p1,p2).
    std::string text = TrimBlanks(line);
    auto open = text.find('(');
    auto close = text.find(')');
    if (open != std::string::npos && close != std::string::npos && close > open)
        text = text.substr(open + 1, close - open - 1);
    else if (auto space = text.rfind(' '); space != std::string::npos)
        text = text.substr(space + 1);
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    fields.resize(std::max<size_t>(fields.size(), 6));
    fields[5] = TrimBlanks(fields[5]);
    // The host fields are kept as written: the data connection never goes there.
    const std::string host = fields[0] + "." + fields[1] + "." + fields[2] + "." + fields[3];
    const int port = ByteField(fields[4]) * 256 + ByteField(fields[5]);
    if (port == 0)
        throw EConvertError("'" + fields[4] + "," + fields[5] + "' is not a valid port number");
    return {host, port};
}

std::string TNetFTP::PortCommand(const std::string& address, int port) {
    std::string line = "PORT " + address;
    for (auto& c : line)
        if (c == '.')
            c = ',';
    return line + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

int TNetFTP::ParseExtendedPassiveReply(const std::string& line) {
    // 229 Entering Extended Passive Mode (|||6446|): three delimiters, the port, a fourth.
    const auto open = line.find('(');
    const auto close = line.find(')', open == std::string::npos ? 0 : open);
    const std::string_view inside = open == std::string::npos || close == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(line).substr(open + 1, close - open - 1);
    long long port = 0;
    if (inside.size() < 5 || inside[0] != inside[1] || inside[0] != inside[2] ||
        inside.back() != inside[0] ||
        !ParseDecimal(inside.substr(3, inside.size() - 4), port, 1, 65535))
        throw EConvertError("'" + std::string(inside) + "' is not a valid extended passive port");
    return static_cast<int>(port);
}

std::string TNetFTP::ExtendedPortCommand(const std::string& address, int port) {
    return "EPRT |2|" + TNetStack::ShortIPv6Text(address) + "|" + std::to_string(port) + "|";
}

bool TNetFTP::ControlOverIPv6() const {
    return Socket && Socket->Binding() && Socket->Binding()->IPVersion() == TNetIPVersion::Net_IPv6;
}

int TNetFTP::DataConnectTimeout() const {
    return ConnectTimeout > 0 ? ConnectTimeout : DefaultDataConnectTimeout;
}

namespace {
const char* PassiveCommand(bool extended) {
    return extended ? "EPSV" : "PASV";
}
int PassiveAnswer(bool extended) {
    return extended ? 229 : 227;
}
} // namespace

void TNetFTP::AskPassiveAhead() {
    WriteCommand(PassiveCommand(ControlOverIPv6()));
    Ahead = TAhead::Asked;
}

bool TNetFTP::TakePassiveAhead() {
    const TAhead ahead = std::exchange(Ahead, TAhead::None);
    if (ahead == TAhead::None)
        return false;
    if (ahead == TAhead::Asked)
        ReadReply();
    else
        LastReply.CopyReply(AheadReply);
    return LastReply.CodeValue() == PassiveAnswer(ControlOverIPv6());
}

void TNetFTP::DropPassiveAhead() {
    // 225 No transfer to abort / ABOR command successful; data channel closed. One reply:
    // no transfer is in progress.
    if (TakePassiveAhead())
        SendCommand("ABOR");
}

int TNetFTP::PassivePort(const std::string& command) {
    const bool extended = ControlOverIPv6(); // PASV can only name an IPv4 address
    // A port asked ahead serves when the server gave one; a refusal costs only the asking.
    if (!TakePassiveAhead()) {
        if (HasFeature("PRET"))
            SendCommand("PRET " + command);
        SendCommand(PassiveCommand(extended), PassiveAnswer(extended));
    }
    // The data connection goes where the control connection goes: a server must not be able
    // to send us to another host of the user's network. The announced host is only parsed.
    const std::string reply = LastReply.Text.empty() ? std::string() : LastReply.Text.front();
    return extended ? ParseExtendedPassiveReply(reply) : ParsePassiveReply(reply).second;
}

void TNetFTP::ReadFinalReply() {
    // 226 Closing data connection. 426/450: aborted, and one more reply follows.
    Owed = TOwedReplies::None; // read here whatever happens: a refusal is still in step
    ReadReply();
    if (Ahead == TAhead::Asked)
        SortOutPassiveAhead();
    const int code = CheckReplyCode(LastReply.CodeValue(), {225, 226, 250, 426, 450});
    if (code == 426 || code == 450) {
        Aborted = true;
        ReadReply();
        // Some servers end a transfer with the 426 alone: with a port asked ahead, the reply
        // that follows may be the port's.
        const bool portsReply = Ahead == TAhead::Asked && !IsTransferEnd(LastReply.CodeValue());
        if (portsReply)
            KeepPassiveAhead();
        else
            CheckReplyCode(LastReply.CodeValue(), {226, 225});
        ReportStatus(TNetStatus::ftpAborted, "Transfer aborted");
    }
}

bool TNetFTP::IsTransferEnd(int code) {
    return code == 225 || code == 226 || code == 250;
}

void TNetFTP::KeepPassiveAhead() {
    if (LastReply.CodeValue() == PassiveAnswer(ControlOverIPv6())) {
        AheadReply.CopyReply(LastReply);
        Ahead = TAhead::Answered;
    } else {
        Ahead = TAhead::None; // refused: no port is open
    }
}

// With a port asked ahead two replies are owed, the transfer's and the port's, in whatever
// order the server sends them; LastReply holds the first. Leaves the transfer's in LastReply
// and the port's kept, or still owed when the transfer's came first.
void TNetFTP::SortOutPassiveAhead() {
    const int code = LastReply.CodeValue();
    if (code == PassiveAnswer(ControlOverIPv6())) {
        KeepPassiveAhead();
        ReadReply();
        return;
    }
    if (IsTransferEnd(code) || code == 426 || code == 450)
        return;
    // Another reply first: the transfer's failure, or the port's refusal. The second tells
    // which; a transfer that failed is reported by its own reply.
    TNetReplyFTP first;
    first.CopyReply(LastReply);
    ReadReply();
    if (IsTransferEnd(LastReply.CodeValue())) {
        Ahead = TAhead::None; // the first was the port's refusal
        return;
    }
    KeepPassiveAhead();
    LastReply.CopyReply(first);
}

void TNetFTP::WriteTransferCommand(const std::string& command) {
    WriteCommand(command);
    Owed = TOwedReplies::PreliminaryAndFinal;
}

int TNetFTP::ReceivePreliminaryReply(std::initializer_list<int> accepted) {
    ReadReply();
    // 150 Opening data connection: the final reply comes after the data. Any other code
    // (550 No such file) is the server's last word on the command.
    const int code = LastReply.CodeValue();
    Owed = code >= 100 && code < 200 ? TOwedReplies::Final : TOwedReplies::None;
    return CheckReplyCode(code, accepted);
}

void TNetFTP::SettleFailedTransfer() noexcept {
    const TOwedReplies owed = std::exchange(Owed, TOwedReplies::None);
    if (owed == TOwedReplies::None || !Handler || !Handler->IsOpened())
        return;
    // The server answers the transfer command in its own time, or never: read what it owes
    // within a short bound; a reply that does not come closes the connection (in ReadReply),
    // so no later command can take it for its own.
    const int previous = Handler->ReadTimeout;
    Handler->ReadTimeout = PendingReplyTimeout;
    try {
        ReadReply();
        const int code = LastReply.CodeValue();
        // The session never sends ABOR, so a failed transfer gets one final reply (426 Connection
        // closed), not the pair that answers an ABOR.
        if (owed == TOwedReplies::PreliminaryAndFinal && code >= 100 && code < 200)
            ReadReply();
    } catch (...) {
        // The connection is closed; the transfer's own failure is the one to report.
    }
    Handler->ReadTimeout = previous;
}

void TNetFTP::RegisterDataSocketOf(TNetIOHandlerSocket* io) {
    std::lock_guard hold(AbortLock);
    DataSocket = io && io->Binding() ? io->Binding()->NativeHandle() : -1;
    if (DataSocket >= 0 && AbortRequested)
        ::shutdown(DataSocket, SHUT_RDWR);
}

void TNetFTP::RegisterListener(TNetSimpleServer* listener) {
    std::lock_guard hold(AbortLock);
    Listener = listener;
    if (Listener && AbortRequested)
        Listener->Interrupt();
}

void TNetFTP::Abort() {
    std::lock_guard hold(AbortLock);
    AbortRequested = true;
    if (DataSocket >= 0)
        ::shutdown(DataSocket, SHUT_RDWR);
    if (Listener)
        Listener->Interrupt();
    if (Socket && Socket->Binding())
        Socket->Binding()->Interrupt();
}

void TNetFTP::InterruptIfAborted() {
    std::lock_guard hold(AbortLock);
    if (AbortRequested && Socket && Socket->Binding())
        Socket->Binding()->Interrupt();
}

void TNetFTP::ClearAbort() {
    std::lock_guard hold(AbortLock);
    AbortRequested = false;
}

namespace {
// Makes a data connection's socket known to Abort for as long as it is open.
class TDataSocketRegistration {
public:
    TDataSocketRegistration(TNetFTP& session, TNetIOHandlerSocket& io) : Session(session) {
        Session.RegisterDataSocketOf(io);
    }
    ~TDataSocketRegistration() { Session.RegisterDataSocketOf(); }
    TDataSocketRegistration(const TDataSocketRegistration&) = delete;
    TDataSocketRegistration& operator=(const TDataSocketRegistration&) = delete;

private:
    TNetFTP& Session;
};

// Makes an active-mode listener known to Abort from before it listens until it is gone.
class TListenerRegistration {
public:
    TListenerRegistration(TNetFTP& session, TNetSimpleServer& listener) : Session(session) {
        Session.RegisterListener(&listener);
    }
    ~TListenerRegistration() { Session.RegisterListener(); }
    TListenerRegistration(const TListenerRegistration&) = delete;
    TListenerRegistration& operator=(const TListenerRegistration&) = delete;

private:
    TNetFTP& Session;
};
} // namespace

template <class Body> void TNetFTP::WithDataConnection(Body body) {
    RequireIOHandler();
    Aborted = false;
    ReportStatus(TNetStatus::ftpTransfer, "Starting FTP transfer");
    Owed = TOwedReplies::None;
    try {
        body();
    } catch (...) {
        Data = nullptr;
        SettleFailedTransfer();
        throw; // the failure alone ends a failed transfer: it is not complete
    }
    Data = nullptr;
    ReadFinalReply();
    if (!Aborted)
        ReportStatus(TNetStatus::ftpReady, "Transfer complete");
}

void TNetFTP::ConnectPassive(TNetTCPClient& client, TNetIOHandlerStack& io, int port) {
    client.SetIOHandler(&io);
    Equip(client, io, *this, *Handler, DataIdleTimeout);
    client.Host = Socket->Binding()->PeerIP;
    client.IPVersion = Socket->Binding()->IPVersion();
    client.Port = port;
    client.ConnectTimeout = DataConnectTimeout();
    client.ReadTimeout = client.WriteTimeout = DataIdleTimeout;
    // The socket is known to Abort before the connect starts: a server that never accepts
    // must not hold the session for the connect time-out.
    client.OnAfterBind = [this](TNetIOHandlerSocket* socket) { RegisterDataSocketOf(socket); };
    Data = &client;
    client.Connect();
}

void TNetFTP::AnnouncePort(TNetSimpleServer& listener) {
    Equip(listener, listener.Stack(), *this, *Handler,
          TransferTimeout > 0 ? TransferTimeout : DataIdleTimeout);
    listener.BoundIP = Socket->Binding()->IP;
    listener.BoundVersion = Socket->Binding()->IPVersion();
    listener.BoundPort = DataPort;
    listener.BoundPortMin = DataPortMin;
    listener.BoundPortMax = DataPortMax;
    Data = &listener;
    listener.BeginListen();
    const auto& bound = listener.ListenBinding();
    // 200 PORT command successful. An IPv6 listener is announced by EPRT, with its own
    // address: the external address, if any, is an IPv4 one.
    if (listener.BoundVersion == TNetIPVersion::Net_IPv6)
        SendCommand(ExtendedPortCommand(bound.IP, bound.Port), 200);
    else
        SendCommand(PortCommand(ExternalIP.empty() ? bound.IP : ExternalIP, bound.Port), 200);
}

void TNetFTP::AcceptActive(TNetSimpleServer& listener) {
    listener.Listen(DataConnectTimeout(), Socket->Binding()->PeerIP);
}

// The bytes of a data connection that is made: encrypted first when the data is protected
// (the handshake only once the server has answered the command, since servers that refuse it
// never start one), and with the end of what we sent marked.
void TNetFTP::Carry(TNetIOHandlerStack& io, const std::function<void(TNetIOHandlerStack&)>& move) {
    if (ProtectData)
        SecureData(io);
    move(io);
    io.FinishSending();
}

// The one sequence of every data connection, passive or active, receiving or sending: the
// connection is made (PASV and a connect, or PORT and later an accept), `begin` writes the
// transfer command (after REST, when restarting), the preliminary reply is read against
// `accepted`, and `move` carries the bytes. Sending writes its command before the passive
// connect, as servers expect of STOR. The connection objects live until the end of the scope;
// destroying them closes the connection, also when the transfer failed.
void TNetFTP::OverData(const std::string& command, bool commandFirst,
                       const std::function<void()>& begin, std::initializer_list<int> accepted,
                       const std::function<void(TNetIOHandlerStack&)>& move, bool askAhead) {
    WithDataConnection([&] {
        if (Passive) {
            askAhead = askAhead && !HasFeature("PRET");
            {
                const int port = PassivePort(command);
                if (commandFirst)
                    begin();
                // The handler outlives the client that uses it and the registration that
                // names its socket.
                const auto io = MakeConnectionHandler();
                TNetTCPClient client;
                TDataSocketRegistration registered(*this, *io);
                ConnectPassive(client, *io, port);
                if (!commandFirst)
                    begin();
                ReceivePreliminaryReply(accepted);
                Carry(*io, move);
            }
            // The data connection is closed first: the server may wait for that before its
            // final reply.
            if (askAhead)
                AskPassiveAhead();
        } else {
            TNetSimpleServer listener;
            TListenerRegistration watched(*this, listener);
            AnnouncePort(listener);
            begin();
            ReceivePreliminaryReply(accepted);
            AcceptActive(listener);
            TDataSocketRegistration registered(*this, listener.Stack());
            Carry(listener.Stack(), move);
        }
    });
}

void TNetFTP::ReceiveOverData(const std::string& command, TNetStream& destination, bool restart) {
    RequireSafeCommand(command); // before anything goes out for it
    // 350 Restarting at n.
    const std::string rest = "REST " + std::to_string(destination.Position());
    OverData(
        command, false,
        [&] {
            if (restart)
                SendCommand(rest, 350);
            WriteTransferCommand(command);
        },
        {125, 150, 154}, [&](TNetIOHandlerStack& io) { io.ReadStream(destination, -1, true); },
        PassiveAhead);
}

void TNetFTP::SendOverData(const std::string& command, TNetStream& source, bool fromStart) {
    RequireSafeCommand(command); // before anything goes out for it
    const int64_t size = fromStart ? 0 : -1;
    const bool passive = Passive;
    OverData(
        command, true, [&] { WriteTransferCommand(command); },
        passive ? std::initializer_list<int>{110, 125, 150} : std::initializer_list<int>{125, 150},
        [&](TNetIOHandlerStack& io) {
            try {
                io.WriteStream(source, size);
            } catch (const ENetNotASocket&) {
                // A passive connection's handle closed under the send: the final reply tells
                // the outcome.
                if (!passive)
                    throw;
            }
        });
}

} // namespace lumatrove
