#pragma once
// What a download does with the local file it is about to write, from the file's presence, the
// two preferences and whether the server can restart a transfer.

namespace lumatrove {

enum class TDownloadAction {
    Replace, // written anew from the first byte
    Resume,  // what is there stays; the rest is fetched (a missing file starts at 0)
    Ask,     // the user is asked whether to replace it; No ends the run
};

struct TDownloadCase {
    bool Exists = false;
    bool OverwritePreference = false; // "Overwrite existing files"
    bool ResumePreference = false;    // "Resume downloads"
    bool RestartSupported = false;    // the server took REST
};

TDownloadAction DownloadActionFor(const TDownloadCase& c);

} // namespace lumatrove
