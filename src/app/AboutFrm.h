#pragma once
// The About box and the splash window.

#include <QDialog>
#include <QFrame>

namespace lumatrove {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

class TSplashForm : public QFrame {
    Q_OBJECT
public:
    TSplashForm();
};

} // namespace lumatrove
