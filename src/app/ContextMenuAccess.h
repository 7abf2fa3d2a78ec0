#pragma once
// The way to a list's context menu without a mouse: Shift+F10 on the list, and the "ShowMenu"
// action of the list's accessibility interface, which screen readers offer. Both open the menu
// as the desktop's Menu key does, at the current row.

class QAbstractItemView;

namespace lumatrove {

// Gives the list Shift+F10 and the "ShowMenu" action; the list asks for its context menu as
// when the Menu key is pressed (customContextMenuRequested at the current row).
void ExposeContextMenu(QAbstractItemView* list);

// Opens the list's context menu at its current row, as the Menu key does.
void OpenContextMenu(QAbstractItemView* list);

} // namespace lumatrove
