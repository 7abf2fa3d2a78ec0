#pragma once
// The reading and writing side of a connection: an input buffer filled from the socket,
// lines, byte runs and streams read out of it, and lines, bytes and streams written.
// One caller at a time; events fire on the caller's thread.

#include "Buffer.h"
#include "Component.h"

#include <memory>
#include <string>
#include <vector>

namespace lumatrove {

class TNetStream;
class TNetFileStream;

enum class TNetMaxLineAction { maException, maSplit };

class TNetIOHandler : public TNetComponent {
public:
    static constexpr int DefaultBufferSize = 32768;
    static constexpr int DefaultMaxLineLength = 16384;

    std::string Host;
    int Port = 0;
    int ConnectTimeout = 0; // milliseconds; 0 = no limit but the system's
    int ReadTimeout = 0;    // milliseconds one wait for data may last; 0 = for ever
    int WriteTimeout = 0;   // milliseconds one wait for room to send may last; 0 = for ever
    int RecvBufferSize = DefaultBufferSize; // the largest piece handed to a reader
    int ReceiveSize = 0;                    // bytes asked of one socket receive; 0: RecvBufferSize
    int SendBufferSize = DefaultBufferSize;
    int MaxLineLength = DefaultMaxLineLength;
    TNetMaxLineAction MaxLineAction = TNetMaxLineAction::maException;

    // Starts a fresh input buffer (unread bytes of an earlier connection are dropped).
    virtual void Open();
    virtual void Close() { Opened = false; }
    // True while the transport is open and the peer has not closed it; unread bytes from a
    // peer that has gone do not count.
    bool IsConnected();
    bool IsOpened() const { return Opened; }

    // When the peer has closed: reports the whole lines it left unread, each as a status text,
    // closes the transport and reports "Disconnected." once; then, with `raiseError`, throws
    // ENetConnClosedGracefully unless unread bytes remain and `ignoreBuffer` is false.
    void CheckPeerClosed(bool raiseError, bool ignoreBuffer);
    // Receives what the transport has into the input buffer, waiting at most `timeout` ms
    // (-1: ReadTimeout). Returns the count received, or -1 when the wait expired without
    // `raiseOnTimeout` (with it, throws ENetReadTimeout).
    int FillInputBuffer(bool raiseIfDisconnected, int timeout, bool raiseOnTimeout);
    // Sends all bytes; throws ENetNotConnected without a transport.
    void SendBytes(std::string_view bytes);

    // One line up to `terminator` (empty: LF), without it and without a CR before an LF.
    // `timeout` -1 waits ReadTimeout per piece and throws on expiry; 0 or more gives up
    // after that long overall and returns "" with ReadLnTimedOut set. Lines longer than
    // `maxLength` (-1: MaxLineLength) throw or are split, by MaxLineAction.
    std::string ReadLn(std::string_view terminator = {}, int timeout = -1, int maxLength = -1);
    // The next line that is not blank, trimmed of bytes up to blank at both ends.
    std::string ReadNonBlankLn(int attemptLimit = 2147483647);
    // `count` > 0: exactly that many bytes; -1: whatever one wait brings.
    void ReadBytes(std::vector<char>& target, int64_t count, bool append);
    // Reads `byteCount` bytes, or with `untilClosed` everything until the peer closes
    // (then ending normally). Reports read work around the whole read.
    void ReadStream(TNetStream& stream, int64_t byteCount = -1, bool untilClosed = false);

    void WriteLn(std::string_view text);
    void Write(std::string_view text);
    // `size` 0: the whole stream from its start; negative: the rest from the position.
    // Throws ENetNoDataToRead when the stream ends early. Reports write work.
    void WriteStream(TNetStream& stream, int64_t size = 0);

    TNetBuffer* InputBuffer() { return Input.get(); }
    // Drops every unread byte, for a connection that can no longer be read in step.
    void DiscardInput() {
        if (Input)
            Input->Remove(Input->Size());
    }
    bool ReadLnSplit() const { return LastLineSplit; }
    bool ReadLnTimedOut() const { return LastLineTimedOut; }

protected:
    // The transport's seam: the one place where bytes cross. Each kind of handler (a plain
    // socket, an in-memory peer) supplies these; the closed-peer and time-out bookkeeping
    // above is shared by all of them.
    // True while the transport can carry bytes.
    virtual bool TransportOpen() const = 0;
    // One receive of at most `length` bytes, waiting at most `timeoutMs` (0: not at all, -2:
    // without limit) for the first; false when nothing came in time. `received` 0 means the
    // peer closed. A broken transport throws its ENetSocketError.
    virtual bool ReceiveSome(char* into, size_t length, int timeoutMs, size_t& received) = 0;
    // One send, waiting at most `timeoutMs` (0 or -2: without limit) for room; false when
    // nothing could be sent in time.
    virtual bool SendSome(const char* from, size_t length, int timeoutMs, size_t& sent) = 0;

    size_t Buffered() const { return Input ? Input->Size() : 0; }
    // Reads on into `file` straight from the connection, past the input buffer, while
    // `remaining` lasts or, with `untilClosed`, until the peer closes; reports each piece of at
    // most RecvBufferSize bytes as read work. False when this handler cannot, before reading
    // anything; the caller then reads through the input buffer.
    virtual bool ReceiveIntoFile(TNetFileStream& file, int64_t& remaining, bool untilClosed) {
        (void)file, (void)remaining, (void)untilClosed;
        return false;
    }

    std::unique_ptr<TNetBuffer> Input; // none before the first Open
    bool ClosedGracefully = false;
    bool Opened = false;
    bool LastLineSplit = false;
    bool LastLineTimedOut = false;

private:
    void ReportUnreadLines();
    void ReadIntoStream(TNetStream& stream, int64_t remaining, bool untilClosed);
};

} // namespace lumatrove
