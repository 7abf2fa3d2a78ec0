#pragma once
// The title bar of the program's dialogs: a title and a close box, no minimise or maximise
// buttons, which mean nothing for a window that belongs to the main window.

#include <Qt>

namespace lumatrove {

inline constexpr Qt::WindowFlags DialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// No dialog is wider than the main window at its default size.
inline constexpr int DialogMaxWidth = 600;

} // namespace lumatrove
