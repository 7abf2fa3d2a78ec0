#pragma once
// Size texts: kilobytes (bytes / 1024) written with the pattern "#,##" and " KB". The queue's
// rows keep the texts they were made with (the queue file holds them); the local and remote
// lists write every size by one rule of their own.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumatrove {

// Upload and download rows show "0 KB" for an empty file, a folder or a failed size query;
// deletion rows always use the bare pattern, which writes no digits for zero.
enum class TSizeTextKind { Transfer, Deletion };

// The pattern "#,##": rounded to a whole number (halves away from zero), digits grouped in
// thousands with `thousandsSeparator`, and no digits at all when the rounded value is zero.
std::string FormatGroupedNumber(double value, std::string_view thousandsSeparator);

// `bytes` is -1 when the size query failed.
std::string QueueSizeText(int64_t bytes, TSizeTextKind kind, std::string_view thousandsSeparator);

// What the queue list shows for a row's stored size text and method. The stored text stays as
// it is; only the bare pattern's " KB", a size that rounded to no kilobytes, is put otherwise:
// "1 KB" on an upload or download row, whose file is under half a kilobyte and which the lists
// count as one; nothing on a "DDEL" row, whose server gave no size; "< 1 KB" on any other row,
// whose file may be empty as well.
std::string QueueSizeShown(std::string_view stored, std::string_view method);

// The size column of the local and remote lists: nothing when no size is known (-1), "0 KB"
// for an empty file, at least "1 KB" for any other, else the pattern.
std::string ListSizeText(int64_t bytes, std::string_view thousandsSeparator);

} // namespace lumatrove
