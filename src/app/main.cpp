// Start-up: the splash, the title, the main window with its session and timers, the
// Preferences window, then the message loop.

#include "AboutFrm.h"
#include "AppTitle.h"
#include "MainFrm.h"
#include "QtPrompts.h"
#include "prefs/ProgramPaths.h"

#include <QApplication>
#include <QMessageBox>
#include <csignal>
#include <typeinfo>

namespace {

// Whatever escapes an event handler is shown and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            lumatrove::ShowFailure(std::current_exception());
            return false;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, reported like a full disk,
    // instead of the signal ending the program with the queue unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    TApplication app(argc, argv);
    lumatrove::SetAppPrompts(std::make_shared<lumatrove::QtPrompts>());
    try {
        auto splash = std::make_unique<lumatrove::TSplashForm>();
        splash->show();
        QApplication::processEvents();
        lumatrove::NameApplication();
        // Lets the desktop match the window to its menu entry and icon.
        QGuiApplication::setDesktopFileName("lumatrove");

        std::unique_ptr<lumatrove::TMainForm> form;
        try {
            const auto program = lumatrove::ProgramFolder();
            form = std::make_unique<lumatrove::TMainForm>(
                lumatrove::TProgramPaths{program, "queue.sav", lumatrove::SettingsFolder(program)});
            lumatrove::Guarded([&] { form->CreatePreferences(); });
        } catch (...) {
            splash.reset();
            throw;
        }
        splash.reset();
        form->show();
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(
            nullptr, "Application Error",
            QString("Exception %1 in module %2 at %3.\r\n%4\r\n")
                .arg(typeid(e).name(), "lumatrove", "0000000000000000", e.what()));
        return 1;
    }
}
