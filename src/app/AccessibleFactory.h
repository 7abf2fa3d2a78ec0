#pragma once
// Giving a widget an accessibility interface of the program's own, made by a factory.

#include <QAccessible>

namespace lumatrove {

// Installs `Factory` the first time it is asked for, and only then.
template <QAccessible::InterfaceFactory Factory> void InstallAccessibleFactory() {
    static const bool installed = (QAccessible::installFactory(Factory), true);
    (void)installed;
}

// With a bridge listening, Qt asks for a widget's interface while the widget is still being
// built, before the factory can know it for its own; that interface is dropped here, so that
// the next request makes an `Ours`.
template <class Ours> void ReplaceEarlyInterface(QObject* object) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    if (made && !dynamic_cast<Ours*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace lumatrove
