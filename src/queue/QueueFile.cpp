/*
 * Writes and reads the queue file. QueueFileBytes checks every limit first, then lays out the
 * header and records with the Put helpers. Reading goes through RecordReader, whose calls return
 * false on a short read, so ReadRecords can stop at a cut-off record and keep the ones before it.
 * Saving replaces the file in one step through ReplaceFileAtomically, and loading reads regular
 * files only. The model functions reuse the same list-based reading and writing.
 */
#include "QueueFile.h"

#include "prefs/AtomicFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace lumatrove {

namespace {

constexpr char Magic[3] = {'L', 'V', 'F'};

// Low byte first; anything above 65535 would lose its high bits, which is why CheckFits runs
// before anything is written.
void PutU16(std::string& out, size_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The cast to uint32_t keeps the two's-complement bits, so -1 is written as four 0xFF bytes.
void PutI32(std::string& out, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((bits >> shift) & 0xFF);
}

void PutText(std::string& out, const std::string& text) {
    PutU16(out, text.size());
    out += text;
}

void CheckFits(const std::vector<QueueEntry>& list) {
    // Text lengths share the count limit because both are stored in 16 bits.
    auto tooLong = [](const std::string& text) { return text.size() > MaxQueueFileCount; };
    if (list.size() > MaxQueueFileCount)
        throw EQueueTooLarge("The queue cannot be saved: it holds " + std::to_string(list.size()) +
                             " entries, and the queue file holds at most 65535.");
    for (const auto& entry : list) {
        bool longText = tooLong(entry.Caption);
        for (const auto& text : entry.SubItems)
            longText = longText || tooLong(text);
        // A row's text count is stored in 16 bits as well, so it is checked against the same
        // limit.
        if (longText || entry.SubItems.size() > MaxQueueFileCount)
            throw EQueueTooLarge("The queue cannot be saved: the entry \"" +
                                 entry.Caption.substr(0, 200) +
                                 "\" holds a text longer than the queue file's limit of 65535 "
                                 "bytes.");
    }
}

class RecordReader {
public:
    explicit RecordReader(std::istream& in) : In(in) {}

    bool U16(size_t& value) {
        unsigned char b[2];
        if (!Bytes(b, 2))
            return false;
        // Little-endian: bytes 0x34, 0x12 give 0x1234.
        value = static_cast<size_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool I32(int32_t& value) {
        unsigned char b[4];
        if (!Bytes(b, 4))
            return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (uint32_t(b[1]) << 8) |
                                     (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
        return true;
    }
    bool Text(std::string& text) {
        size_t length = 0;
        if (!U16(length))
            return false;
        text.resize(length);
        // An empty text reads no bytes; otherwise a short read returns false with text already
        // resized to the full length.
        return length == 0 || Bytes(text.data(), length);
    }
    bool Bytes(void* into, size_t count) {
        In.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
        // gcount is the number of bytes actually read, so an end of file mid-field gives false
        // rather than an exception.
        return static_cast<size_t>(In.gcount()) == count;
    }

private:
    std::istream& In;
};

bool ReadRecord(RecordReader& reader, QueueEntry& entry) {
    size_t texts = 0;
    // The field order must match QueueFileBytes: text count, icon, caption, then the texts.
    if (!reader.U16(texts) || !reader.I32(entry.ImageIndex) || !reader.Text(entry.Caption))
        return false;
    entry.SubItems.resize(texts);
    for (auto& text : entry.SubItems)
        if (!reader.Text(text))
            return false;
    return true;
}

} // namespace

std::string QueueFileBytes(const std::vector<QueueEntry>& list) {
    CheckFits(list);
    std::string out(Magic, sizeof Magic);
    PutU16(out, list.size());
    for (const auto& entry : list) {
        PutU16(out, entry.SubItems.size());
        PutI32(out, entry.ImageIndex);
        PutText(out, entry.Caption);
        for (const auto& text : entry.SubItems)
            PutText(out, text);
    }
    return out;
}

void SaveQueue(const std::vector<QueueEntry>& list, const std::filesystem::path& file) {
    const std::string out = QueueFileBytes(list);
    try {
        ReplaceFileAtomically(file, out);
    } catch (const std::system_error& e) {
        // The system error's code is passed on inside EFCreateError.
        throw EFCreateError(file, e.code().value());
    }
}

namespace {

// False when the bytes are no queue file: the list is left as it was.
bool ReadRecords(std::vector<QueueEntry>& list, std::istream& in) {
    RecordReader reader(in);
    char magic[3];
    // A wrong magic returns before the clear, so the list keeps its old rows.
    if (!reader.Bytes(magic, 3) || std::string_view(magic, 3) != std::string_view(Magic, 3))
        return false;

    list.clear();
    size_t count = 0;
    // A file holding only the magic gives an empty list and still counts as a queue file.
    if (!reader.U16(count))
        return true;
    for (size_t i = 0; i < count; ++i) {
        QueueEntry entry;
        if (!ReadRecord(reader, entry))
            break; // the file ends before its counts say: keep the records read whole
        list.push_back(std::move(entry));
    }
    return true;
}

// False when there is no queue file to read.
bool LoadRecords(std::vector<QueueEntry>& list, const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    // Only a regular file is read: a pipe would wait for a writer forever, a device might
    // never end.
    if (ec || !std::filesystem::is_regular_file(status))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EFOpenError(file, errno != 0 ? errno : EACCES);
    return ReadRecords(list, in);
}

} // namespace

void LoadQueue(std::vector<QueueEntry>& list, const std::filesystem::path& file) {
    // The result is dropped: a missing or foreign file just leaves the list as it was.
    LoadRecords(list, file);
}

void ReadQueue(std::vector<QueueEntry>& list, std::istream& in) {
    ReadRecords(list, in);
}

void SaveQueueModel(const TQueueModel& queue, const std::filesystem::path& file) {
    SaveQueue(queue.Entries(), file);
}

void LoadQueueModel(TQueueModel& queue, const std::filesystem::path& file) {
    std::vector<QueueEntry> list;
    // The model is replaced only when a queue file was read; Replace gives every row a new id.
    if (LoadRecords(list, file))
        queue.Replace(list);
}

} // namespace lumatrove
