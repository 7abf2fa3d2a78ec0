#pragma once
// The application's title: the main window's caption and the error box's caption.

namespace lumatrove {

inline constexpr const char* AppTitle = "Lumatrove";

// Names the application. Only its name is set: a display name would make the platform append
// " — Lumatrove" to the caption of every window and message box.
void NameApplication();

} // namespace lumatrove
