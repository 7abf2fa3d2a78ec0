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

} // namespace lumatrove
