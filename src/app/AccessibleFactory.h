#pragma once
// Giving a widget an accessibility interface of the program's own, made by a factory.

#include <QAccessible>

#include <vector>

namespace lumatrove {

// The factories that add to the interface a widget would get otherwise. The toolkit asks the
// factory installed last first, so these are installed again after any other.
inline std::vector<QAccessible::InterfaceFactory>& WrappingFactories() {
    static std::vector<QAccessible::InterfaceFactory> factories;
    return factories;
}

// Installs `Factory` the first time it is asked for, and only then.
template <QAccessible::InterfaceFactory Factory> void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        for (const auto wrapping : WrappingFactories()) {
            QAccessible::removeFactory(wrapping);
            QAccessible::installFactory(wrapping);
        }
        return true;
    }();
    (void)installed;
}

// Installs `Factory`, which wraps the interface the other factories or the toolkit make, the
// first time it is asked for; it stays the first one asked.
template <QAccessible::InterfaceFactory Factory> void InstallWrappingAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        WrappingFactories().push_back(Factory);
        return true;
    }();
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

// The factory that makes an `Interface` for every `Widget`.
template <class Widget, class Interface>
QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<Widget*>(object))
        return new Interface(widget);
    return nullptr;
}

// Gives every `Widget` an `Interface`; called from the widget's constructor, so that one made
// before it is replaced too.
template <class Widget, class Interface> void UseAccessibleInterface(Widget* widget) {
    InstallAccessibleFactory<MakeAccessible<Widget, Interface>>();
    ReplaceEarlyInterface<Interface>(widget);
}

} // namespace lumatrove
