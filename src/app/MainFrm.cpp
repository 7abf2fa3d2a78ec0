#include "MainFrm.h"

namespace lumatrove {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle("Lumatrove");
    resize(600, 540);
}

} // namespace lumatrove
