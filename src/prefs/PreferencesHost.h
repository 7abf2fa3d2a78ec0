#pragma once
// What the Preferences window changes on the main window besides the session.

namespace lumatrove {

class TPreferencesHost {
public:
    virtual ~TPreferencesHost() = default;
    // 0 stops the keep-alive timer.
    virtual void SetNoopInterval(int milliseconds) = 0;
    virtual void SetSaveQueueOnExit(bool save) = 0;
};

} // namespace lumatrove
