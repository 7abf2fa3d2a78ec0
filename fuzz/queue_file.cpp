// The queue file loader on any bytes: records, counts and lengths that run past the end.
// What loads is saved and loaded again unchanged.

#include "queue/QueueFile.h"

#include <sstream>

using namespace lumatrove;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<QueueEntry> list{MakeQueueEntry("GET", "kept", "1 KB", "/", "/tmp/", "h")};
    ReadQueue(list, in);

    std::string saved;
    try {
        saved = QueueFileBytes(list);
    } catch (const EQueueTooLarge&) {
        return 0;
    }
    std::istringstream again(saved);
    std::vector<QueueEntry> reloaded;
    ReadQueue(reloaded, again);
    if (reloaded != list)
        __builtin_trap();
    return 0;
}
