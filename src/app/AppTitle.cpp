/*
 * Gives the application the name AppTitle, and no display name.
 */
#include "AppTitle.h"

#include <QApplication>

namespace lumatrove {

void NameApplication() {
    QApplication::setApplicationName(AppTitle);
}

} // namespace lumatrove
