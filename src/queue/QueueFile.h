#pragma once
// The queue file: magic "LVF", a 16-bit entry count, then one record per row, head first.
// Record: 16-bit count S of column texts, 32-bit signed icon number, 16-bit name length and
// the name, then S texts each as a 16-bit length and its bytes. All numbers little-endian.

#include "QueueEntry.h"
#include "QueueModel.h"
#include "prefs/FileErrors.h"

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace lumatrove {

inline constexpr const char* QueueFileName = "queue.sav";

// The 16-bit counts and lengths cap what the file can hold.
inline constexpr size_t MaxQueueFileCount = 65535;

// A queue that the file format cannot hold; nothing was written.
class EQueueTooLarge : public EStoredFileError {
public:
    using EStoredFileError::EStoredFileError;
};

// Replaces the file with the rows, head first. Throws EQueueTooLarge (before writing
// anything) or EFCreateError ("Cannot create file "%s". %s"); the old file then stays.
void SaveQueue(const std::vector<QueueEntry>& list, const std::filesystem::path& file);

// The file's bytes for the rows. Throws EQueueTooLarge.
std::string QueueFileBytes(const std::vector<QueueEntry>& list);

// Replaces the rows with the file's records. A missing file or one without the magic leaves
// the list as it was. A file cut short keeps the records that were read whole. Throws
// EFOpenError when the file exists but cannot be opened.
void LoadQueue(std::vector<QueueEntry>& list, const std::filesystem::path& file);
// LoadQueue's reading, from bytes already opened.
void ReadQueue(std::vector<QueueEntry>& list, std::istream& in);

// The same file for the queue model: its entries are saved head first, whatever their state;
// the file's records replace them, each with a new identity, waiting. A missing file or one
// without the magic leaves the model as it was.
void SaveQueueModel(const TQueueModel& queue, const std::filesystem::path& file);
void LoadQueueModel(TQueueModel& queue, const std::filesystem::path& file);

} // namespace lumatrove
