// GoogleTest's main for window tests: an offscreen QApplication around the tests.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumatrove");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
