#pragma once
// Small pieces every dialog of the program builds its fields and buttons from.

#include "Encryption.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <string>

namespace lumatrove::form {

inline QLineEdit* LineEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Only "0" to "9" can be typed; the field may still be left empty.
inline QLineEdit* DigitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

inline std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}
inline void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

// The encryption choices, in the order of their numbers.
inline QComboBox* EncryptionList(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (const char* text : EncryptionTexts)
        list->addItem(text);
    return list;
}
inline TEncryption ChosenEncryption(const QComboBox* list) {
    return EncryptionFromNumber(list->currentIndex());
}
inline void ShowEncryption(QComboBox* list, TEncryption encryption) {
    list->setCurrentIndex(EncryptionNumber(encryption));
}

// "OK" (the default button) and "Cancel" at the right of a bottom strip.
struct TButtonStrip {
    QHBoxLayout* Layout;
    QPushButton* Ok;
    QPushButton* Cancel;
};
inline TButtonStrip OkCancelStrip(QDialog* dialog) {
    auto* layout = new QHBoxLayout;
    layout->addStretch();
    auto* ok = new QPushButton("OK", dialog);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", dialog);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    return {layout, ok, cancel};
}

} // namespace lumatrove::form
