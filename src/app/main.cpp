#include "MainFrm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumatrove");
    lumatrove::TMainForm form;
    form.show();
    return QApplication::exec();
}
