#pragma once
// Pictures the program draws itself: its icon, the queue's three row icons and the lock of an
// encrypted connection.

#include <QIcon>

namespace lumatrove {

// The sizes the program icon comes in, as desktops ask for them.
inline constexpr int ProgramIconSizes[] = {16, 32, 48, 64, 128, 256};

QIcon ProgramIcon();
// 11: a deletion, 12: an upload, 13: a download; any other number gives no picture.
QIcon QueueIcon(int imageIndex);
QIcon LockIcon();
// A queue entry that failed: a red disc with a white bar, the usual sign of a failure.
QIcon FailedIcon();

} // namespace lumatrove
