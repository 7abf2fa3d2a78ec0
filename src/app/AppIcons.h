#pragma once
// Pictures the program draws itself: its icon and the queue's three row icons.

#include <QIcon>

namespace lumatrove {

QIcon ProgramIcon();
// 11: a deletion, 12: an upload, 13: a download; any other number gives no picture.
QIcon QueueIcon(int imageIndex);

} // namespace lumatrove
