#pragma once
// The common ground of the accessibility interfaces made for the parts of a list: a line, a
// cell, a column header.

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace lumatrove {

// A part of `Widget` without parts of its own: it lives in the list's window, and the list's
// interface is its parent.
template <class Widget> class TAccessiblePart : public QAccessibleInterface {
public:
    explicit TAccessiblePart(Widget* list) : List(list) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return List ? List->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return List ? QAccessible::queryAccessibleInterface(List) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QPointer<Widget> List;
};

// The part kept in `kept` under `key`, or else a new one from `make`, registered and kept there.
template <class Key, class Make>
QAccessibleInterface* KeptPart(QHash<Key, QAccessible::Id>& kept, const Key& key, Make make) {
    if (const auto known = kept.constFind(key); known != kept.constEnd())
        if (QAccessibleInterface* part = QAccessible::accessibleInterface(*known))
            return part;
    QAccessibleInterface* part = make();
    kept.insert(key, QAccessible::registerAccessibleInterface(part));
    return part;
}

} // namespace lumatrove
