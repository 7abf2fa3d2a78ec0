// Smaller rules of the main window: help, the clock, the status bar, the local list.

#include "AccessibleNames.h"
#include "Modal.h"
#include "Window.h"
#include "app/AppRules.h"
#include "prefs/PreferencesFrm.h"

#include <QAction>
#include <QEnterEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

// The first trigger must leave Shown empty, meaning the page opened; once HelpOpens is false the
// same page is tried again, so Opened holds it twice, and the only message is an Information
// prompt that contains the page's full path.
TEST(WindowRules, HelpThatNoBrowserCanShowSaysWhereThePageIs) {
    Window w;
    const std::string page = (w.Program / "TarniFTP.html").string();
    auto* help = w.Form->findChild<QAction*>("HelpItem");
    help->trigger();
    EXPECT_TRUE(w.Prompts->Shown.empty()) << "a browser took it";
    w.Prompts->HelpOpens = false;
    help->trigger();
    EXPECT_EQ(w.Prompts->Opened, (Lines{"help:" + page, "help:" + page}));
    ASSERT_EQ(w.Prompts->Shown.size(), 1u);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the Information kind.
    EXPECT_EQ(w.Prompts->Shown[0].rfind("Information|", 0), 0u) << w.Prompts->Shown[0];
    EXPECT_NE(w.Prompts->Shown[0].find(page), std::string::npos) << w.Prompts->Shown[0];
}

// ClockText and LongTimeFormat are checked against fixed locales first, then the running window's
// clock is checked against the system locale.
TEST(WindowRules, TheClockShowsTheLocalesLongTimeAndStaysWhileAButtonIsHovered) {
    const QTime time(13, 2, 3);
    // For 13:02:03 the US long time reads 1:02:03 followed by PM, with no leading zero on the
    // hour; the German one keeps 24-hour 13:02:03.
    const QString us = ClockText(time, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.startsWith("1:02:03") && us.endsWith("PM")) << us.toStdString();
    EXPECT_EQ(ClockText(time, QLocale(QLocale::German, QLocale::Germany)).toStdString(),
              "13:02:03");
    // LongTimeFormat must drop the time-zone letter 't' for every one of these locales, the C
    // locale included.
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::French, QLocale::France), QLocale::c()})
        EXPECT_FALSE(LongTimeFormat(locale).contains('t')) << "no zone";

    Window w;
    auto* clock = w.Form->StatusPanels[0];
    // The clock panel is filled by the window after it is shown, so the test waits for text
    // instead of reading it at once.
    ASSERT_TRUE(test::WaitFor([&] { return !clock->text().isEmpty(); }));
    // The panel's text must parse back with the system locale's long-time format, so the panel and
    // LongTimeFormat agree.
    EXPECT_TRUE(
        QLocale::system().toTime(clock->text(), LongTimeFormat(QLocale::system())).isValid())
        << clock->text().toStdString();

    // The pointer entering a toolbar button leaves the status bar as it is.
    for (const char* name : {"DownloadButton", "SiteManagerButton", "ConnectButton"}) {
        auto* action = w.Form->findChild<QAction*>(name);
        // An action lives on one of the two bars; the first bar that has a widget for it supplies
        // the button.
        QWidget* button = nullptr;
        for (auto* bar : {w.Form->ConnectBar, w.Form->FtpBar})
            if (!button)
                button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr) << name;
        // Local, scene and global positions are all (2, 2), a point inside the button.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(button, &enter);
        EXPECT_TRUE(w.Form->statusBar()->currentMessage().isEmpty()) << name;
        EXPECT_TRUE(clock->isVisible()) << name;
    }
}

TEST(WindowRules, TheLocalListShowsTheParentEntryAsAFolder) {
    Window w;
    // A folder just below the root, whose parent is the root itself: the entry ".." is still
    // a folder to go up to, not a drive. The test's own folder lies below it.
    const auto top = std::filesystem::path("/") / *std::next(w.Work.path().begin());
    const std::string inside = std::next(w.Work.path().begin(), 2)->string();
    w.Form->SetLocalRoot(top.string());
    auto* model = w.Form->LocalModel;
    const QModelIndex root = model->index(QString::fromStdString(top.string()));
    // The file model loads folders in the background; two rows are the least that can hold both
    // ".." and the test's folder.
    ASSERT_TRUE(test::WaitFor([&] { return model->rowCount(root) >= 2; }));
    QModelIndex parent, sub;
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex index = model->index(i, 0, root);
        if (model->fileName(index) == "..")
            parent = index;
        if (model->fileName(index).toStdString() == inside)
            sub = index;
    }
    ASSERT_TRUE(parent.isValid() && sub.isValid());
    // The parent entry must get the same type as a real subfolder; the second check rules out the
    // drive type.
    EXPECT_EQ(model->type(parent).toStdString(), model->type(sub).toStdString());
    EXPECT_NE(model->type(parent).toStdString(), "Drive");
}

// Both the main window and the Preferences window must report no unnamed fields, and two fields
// are checked for their exact accessible names.
TEST(WindowRules, EveryFieldOfTheMainWindowAndThePreferencesIsNamed) {
    Window w;
    EXPECT_EQ(test::UnnamedFields(w.Form.get()), Lines{});
    EXPECT_EQ(test::UnnamedFields(w.Form->Preferences()), Lines{});
    EXPECT_EQ(test::AccessibleName(w.Form->PortEdit), "Port");
    auto* logFile = w.Form->Preferences()->findChild<QWidget*>("LogFileEdit");
    ASSERT_NE(logFile, nullptr);
    EXPECT_EQ(test::AccessibleName(logFile), "Log file:");
}
