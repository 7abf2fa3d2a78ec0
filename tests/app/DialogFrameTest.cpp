// The program's dialogs: a title bar without minimise or maximise buttons, and no wider than the
// main window at its default size.

#include "Window.h"
#include "prefs/PreferencesFrm.h"
#include "sites/NewServerFrm.h"
#include "sites/SiteHost.h"
#include "sites/SiteManagerFrm.h"
#include "sites/SiteWizardFrm.h"

#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;

namespace {

struct NoSiteHost : TSiteHost {
    // This host stub reports no connection and ignores every request, so the site dialogs can be
    // built without a session.
    bool IsConnected() override { return false; }
    void FillConnectionBar(const std::string&, const std::string&, const std::string&,
                           const std::string&) override {}
    void SetLocalRoot(const std::string&) override {}
    void Connect(TEncryption) override {}
    void ChangeRemoteFolder(const std::string&) override {}
};

} // namespace

TEST(DialogFrame, NoDialogCanBeMinimisedOrMaximisedOrIsWiderThanTheDefaultWindow) {
    Window w;
    const int defaultWidth = w.Form->width();
    // The width bound below only means something once the default width is pinned at 600.
    ASSERT_EQ(defaultWidth, 600);
    NoSiteHost host;
    const auto sites = w.Program / "sites";
    // The site dialogs are given a fresh, empty sites folder under the program folder.
    std::filesystem::create_directory(sites);
    const TSiteStore store(sites);
    TSiteManagerForm manager(w.Form.get(), sites, host);
    TNewServerForm server(&manager, store, manager, std::nullopt);
    TSiteWizardForm wizard(w.Form.get(), sites);
    struct Case {
        const char* Name;
        QWidget* Dialog;
        bool Narrow; // the wizard's pages and whole page names still need a few pixels more
    } dialogs[] = {
        {"Preferences", w.Form->Preferences(), true},
        {"Site Manager", &manager, true},
        {"New Server", &server, true},
        {"Site Wizard", &wizard, true},
    };
    // Each dialog is shown and events are processed so its frame geometry includes the window
    // decoration. Each is hidden again before the next one is shown.
    for (auto [name, dialog, narrow] : dialogs) {
        dialog->show();
        QApplication::processEvents();
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << name;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << name;
        // In Qt, without CustomizeWindowHint the window system's default title-bar buttons come
        // back regardless of the other hints.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << name << ": the platform would add them";
        // frameGeometry counts the window border, so the whole dialog, not only its client area,
        // must fit within 600 pixels.
        EXPECT_LE(dialog->frameGeometry().width(), defaultWidth) << name;
        dialog->hide();
    }
}
