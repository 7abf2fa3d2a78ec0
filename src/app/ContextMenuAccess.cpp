#include "ContextMenuAccess.h"

#include "AccessibleFactory.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QShortcut>

namespace lumatrove {

namespace {

constexpr const char* MenuProperty = "lumatroveContextMenuAction";

// Qt's own interface for the list (rows, cells, selection) with the "ShowMenu" action added.
// Every question goes to Qt's interface; only the action interface is ours.
class TMenuActionAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TMenuActionAccess(QAccessibleInterface* own) : Own(own) {}
    // Qt's interface was registered for the list too and would outlive it otherwise.
    ~TMenuActionAccess() override {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Own));
    }

    bool isValid() const override { return Own->isValid(); }
    QObject* object() const override { return Own->object(); }
    QWindow* window() const override { return Own->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return Own->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return Own->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return Own->childAt(x, y); }
    QAccessibleInterface* parent() const override { return Own->parent(); }
    QAccessibleInterface* child(int index) const override { return Own->child(index); }
    int childCount() const override { return Own->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return Own->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return Own->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { Own->setText(t, text); }
    QRect rect() const override { return Own->rect(); }
    QAccessible::Role role() const override { return Own->role(); }
    QAccessible::State state() const override { return Own->state(); }
    QColor foregroundColor() const override { return Own->foregroundColor(); }
    QColor backgroundColor() const override { return Own->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return Own->interface_cast(type);
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        auto* list = qobject_cast<QAbstractItemView*>(object());
        if (name == showMenuAction() && list && list->isEnabled())
            OpenContextMenu(list);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == showMenuAction() ? QStringList{"Shift+F10"} : QStringList{};
    }

private:
    QAccessibleInterface* Own;
};

bool MakingOwn = false;

QAccessibleInterface* MenuActionFactory(const QString&, QObject* object) {
    if (MakingOwn || !object || !object->property(MenuProperty).toBool())
        return nullptr;
    // Qt makes its own interface for the list when this factory declines; that one is wrapped.
    // It stays registered under an id of its own, while the list now leads to the wrapper
    // (a Qt built with its internal checks on would stop at this second registration).
    MakingOwn = true;
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
    MakingOwn = false;
    return own ? new TMenuActionAccess(own) : nullptr;
}

} // namespace

void ExposeContextMenu(QAbstractItemView* list) {
    InstallWrappingAccessibleFactory<MenuActionFactory>();
    list->setProperty(MenuProperty, true);
    ReplaceEarlyInterface<TMenuActionAccess>(list);
    auto* keys =
        new QShortcut(QKeySequence("Shift+F10"), list, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(keys, &QShortcut::activated, list, [list] { OpenContextMenu(list); });
}

void OpenContextMenu(QAbstractItemView* list) {
    // Where the desktop puts a menu opened by the keyboard: the current row, in the
    // coordinates of the list's viewport.
    const QPoint at = list->visualRect(list->currentIndex()).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list, &event);
}

} // namespace lumatrove
