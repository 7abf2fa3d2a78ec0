#pragma once
// What a screen reader is told a window's fields are called.

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <string>
#include <vector>

namespace lumatrove::test {

inline std::string AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).toStdString() : std::string();
}

// The object names of the fields under `root` that have no accessible name. A combo box's or
// spin box's own line edit is part of its owner and is not counted.
inline std::vector<std::string> UnnamedFields(QWidget* root) {
    std::vector<std::string> unnamed;
    for (QWidget* field : root->findChildren<QWidget*>()) {
        const bool isField = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                             qobject_cast<QPlainTextEdit*>(field) ||
                             qobject_cast<QAbstractSpinBox*>(field);
        if (!isField || qobject_cast<QComboBox*>(field->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            continue;
        if (AccessibleName(field).empty())
            unnamed.push_back(field->objectName().toStdString());
    }
    return unnamed;
}

} // namespace lumatrove::test
