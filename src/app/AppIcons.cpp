/*
 * Supplies the window's icons. The program icon is loaded from built-in PNG resources, one file
 * for each size in ProgramIconSizes; the others are painted at run time. Each painted icon follows
 * the same steps: a transparent 16x16 pixmap, an antialiased painter, a few filled or stroked
 * shapes, then the pixmap wrapped in a QIcon.
 */
#include "AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumatrove {

QIcon ProgramIcon() {
    // The same pictures the desktop shows in its menus, built into the program.
    QIcon icon;
    for (int size : ProgramIconSizes)
        icon.addFile(QString(":/icons/lumatrove-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon QueueIcon(int imageIndex) {
    // Numbers outside 11 to 13 return a null icon.
    if (imageIndex < 11 || imageIndex > 13)
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (imageIndex == 11) { // deletion: a red cross
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        return QIcon(pixmap);
    }
    // 12: upload (arrow up, green); 13: download (the same arrow upside down, blue)
    const bool up = imageIndex == 12;
    p.setPen(Qt::NoPen);
    p.setBrush(up ? QColor(0x20, 0x90, 0x30) : QColor(0x20, 0x50, 0xC0));
    if (!up)
        p.setTransform(QTransform(1, 0, 0, -1, 0, 16));
    QPainterPath arrow;
    arrow.moveTo(8, 2);
    arrow.lineTo(14, 8);
    arrow.lineTo(10, 8);
    arrow.lineTo(10, 14);
    arrow.lineTo(6, 14);
    arrow.lineTo(6, 8);
    arrow.lineTo(2, 8);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return QIcon(pixmap);
}

QIcon LockIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shackle: a bow above the body.
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(5, 8);
    shackle.lineTo(5, 5.5);
    // The 6x7 box is centred at (8, 5.5), so the arc starts at its left point (5, 5.5) and sweeps
    // clockwise over the top to (11, 5.5), joining both legs.
    shackle.arcTo(QRectF(5, 2, 6, 7), 180, -180);
    shackle.lineTo(11, 8);
    p.drawPath(shackle);
    // The body, gold, with a keyhole.
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x10), 1));
    p.setBrush(QColor(0xE0, 0xB0, 0x30));
    // Spans y 7.5 to 15, so it covers the shackle's leg ends at y 8.
    p.drawRoundedRect(QRectF(3, 7.5, 10, 7.5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x40, 0x10));
    p.drawEllipse(QRectF(7, 9.5, 2, 2));
    p.drawRect(QRectF(7.5, 11, 1, 2.5));
    return QIcon(pixmap);
}

} // namespace lumatrove

namespace lumatrove {

QIcon FailedIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x20, 0x20));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 7, 8, 2));
    return QIcon(pixmap);
}

} // namespace lumatrove
