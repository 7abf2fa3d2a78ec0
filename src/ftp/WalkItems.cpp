// The name rule, the counting and the progress reports that the remote and the local walk
// share.

#include "WalkItems.h"

namespace lumatrove {

bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Bytes are tested unsigned, so UTF-8 and other bytes from 0x80 up pass; only the slash,
    // controls below 0x20 (NUL among them) and DEL are refused.
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

EWalkTooDeep TooDeepError(const std::string& folder, size_t maxDepth) {
    return EWalkTooDeep("The folder \"" + folder + "\" lies more than " + std::to_string(maxDepth) +
                        " levels deep; the folder walk was stopped.");
}

void TWalkTally::CheckCancelled() const {
    if (Options.Cancelled && Options.Cancelled())
        throw EWalkCancelled();
}

void TWalkTally::Add(TWalkResult& result, TWalkItem item) {
    if (item.Type == TWalkItemType::Folder)
        ++Progress.Folders;
    else
        ++Progress.Files;
    result.Items.push_back(std::move(item));
    Report();
}

void TWalkTally::Warn(TWalkResult& result, std::string text) {
    // The callback sees the text before it is moved into the list, which would leave it empty.
    if (Options.OnWarning)
        Options.OnWarning(text);
    result.Warnings.push_back(std::move(text));
}

void TWalkTally::Report(bool final) {
    if (!Options.OnProgress)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Reported starts false, so the first report always goes out; later ones within
    // ProgressInterval of the last, say 100 ms into 250, are dropped unless final.
    if (!final && Reported && now - LastReport < Options.ProgressInterval)
        return;
    Reported = true;
    LastReport = now;
    Options.OnProgress(Progress);
}

} // namespace lumatrove
