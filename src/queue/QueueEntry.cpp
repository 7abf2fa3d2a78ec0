/*
 * Builds queue rows: the method text chooses the icon, and the five column texts are stored in
 * TQueueColumn order, size first and method fourth.
 */
#include "QueueEntry.h"

namespace lumatrove {

int32_t IconForMethod(std::string_view method) {
    if (method == "PUT")
        return IconUpload;
    if (method == "GET")
        return IconDownload;
    // Any other text, an empty one included, gets the delete icon.
    return IconDelete;
}

QueueEntry MakeQueueEntry(std::string_view method, std::string_view name, std::string_view sizeText,
                          std::string_view source, std::string_view destination,
                          std::string_view server) {
    return QueueEntry{IconForMethod(method),
                      std::string(name),
                      {std::string(sizeText), std::string(source), std::string(destination),
                       std::string(method), std::string(server)}};
}

} // namespace lumatrove
