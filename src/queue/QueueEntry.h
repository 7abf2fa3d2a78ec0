#pragma once
// One row of the transfer queue: a name, its column texts and an icon number.
// Texts are bytes, kept exactly as given.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumatrove {

// Icon numbers in the main window's small image list.
inline constexpr int32_t IconDelete = 11;
inline constexpr int32_t IconUpload = 12;
inline constexpr int32_t IconDownload = 13;

// Positions of the column texts after the name.
enum TQueueColumn : size_t { ColSize, ColSource, ColDestination, ColMethod, ColServer, ColCount };

struct QueueEntry {
    int32_t ImageIndex = 0;
    std::string Caption;               // the file or folder name, without a path
    std::vector<std::string> SubItems; // Size, Source, Destination, Method, FTP Server

    bool operator==(const QueueEntry&) const = default;

    // The column text at `column`, or empty when the row has fewer texts.
    std::string_view Column(size_t column) const {
        return column < SubItems.size() ? std::string_view(SubItems[column]) : std::string_view();
    }
};

// 12 for "PUT", 13 for "GET", 11 for "DEL", "DDEL" and anything else.
int32_t IconForMethod(std::string_view method);

// An entry as the queueing commands make it: five column texts and the method's icon.
QueueEntry MakeQueueEntry(std::string_view method, std::string_view name, std::string_view sizeText,
                          std::string_view source, std::string_view destination,
                          std::string_view server);

} // namespace lumatrove
