// The program as a desktop installs it: settings kept apart from a read-only program folder,
// its own icon on the window, and connect buttons a newcomer can read.

#include "ScriptedPrompts.h"
#include "Window.h"
#include "app/AppIcons.h"
#include "app/MainFrm.h"
#include "prefs/PreferencesFrm.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lumatrove;

// The three temporary folders stand for the read-only program folder, the user's settings folder
// and the working folder. Only the settings folder is seeded, so any value the form shows must
// come from there.
TEST(DesktopProgram, ASystemWideProgramKeepsItsSettingsInTheUsersFolder) {
    test::TempFolder program; // the package's folder: the help page and nothing of the user's
    test::TempFolder settings;
    test::TempFolder work;
    test::WriteBytes(settings / "TarniFTPEXT.sav", "c\r\nhtm\r\ntxt\r\n");
    test::WriteBytes(settings / "TarniFTP.ini", "[Setup]\r\nFTP Server=files.example\r\n");
    const auto old = std::filesystem::current_path();
    // The current directory moves to the work folder, so a settings lookup relative to it would
    // find nothing. The old directory is restored only after the form has been destroyed.
    std::filesystem::current_path(work.path());
    auto prompts = std::make_shared<test::ScriptedPrompts>();
    // The scripted prompts record every message the form would show, so a message box cannot block
    // the run; the end of the test expects none.
    SetAppPrompts(prompts);
    {
        // The paths pass the program folder, a queue file inside the work folder and the settings
        // folder as separate places.
        TMainForm form(TProgramPaths{program.path(), work / "queue.sav", settings.path()});
        Guarded([&] { form.CreatePreferences(); });
        form.show();
        QApplication::processEvents();
        EXPECT_EQ(form.HostName->text().toStdString(), "files.example");
        // The Preferences window shows the user's extension list and saves it where it was.
        int extensions = -1;
        // The zero-delay timer can only fire from an event loop. The check right after trigger
        // shows it has already run by then, so the count is read while Preferences is open. Cancel
        // then closes the window without saving.
        QTimer::singleShot(0, [&] {
            auto* prefs = form.Preferences();
            extensions = prefs->findChild<QListWidget*>("ExtensionsList")->count();
            prefs->findChild<QPushButton*>("CancelButton")->click();
        });
        form.findChild<QAction*>("PreferencesItem")->trigger();
        // Three matches the three CR LF lines seeded in the extension file.
        EXPECT_EQ(extensions, 3);
        EXPECT_EQ(form.Paths().SitesFolder(), settings / "sites");
        EXPECT_EQ(form.Paths().HelpFile(), program / "TarniFTP.html");
        // The host name is changed before the close, so the checks after the block show that
        // closing writes to the ini in the settings folder.
        form.HostName->setText("other.example");
        form.close();
    }
    std::filesystem::current_path(old);
    // The front() message is only streamed when the expectation fails; it names the first
    // unexpected prompt.
    EXPECT_TRUE(prompts->Shown.empty()) << prompts->Shown.front();
    EXPECT_NE(test::ReadBytes(settings / "TarniFTP.ini").find("FTP Server=other.example"),
              std::string::npos);
    // The save also writes a connection timeout that the seeded ini lacked, beside the changed
    // server.
    EXPECT_NE(test::ReadBytes(settings / "TarniFTP.ini").find("Connection Timout=30"),
              std::string::npos);
    // Cancel leaves the extension file byte for byte as seeded, CR LF endings included.
    EXPECT_EQ(test::ReadBytes(settings / "TarniFTPEXT.sav"), "c\r\nhtm\r\ntxt\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(program.path())) << "nothing beside the program";
}

TEST(DesktopProgram, TheWindowShowsTheProgramIconInEverySizeDesktopsUse) {
    test::Window w;
    const auto sizes = w.Form->windowIcon().availableSizes();
    // Every size in ProgramIconSizes must be present as a square entry, not just scalable to it.
    for (int size : ProgramIconSizes)
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_FALSE(w.Form->windowIcon().pixmap(48, 48).isNull());
}

// The two buttons show their words beside their icons, in the default 600-pixel window as in a
// wide one.
TEST(DesktopProgram, ConnectAndDisconnectShowTheirWordsBesideTheirIcons) {
    test::Window w;
    auto* bar = w.Find<QToolBar>("FtpToolbar");
    for (const char* name : {"ConnectButton", "DisconnectButton"}) {
        // qobject_cast yields null when the toolbar's widget for the action is not a QToolButton,
        // and the assert then names the action.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(w.Find<QAction>(name)));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
    }
    // After the widening, events are processed so the toolbar lays out again before the same
    // checks repeat at 1200 pixels.
    w.Form->resize(1200, 540);
    QApplication::processEvents();
    for (const char* name : {"ConnectButton", "DisconnectButton"}) {
        auto* action = w.Find<QAction>(name);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
        // The shown text and the accessible name must both equal the tooltip, so all three always
        // agree.
        EXPECT_EQ(button->text(), action->toolTip()) << name;
        EXPECT_EQ(button->accessibleName(), action->toolTip()) << name;
    }
}
