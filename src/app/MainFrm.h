#pragma once
// The main window: local folders on the left, the server's folder on the right, the log and
// the queue below.

#include <QMainWindow>

namespace lumatrove {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};

} // namespace lumatrove
