#include "IOHandler.h"

#include "Errors.h"
#include "Streams.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace lumatrove {

void TNetIOHandler::Open() {
    Opened = false;
    ClosedGracefully = false;
    Input = std::make_unique<TNetBuffer>();
    Input->OnBytesRemoved = [this](size_t count) {
        WorkProgress(TWorkMode::wmRead, static_cast<int64_t>(count));
    };
    Opened = true;
}

bool TNetIOHandler::IsConnected() {
    try {
        FillInputBuffer(false, 0, false);
    } catch (const ENetSocketError&) {
        // A reset or otherwise broken transport: nothing can be sent on it any more.
        if (TransportOpen()) {
            Close();
            ReportStatus(TNetStatus::hsDisconnected);
        }
        return false;
    }
    // Unread bytes from a peer that has gone do not make a connection: nothing can be sent,
    // and a new connection must be possible at once.
    return TransportOpen() && Opened && !ClosedGracefully;
}

// A server that gives up on an idle client often says why ("421 Timeout.") just before it
// closes, and nothing will read that reply. A reader of lines takes every whole line held
// before it waits for more, so whole lines still unread when the peer's close is seen are ones
// nobody asked for: they are told with the close. A part line is left to its reader.
void TNetIOHandler::ReportUnreadLines() {
    if (!Input)
        return;
    std::string_view unread = Input->View();
    for (size_t end; (end = unread.find('\n')) != std::string_view::npos;) {
        std::string_view line = unread.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ReportStatus(TNetStatus::hsStatusText, line);
        unread.remove_prefix(end + 1);
    }
}

void TNetIOHandler::CheckPeerClosed(bool raiseError, bool ignoreBuffer) {
    bool gone = false;
    if (ClosedGracefully) {
        if (TransportOpen()) {
            ReportUnreadLines();
            Close();
            ReportStatus(TNetStatus::hsDisconnected);
        }
        gone = true;
    } else {
        gone = !TransportOpen();
    }
    if (gone && Input && (Input->Empty() || ignoreBuffer) && raiseError)
        throw ENetConnClosedGracefully();
}

int TNetIOHandler::FillInputBuffer(bool raiseIfDisconnected, int timeout, bool raiseOnTimeout) {
    if (timeout == -1)
        timeout = ReadTimeout > 0 ? ReadTimeout : -2;
    CheckPeerClosed(raiseIfDisconnected, false);
    if (!TransportOpen()) {
        if (raiseIfDisconnected)
            throw ENetException("Not Connected");
        return 0;
    }
    size_t received = 0;
    const auto ask = static_cast<size_t>(std::max(RecvBufferSize, ReceiveSize));
    do {
        char* room = Input->Reserve(ask);
        if (!ReceiveSome(room, ask, timeout, received)) {
            if (raiseOnTimeout)
                throw ENetReadTimeout();
            return -1;
        }
        if (!TransportOpen())
            throw ENetClosedSocket();
        Input->Commit(received);
        if (received == 0)
            ClosedGracefully = true;
        CheckPeerClosed(raiseIfDisconnected, false);
    } while (received == 0 && TransportOpen());
    return static_cast<int>(received);
}

void TNetIOHandler::SendBytes(std::string_view bytes) {
    CheckPeerClosed(true, true);
    if (!TransportOpen())
        throw ENetNotConnected();
    size_t sent = 0;
    while (sent < bytes.size()) {
        size_t n = 0;
        if (!SendSome(bytes.data() + sent, bytes.size() - sent, WriteTimeout, n))
            throw ENetWriteTimeout();
        if (n == 0)
            ClosedGracefully = true;
        CheckPeerClosed(true, false);
        WorkProgress(TWorkMode::wmWrite, static_cast<int64_t>(n));
        sent += n;
    }
}

std::string TNetIOHandler::ReadLn(std::string_view terminator, int timeout, int maxLength) {
    if (maxLength < 0)
        maxLength = MaxLineLength;
    if (terminator.empty())
        terminator = "\n";
    LastLineSplit = false;
    LastLineTimedOut = false;
    const auto started = std::chrono::steady_clock::now();

    int64_t found = -1;
    size_t searched = 0;
    for (;;) {
        size_t held = Buffered();
        if (held > 0) {
            // Only the bytes that arrived since the last look are searched, but a terminator
            // may straddle the old end.
            size_t from = searched >= terminator.size() ? searched - terminator.size() + 1 : 0;
            found = held > searched ? Input->IndexOf(terminator, from) : -1;
            searched = held;
        }
        const auto limit = static_cast<size_t>(maxLength);
        if (maxLength > 0 && ((found >= 0 && static_cast<size_t>(found) > limit) ||
                              (found < 0 && searched > limit))) {
            if (MaxLineAction == TNetMaxLineAction::maException)
                throw ENetReadLnMaxLineLengthExceeded();
            LastLineSplit = true;
            return Input->ExtractString(limit);
        }
        if (found < 0) {
            CheckPeerClosed(true, true);
            int got = FillInputBuffer(true, timeout, timeout == -1);
            if (timeout >= 0) {
                auto elapsed = std::chrono::steady_clock::now() - started;
                if (got == -1 || elapsed >= std::chrono::milliseconds(timeout)) {
                    LastLineTimedOut = true;
                    return {};
                }
            }
            continue;
        }
        std::string line = Input->ExtractString(static_cast<size_t>(found) + terminator.size());
        line.resize(static_cast<size_t>(found));
        if (terminator == "\n" && !line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
}

std::string TNetIOHandler::ReadNonBlankLn(int attemptLimit) {
    std::string result;
    for (int i = 0; i < attemptLimit && result.empty(); ++i) {
        std::string line = ReadLn();
        size_t first = 0;
        size_t last = line.size();
        while (first < last && static_cast<unsigned char>(line[first]) <= 32)
            ++first;
        while (last > first && static_cast<unsigned char>(line[last - 1]) <= 32)
            --last;
        result = line.substr(first, last - first);
    }
    return result;
}

void TNetIOHandler::ReadBytes(std::vector<char>& target, int64_t count, bool append) {
    if (!append)
        target.clear();
    if (count > 0) {
        while (Buffered() < static_cast<uint64_t>(count)) {
            FillInputBuffer(false, -1, true);
            CheckPeerClosed(true, true);
        }
        Input->ExtractAppend(target, static_cast<size_t>(count));
    } else if (count == -1) {
        FillInputBuffer(false, ReadTimeout, false);
        CheckPeerClosed(true, true);
        if (Input)
            Input->ExtractAppend(target, Input->Size());
    }
}

void TNetIOHandler::ReadStream(TNetStream& stream, int64_t byteCount, bool untilClosed) {
    if (byteCount >= 0) {
        auto position = stream.Position();
        stream.SetSize(position + byteCount);
        stream.Seek(position);
    }
    int64_t remaining = untilClosed ? std::numeric_limits<int64_t>::max() : byteCount;
    WorkBegin(TWorkMode::wmRead, untilClosed ? 0 : byteCount);
    // Always at the end: close the bracket and cut off what a pre-sized stream did not fill.
    auto finish = [&](bool completed) {
        WorkEnd(TWorkMode::wmRead, completed);
        if (stream.Size() > stream.Position())
            stream.SetSize(stream.Position());
    };
    try {
        ReadIntoStream(stream, remaining, untilClosed);
    } catch (...) {
        try {
            finish(false);
        } catch (...) {
            // The read's own failure is the one worth reporting.
        }
        throw;
    }
    finish(true);
}

void TNetIOHandler::ReadIntoStream(TNetStream& stream, int64_t remaining, bool untilClosed) {
    if (!Input)
        return; // never opened: nothing to read
    // Pieces of at most RecvBufferSize go from the input buffer straight into the stream. The
    // wait for the next piece is also how a close is noticed: no separate poll per piece.
    // A file can take the bytes without their passing through the input buffer at all.
    auto* file = dynamic_cast<TNetFileStream*>(&stream);
    while (remaining > 0) {
        if (Buffered() == 0) {
            if (file && ReceiveIntoFile(*file, remaining, untilClosed))
                return;
            file = nullptr;
            try {
                FillInputBuffer(false, -1, true);
                CheckPeerClosed(true, true);
            } catch (const ENetConnClosedGracefully&) {
                if (untilClosed && Buffered() == 0)
                    return;
                if (Buffered() == 0)
                    throw;
            }
        }
        const auto count = static_cast<size_t>(
            std::min<int64_t>({remaining, RecvBufferSize, static_cast<int64_t>(Buffered())}));
        Input->ExtractToStream(stream, count);
        remaining -= static_cast<int64_t>(count);
    }
}

void TNetIOHandler::WriteLn(std::string_view text) {
    std::string line(text);
    line += "\r\n";
    Write(line);
}

void TNetIOHandler::Write(std::string_view text) {
    SendBytes(text);
}

void TNetIOHandler::WriteStream(TNetStream& stream, int64_t size) {
    if (size < 0) {
        size = stream.Size() - stream.Position();
    } else if (size == 0) {
        size = stream.Size();
        stream.Seek(0);
    }
    WorkBegin(TWorkMode::wmWrite, size);
    struct Finish {
        TNetIOHandler& Self;
        bool Completed = false;
        ~Finish() { Self.WorkEnd(TWorkMode::wmWrite, Completed); }
    } finish{*this};

    std::vector<char> buffer(static_cast<size_t>(SendBufferSize));
    while (size > 0) {
        size_t n = stream.Read(buffer.data(),
                               static_cast<size_t>(std::min<int64_t>(size, SendBufferSize)));
        if (n == 0)
            throw ENetNoDataToRead();
        SendBytes(std::string_view(buffer.data(), n));
        size -= static_cast<int64_t>(n);
    }
    finish.Completed = true;
}

} // namespace lumatrove
