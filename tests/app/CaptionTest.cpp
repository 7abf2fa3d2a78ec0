// Captions as the window manager gets them.

#include "Modal.h"
#include "Window.h"
#include "app/AppTitle.h"
#include "app/QtPrompts.h"
#include "prefs/PreferencesFrm.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::WhenModal;
using lumatrove::test::Window;

namespace {

// The title the window manager is given for a window: the platform appends " — " and the
// application's display name to every title once a display name has been set. Whether one was
// set shows in what the display name answers after the application's name changes.
std::string WindowManagerTitle(QWidget* window) {
    const QString title =
        window->windowHandle() ? window->windowHandle()->title() : window->windowTitle();
    const QString name = QApplication::applicationName();
    QApplication::setApplicationName(name + " probe");
    const QString display = QApplication::applicationDisplayName();
    const bool displayNameSet = display != name + " probe";
    QApplication::setApplicationName(name);
    if (displayNameSet && title != display)
        return (title + QString::fromUtf8(" \xE2\x80\x94 ") + display).toStdString();
    return title.toStdString();
}

} // namespace

TEST(Captions, EveryWindowAndMessageBoxCarriesItsOwnCaptionOnly) {
    NameApplication();
    Window w;
    EXPECT_EQ(WindowManagerTitle(w.Form.get()), "Lumatrove");

    std::vector<std::pair<std::string, std::string>> seen;
    auto record = [&seen](const std::string& expected) {
        return [&seen, expected](QDialog* dialog) {
            seen.emplace_back(expected, WindowManagerTitle(dialog));
            dialog->reject();
        };
    };
    WhenModal<QDialog>(record("Program Preferences"));
    w.Form->findChild<QAction*>("PreferencesItem")->trigger();
    WhenModal<QDialog>(record("About"));
    w.Form->findChild<QAction*>("AboutItem")->trigger();
    WhenModal<QDialog>(record("Site Manager"));
    w.Form->findChild<QAction*>("SiteManagerItem")->trigger();
    WhenModal<QDialog>(record("Site Wizard"));
    w.Form->findChild<QAction*>("SiteWizardItem")->trigger();

    // The real message boxes, as the program shows them.
    QtPrompts prompts;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        seen.emplace_back("Confirm", WindowManagerTitle(box));
        box->reject();
    });
    prompts.Message("Confirm", "Do you want to exit?", TMsgIcon::Confirmation, TMsgButtons::YesNo);
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        seen.emplace_back(AppTitle, WindowManagerTitle(box));
        box->accept();
    });
    prompts.ErrorBox("Disk full.");

    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [expected, title] : seen)
        EXPECT_EQ(title, expected);
}
