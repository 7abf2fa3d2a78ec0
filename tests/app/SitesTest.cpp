/*
 * Drives the Site Manager, the Site Wizard and the New Server dialog against a sites folder of
 * .ftp files under the program folder. Tests seed profiles with TSiteStore::Write, open a dialog
 * through a menu action and act on it from a WhenModal handler while it is shown. Results are
 * checked in three places: the list rows, the files (read back key by key from the Setup section
 * or byte by byte), and the scripted prompts' Shown list, which keeps every message in the order
 * it appeared. The connect tests point profiles at local PyFtpServer instances and check the main
 * form afterwards.
 */
#include "AccessibleNames.h"
#include "Modal.h"
#include "Window.h"
#include "prefs/IniFile.h"
#include "sites/NewServerFrm.h"
#include "sites/SiteManagerFrm.h"
#include "sites/SiteWizardFrm.h"
#include "sites/uEncrypt.h"
#include "support/PyFtpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::WhenModal;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// A test window whose sites folder is created up front, so stores and dialogs can write into it at
// once.
struct Sites : Window {
    std::filesystem::path Folder = Program / "sites";
    explicit Sites(const std::string& settings = {}) : Window(settings) {
        std::filesystem::create_directory(Folder);
    }
    // Each call returns a fresh store over the folder, so it reads whatever the dialogs have
    // written so far.
    TSiteStore Store() const { return TSiteStore(Folder); }
    // The "<absent>" default tells a missing key from an empty one: a new profile's Port reads as
    // "", not "<absent>".
    std::string Value(const std::string& name, const std::string& key) const {
        TIniFile ini(Folder / (name + ".ftp"));
        return ini.ReadString("Setup", key, "<absent>");
    }
    // The manager is shown modally, so act runs inside it; afterwards the manager is rejected
    // unless act already closed it, for example through a successful connect, so that trigger
    // returns.
    void OpenManager(std::function<void(TSiteManagerForm*)> act) {
        WhenModal<TSiteManagerForm>([act](TSiteManagerForm* m) {
            act(m);
            if (m->isVisible())
                m->reject();
        });
        Form->findChild<QAction*>("SiteManagerItem")->trigger();
    }
};

// Every row whose first column equals the name is selected, so two rows with the same name are
// both taken.
void Select(TSiteManagerForm* m, const std::string& name) {
    m->SitesView->clearSelection();
    for (int i = 0; i < m->SitesView->topLevelItemCount(); ++i)
        if (m->SitesView->topLevelItem(i)->text(0).toStdString() == name)
            m->SitesView->topLevelItem(i)->setSelected(true);
}

// The first column of each row, top to bottom, as the manager lists them.
Lines Rows(TSiteManagerForm* m) {
    Lines rows;
    for (int i = 0; i < m->SitesView->topLevelItemCount(); ++i)
        rows.push_back(m->SitesView->topLevelItem(i)->text(0).toStdString());
    return rows;
}

// Fills a New Server dialog and presses OK; `edit` may change more before.
void FillAndSave(TNewServerForm* d, const std::string& profile, const std::string& server,
                 const std::string& user, std::function<void(TNewServerForm*)> edit = {}) {
    d->ProfileEdit->setText(QString::fromStdString(profile));
    d->FTPServerEdit->setText(QString::fromStdString(server));
    d->UserEdit->setText(QString::fromStdString(user));
    // The edit runs after the three fields are set, so it can change them as well as other fields.
    if (edit)
        edit(d);
    d->findChild<QPushButton*>("OkButton")->click();
}

} // namespace

// Three actions with nothing selected give only two messages: Properties on an empty selection
// shows nothing.
TEST(SiteManager, AnEmptySitesFolder) {
    Sites s;
    s.OpenManager([&](TSiteManagerForm* m) {
        EXPECT_EQ(m->windowTitle().toStdString(), "Site Manager");
        EXPECT_EQ(m->SitesView->topLevelItemCount(), 0);
        m->ConnectAction->trigger();
        m->DeleteAction->trigger();
        m->PropertiesAction->trigger();
    });
    EXPECT_EQ(s.Prompts->Shown,
              (Lines{"Information|Please select server profile before connecting.",
                     "Information|Please select server profile to delete."}));
}

TEST(SiteWizard, WritesTheTenKeysWithAndWithoutFolders) {
    Sites s;
    auto run = [&](const char* name, const char* local, const char* remote) {
        // The handler captures by value, so it holds copies of the three pointers given to run.
        WhenModal<TSiteWizardForm>([=](TSiteWizardForm* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), "Site Wizard");
            w->ProfileEdit->setText(name);
            w->next();
            w->FTPServerEdit->setText("ftp.example.org");
            w->next();
            w->UserEdit->setText("alice");
            w->PasswordEdit->setText("pa55");
            // The wizard's password field is expected to show plain text, not dots.
            EXPECT_EQ(w->PasswordEdit->echoMode(), QLineEdit::Normal) << "shown as typed";
            w->next();
            w->LocalDir->setText(local);
            w->RemoteDir->setText(remote);
            w->next();
            w->button(QWizard::FinishButton)->click();
        });
        s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
    };
    // The first profile has empty folders, and the expected file shows they are written as "/".
    run("Plain", "", "");
    run("Folders", "/srv/data", "/pub");
    // The whole file is compared byte for byte, so the key order, the fixed description, Port=21,
    // Anonymous=0 and the empty Email are all part of the check; the password is expected only in
    // its scrambled form.
    const std::string expected =
        "[Setup]\nProfile=Plain\nDescription=Created by SiteWizard\nFTP Server=ftp.example.org\n"
        "Port=21\nAnonymous=0\nUser=alice\nPassword=" +
        ScrambleText("pa55", PasswordKey) + "\nEmail=\nRemote Dir=/\nLocal Dir=/\n";
    EXPECT_EQ(test::ReadBytes(s.Folder / "Plain.ftp"), expected);
    EXPECT_EQ(s.Value("Folders", "Remote Dir"), "/pub");
    EXPECT_EQ(s.Value("Folders", "Local Dir"), "/srv/data");
    // The typed password must not appear in the file in plain text.
    EXPECT_EQ(test::ReadBytes(s.Folder / "Plain.ftp").find("pa55"), std::string::npos);
}

TEST(SiteWizard, ChecksDuplicatesAndCancel) {
    Sites s;
    // The ten fields follow the file's key order: profile, description, server, port, anonymous
    // flag, user, password, e-mail, remote folder, local folder.
    s.Store().Write({"Taken", "", "h", "21", false, "u", "", "", "/", "/"});
    WhenModal<TSiteWizardForm>([&](TSiteWizardForm* w) {
        // Page ids start at 0; an empty name keeps the wizard on the first page and shows a
        // message.
        w->next(); // empty name
        EXPECT_EQ(w->currentId(), 0);
        w->ProfileEdit->setText("Taken");
        // The taken name passes the first page; the duplicate is found only at Finish.
        w->next();
        w->next(); // empty server
        EXPECT_EQ(w->currentId(), 1);
        w->FTPServerEdit->setText("h");
        w->next();
        // An empty user name shows the third message; the next line fills it before going on.
        w->next(); // empty user
        w->UserEdit->setText("u");
        w->next();
        w->next();
        w->button(QWizard::FinishButton)->click();
        EXPECT_TRUE(w->isVisible()) << "the duplicate keeps the wizard open";
        // Four steps back return to page 0, where a new name makes the same pages pass again.
        for (int i = 0; i < 4; ++i)
            w->back();
        w->ProfileEdit->setText("Fresh");
        for (int i = 0; i < 4; ++i)
            w->next();
        w->button(QWizard::FinishButton)->click();
    });
    s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
    EXPECT_EQ(s.Prompts->Shown,
              (Lines{"Information|Please enter profile name",
                     "Information|Please enter FTP server information",
                     "Information|Please enter user name.",
                     "Information|There is already a profile with the same name.\rPlease choose a "
                     "different profile name."}));
    EXPECT_TRUE(std::filesystem::exists(s.Folder / "Fresh.ftp"));

    // Cancel must leave no file behind.
    WhenModal<TSiteWizardForm>([](TSiteWizardForm* w) {
        w->ProfileEdit->setText("Never");
        w->button(QWizard::CancelButton)->click();
    });
    s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
    EXPECT_FALSE(std::filesystem::exists(s.Folder / "Never.ftp"));
}

TEST(NewServer, AddValidateEditAndRename) {
    Sites s;
    s.OpenManager([&](TSiteManagerForm* m) {
        // The four checks, in order.
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            auto ok = d->findChild<QPushButton*>("OkButton");
            ok->click();
            EXPECT_EQ(d->Pages->currentIndex(), 0);
            EXPECT_TRUE(d->ProfileEdit->styleSheet().contains("yellow"));
            d->ProfileEdit->setText("Work");
            ok->click();
            EXPECT_EQ(d->Pages->currentIndex(), 1);
            d->FTPServerEdit->setText("ftp.example.org");
            // Ticking Anonymous with no e-mail triggers the third warning; unticking it again
            // moves the check on to the user and password.
            d->AnonymousCheckbox->click();
            ok->click();
            d->AnonymousCheckbox->click();
            ok->click();
            EXPECT_TRUE(d->UserEdit->styleSheet().contains("yellow"));
            EXPECT_TRUE(d->PasswordEdit->styleSheet().contains("yellow"));
            FillAndSave(d, "Work", "ftp.example.org", "bob");
        });
        m->AddAction->trigger();
        EXPECT_EQ(Rows(m), Lines{"Work"});
        // The key exists but is empty, as the "<absent>" default shows.
        EXPECT_EQ(s.Value("Work", "Port"), "") << "a new profile starts with an empty port";

        // A new profile with the same name is refused; the dialog stays open.
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            FillAndSave(d, "Work", "other", "x");
            EXPECT_TRUE(d->isVisible());
            d->reject();
        });
        m->AddAction->trigger();

        // Edit: the empty port shows as 21; renaming writes the new file and removes the old.
        Select(m, "Work");
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            EXPECT_EQ(d->PortEdit->text().toStdString(), "21");
            EXPECT_EQ(d->UserEdit->text().toStdString(), "bob");
            d->ProfileEdit->setText("Office");
            d->findChild<QPushButton*>("OkButton")->click();
        });
        m->PropertiesAction->trigger();
        // The rename shows up in the list at once, and the old file is gone (checked once the
        // manager closes).
        EXPECT_EQ(Rows(m), Lines{"Office"});
    });
    EXPECT_EQ(s.Prompts->Shown,
              (Lines{"Warning|Please enter a profile name",
                     "Warning|Please enter FTP server information.",
                     "Warning|If using anonymous authentication, please enter e-mail address.",
                     "Warning|Please provide user name and password.  ",
                     "Information|There is already a profile with the same name.\rPlease choose a "
                     "different profile name."}));
    EXPECT_FALSE(std::filesystem::exists(s.Folder / "Work.ftp"));
    // Saving the edit wrote the 21 that was displayed.
    EXPECT_EQ(s.Value("Office", "Port"), "21") << "the edit showed and saved 21 for the empty port";
    EXPECT_EQ(s.Value("Office", "Remote Dir"), "/");
    EXPECT_EQ(s.Value("Office", "Local Dir"), "/");
}

TEST(NewServer, AnonymousPageRuleAndRenameOntoAnotherProfile) {
    Sites s;
    s.Store().Write({"A", "", "a.example", "21", false, "ua", "pa", "", "/", "/"});
    s.Store().Write({"B", "", "b.example", "21", false, "ub", "pb", "", "/", "/"});
    s.OpenManager([&](TSiteManagerForm* m) {
        Select(m, "A");
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            // Ticking disables the user field but keeps its text; only a page change made by the
            // user empties it.
            d->AnonymousCheckbox->click();
            EXPECT_FALSE(d->UserEdit->isEnabled());
            EXPECT_EQ(d->UserEdit->text().toStdString(), "ua") << "ticking keeps the fields";
            // A failed check that brings the page up does not run the page rule.
            d->findChild<QPushButton*>("OkButton")->click();
            EXPECT_EQ(d->Pages->currentIndex(), 1);
            EXPECT_EQ(d->UserEdit->text().toStdString(), "ua") << "a check's page change";
            // The user's own page change does, by keyboard as by mouse.
            QTest::keyClick(d->Pages, Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_EQ(d->Pages->currentIndex(), 2);
            d->UserEdit->setText("ua");
            QTest::keyClick(d->Pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(d->Pages->currentIndex(), 1);
            EXPECT_EQ(d->UserEdit->text().toStdString(), "") << "the page change empties them";
            // A click on the tab of the page already in front changes nothing.
            d->UserEdit->setText("again");
            auto* tabs = d->Pages->tabBar();
            // Clicking the tab already in front changes nothing; leaving to page 0 and clicking
            // back empties the field.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            EXPECT_EQ(d->UserEdit->text().toStdString(), "again");
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            EXPECT_EQ(d->UserEdit->text().toStdString(), "") << "brought to the front by mouse";
            d->EmailEdit->setText("me@example.org");
            // Renaming onto the existing B replaces its file with A's data, and A.ftp is removed.
            d->ProfileEdit->setText("B");
            d->findChild<QPushButton*>("OkButton")->click();
        });
        m->PropertiesAction->trigger();
        EXPECT_EQ(Rows(m), Lines{"B"});
    });
    EXPECT_FALSE(std::filesystem::exists(s.Folder / "A.ftp"));
    EXPECT_EQ(s.Value("B", "FTP Server"), "a.example") << "written over without a question";
    EXPECT_EQ(s.Value("B", "Anonymous"), "1");
    // The user was emptied by the page rule, so B is saved as anonymous with no user.
    EXPECT_EQ(s.Value("B", "User"), "");
}

TEST(NewServer, AMissingSitesFolderKeepsTheDialogOpen) {
    Sites s;
    s.OpenManager([&](TSiteManagerForm* m) {
        // The folder is removed after the manager is open, so only the New Server dialog's save
        // meets the missing folder.
        std::filesystem::remove(s.Folder);
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            FillAndSave(d, "Lost", "h", "u");
            // A failed write keeps the dialog open with an error box, so the handler rejects it.
            EXPECT_TRUE(d->isVisible());
            d->reject();
        });
        m->AddAction->trigger();
    });
    EXPECT_EQ(s.Prompts->Errors(),
              Lines{"Unable to write to " + (s.Folder / "Lost.ftp").string() + "."});
}

TEST(SiteManager, DeleteAndAFileListedUnderItsProfileKey) {
    Sites s;
    s.Store().Write({"Keep", "", "h", "21", false, "u", "", "", "/", "/"});
    // This file's name differs from its Profile value; the list shows the value, so "Shown"
    // appears twice.
    test::WriteBytes(s.Folder / "file-name.ftp", "[Setup]\nProfile=Shown\n");
    s.Store().Write({"Shown", "the real one", "h", "21", false, "u", "", "", "/", "/"});
    // The scripted answers serve the two delete confirmations, in order: No first, then Yes.
    s.Prompts->Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
    s.OpenManager([&](TSiteManagerForm* m) {
        EXPECT_EQ(Rows(m), (Lines{"Shown", "Keep", "Shown"}));
        Select(m, "Keep");
        m->DeleteAction->trigger(); // No
        EXPECT_EQ(m->SitesView->topLevelItemCount(), 3);
        m->SitesView->clearSelection();
        m->SitesView->topLevelItem(0)->setSelected(true); // the row from file-name.ftp
        // The row is deleted through its Profile value, so Shown.ftp goes while file-name.ftp
        // stays.
        m->DeleteAction->trigger(); // Yes: deletes Shown.ftp, the file named after the value
    });
    EXPECT_TRUE(std::filesystem::exists(s.Folder / "file-name.ftp"));
    EXPECT_FALSE(std::filesystem::exists(s.Folder / "Shown.ftp"));
    EXPECT_TRUE(std::filesystem::exists(s.Folder / "Keep.ftp"));
}

TEST(SiteManager, ConnectsNamedAndAnonymousProfiles) {
    test::PyFtpServer server;
    std::filesystem::create_directory(server.Root() / "pub");
    test::WriteBytes(server.Root() / "pub" / "in-pub.txt", "x");
    Sites s;
    const std::string port = std::to_string(server.Port());
    // This profile's remote folder is /pub, which holds the only listed file, and its local folder
    // is the work folder.
    s.Store().Write({"Named", "", "127.0.0.1", port, false, test::PyFtpServer::User,
                     test::PyFtpServer::Password, "", "/pub", s.Work.path().string()});
    s.Store().Write(
        {"Anon", "", "127.0.0.1", port, true, "ignored", "ignored", "me@example.org", "/", "/"});
    bool closed = false;
    s.OpenManager([&](TSiteManagerForm* m) {
        Select(m, "Named");
        m->ConnectAction->trigger();
        // Read inside the handler, because OpenManager rejects the manager afterwards and would
        // hide whether the connect closed it.
        closed = !m->isVisible();
    });
    s.Settle();
    ASSERT_TRUE(s.Prompts->Errors().empty()) << s.Prompts->Errors().front();
    EXPECT_TRUE(closed) << "a successful connect closes the Site Manager";
    EXPECT_EQ(s.Form->UserEdit->text().toStdString(), test::PyFtpServer::User);
    EXPECT_EQ(s.Form->PasswordEdit->text().toStdString(), test::PyFtpServer::Password);
    EXPECT_EQ(s.Form->RemotePathBar->text().toStdString(), "/pub/");
    EXPECT_EQ(s.Form->FTPView->topLevelItem(0)->text(0).toStdString(), "in-pub.txt");
    EXPECT_EQ(s.Form->LocalFolder(), s.Work.path().string());

    s.OpenManager([&](TSiteManagerForm* m) {
        Select(m, "Anon");
        m->ConnectAction->trigger();
    });
    // A second connect while a session is open is refused with an error message.
    EXPECT_EQ(s.Prompts->Shown.back(), "Error|Already connected to server.");

    s.Form->DisconnectAction->trigger();
    s.Settle();
    s.OpenManager([&](TSiteManagerForm* m) {
        Select(m, "Anon");
        m->ConnectAction->trigger();
    });
    s.Settle();
    // An anonymous profile ignores its stored user and password: it logs in as anonymous with the
    // e-mail as password.
    EXPECT_EQ(s.Form->UserEdit->text().toStdString(), "anonymous");
    EXPECT_EQ(s.Form->PasswordEdit->text().toStdString(), "me@example.org");
    EXPECT_TRUE(s.Form->IsSessionConnected());
    EXPECT_EQ(s.Form->RemotePathBar->text().toStdString(), "/");
}

TEST(SiteWizard, OnlyTheFirstPageHasAHeaderAndTheRouteMapShowsWholeNames) {
    Sites s;
    WhenModal<TSiteWizardForm>([&](TSiteWizardForm* w) {
        const Lines names{"Welcome to the FTP Site Wizard", "Server Details", "Logon Credentials",
                          "Starting Directories", "Finish"};
        auto* map = w->findChild<QListWidget*>("RouteMap");
        ASSERT_EQ(map->count(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(map->item(i)->text().toStdString(), names[size_t(i)]);
            // The current page's name is drawn bold; a long name wraps, whole, within its row.
            QFont bold = map->item(i)->font();
            bold.setBold(true);
            const QRect row = map->visualItemRect(map->item(i));
            // Word wrap within the row's width and a tall enough rectangle give the size the whole
            // name needs, which must fit the row.
            const QRect needed = QFontMetrics(bold).boundingRect(
                QRect(0, 0, row.width(), 10000), Qt::TextWordWrap, map->item(i)->text());
            EXPECT_LE(row.right(), map->viewport()->width()) << names[size_t(i)];
            EXPECT_LE(needed.width(), row.width()) << names[size_t(i)];
            EXPECT_LE(needed.height(), row.height()) << names[size_t(i)];
        }
        EXPECT_EQ(w->page(0)->title().toStdString(), names[0]);
        EXPECT_FALSE(w->page(0)->subTitle().isEmpty());
        // Pages 1 to 4 have neither title nor subtitle, so no header band is drawn on them.
        for (int id = 1; id < 5; ++id)
            EXPECT_TRUE(w->page(id)->title().isEmpty() && w->page(id)->subTitle().isEmpty())
                << "no header band on page " << id;
        w->reject();
    });
    s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
}

TEST(SiteWindows, EveryFieldIsNamedForScreenReaders) {
    Sites s;
    std::vector<std::pair<std::string, std::string>> names; // field, name heard
    auto hear = [&names](QDialog* dialog, const std::string& which,
                         std::initializer_list<QWidget*> fields) {
        // UnnamedFields must return an empty list, meaning every field in the dialog has a name
        // for screen readers.
        EXPECT_EQ(test::UnnamedFields(dialog), Lines{});
        for (QWidget* field : fields)
            names.emplace_back(which + " " + field->objectName().toStdString(),
                               test::AccessibleName(field));
        // Rejecting ends the dialog's modal loop, so the menu action or trigger returns.
        dialog->reject();
    };
    s.OpenManager([&](TSiteManagerForm* m) {
        WhenModal<TNewServerForm>([&](TNewServerForm* d) {
            hear(d, "server", {d->PortEdit, d->LocalDir});
        });
        m->AddAction->trigger();
    });
    WhenModal<TSiteWizardForm>([&](TSiteWizardForm* w) {
        hear(w, "wizard", {w->LocalDir, w->RemoteDir});
    });
    s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
    // Each field is heard by the text of its own label.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{
                         {"server PortEdit", "Port:"},
                         {"server LocalDir", "Starting Local Directory:"},
                         {"wizard LocalDir", "Local Directory:"},
                         {"wizard RemoteDir", "Remote Directory:"}}));
}

TEST(SiteWindows, TheEncryptionChoiceIsShownEditedAndListed) {
    Sites s;
    s.Store().Write({"Old", "", "h", "21", false, "u", "", "", "/", "/"});
    WhenModal<TSiteWizardForm>([](TSiteWizardForm* w) {
        w->ProfileEdit->setText("Wizard");
        w->next();
        // The encryption list starts at index 0, plain FTP, unless another is chosen.
        EXPECT_EQ(w->EncryptionList->currentIndex(), 0) << "plain FTP unless chosen";
        w->FTPServerEdit->setText("ftp.example.org");
        w->EncryptionList->setCurrentIndex(3);
        // The user name is set before every step, so it is filled when the credentials page checks
        // it.
        for (int page = 1; page < 4; ++page) {
            w->UserEdit->setText("u");
            w->next();
        }
        w->button(QWizard::FinishButton)->click();
    });
    s.Form->findChild<QAction*>("SiteWizardItem")->trigger();
    // The file stores the index of the choice, here 3.
    EXPECT_EQ(s.Value("Wizard", "Encryption"), "3");

    auto column = [](TSiteManagerForm* m, int column) {
        Lines texts;
        for (int i = 0; i < m->SitesView->topLevelItemCount(); ++i)
            texts.push_back(m->SitesView->topLevelItem(i)->text(column).toStdString());
        return texts;
    };
    s.OpenManager([&](TSiteManagerForm* m) {
        EXPECT_EQ(m->SitesView->headerItem()->text(4).toStdString(), "Encryption");
        // The fifth column names the profile's choice in list order: Old is plain, and Wizard,
        // saved as 3, is listed as Implicit TLS.
        EXPECT_EQ(column(m, 4), (Lines{"Plain FTP", "Implicit TLS"}));
        Select(m, "Wizard");
        WhenModal<TNewServerForm>([](TNewServerForm* d) {
            EXPECT_EQ(d->EncryptionList->currentText().toStdString(),
                      "Require implicit FTP over TLS");
            d->reject();
        });
        m->PropertiesAction->trigger();
        Select(m, "Old");
        WhenModal<TNewServerForm>([](TNewServerForm* d) {
            EXPECT_EQ(d->EncryptionList->currentIndex(), 0);
            // Index 1 is saved as "1" and listed as TLS if available.
            d->EncryptionList->setCurrentIndex(1);
            d->findChild<QPushButton*>("OkButton")->click();
        });
        m->PropertiesAction->trigger();
        EXPECT_EQ(column(m, 4), (Lines{"TLS if available", "Implicit TLS"}));
        WhenModal<TNewServerForm>([](TNewServerForm* d) {
            // A new profile starts at index 0 whatever the profile selected in the list.
            EXPECT_EQ(d->EncryptionList->currentIndex(), 0) << "a new profile starts plain";
            FillAndSave(d, "New", "h", "u",
                        [](TNewServerForm* n) { n->EncryptionList->setCurrentIndex(2); });
        });
        m->AddAction->trigger();
    });
    EXPECT_EQ(s.Value("Old", "Encryption"), "1");
    EXPECT_EQ(s.Value("New", "Encryption"), "2");
}

// A profile connects as it says, whatever the Preferences' default: a profile from before the
// choice connects with plain FTP as it always did.
TEST(SiteManager, AProfileConnectsWithItsOwnEncryption) {
    test::PyFtpServer secure("127.0.0.1", test::PyFtpServer::Tls::Required);
    test::PyFtpServer plain;
    // The Preferences default is 2; the checks below show that neither profile uses it.
    Sites s("[Preferences]\r\nEncryption=2\r\n");
    SiteProfile tls{"Secure",
                    "",
                    "127.0.0.1",
                    std::to_string(secure.Port()),
                    false,
                    test::PyFtpServer::User,
                    test::PyFtpServer::Password,
                    "",
                    "/",
                    "/"};
    // Only this profile sets an encryption; Old keeps the default from Write, which connects with
    // plain FTP.
    tls.Encryption = TEncryption::RequireExplicit;
    s.Store().Write(tls);
    s.Store().Write({"Old", "", "127.0.0.1", std::to_string(plain.Port()), false,
                     test::PyFtpServer::User, test::PyFtpServer::Password, "", "/", "/"});
    // The one scripted trust answer serves the secure server's certificate; a second certificate
    // question would be answered No.
    s.Prompts->TrustAnswers = {TTrustAnswer::Once};
    for (const char* profile : {"Secure", "Old"}) {
        SCOPED_TRACE(profile);
        s.OpenManager([&](TSiteManagerForm* m) {
            Select(m, profile);
            m->ConnectAction->trigger();
        });
        s.Settle();
        ASSERT_TRUE(s.Prompts->Errors().empty()) << s.Prompts->Errors().front();
        EXPECT_TRUE(s.Form->IsSessionConnected());
        // Each connect is followed by a disconnect, because a connect while a session is open is
        // refused.
        s.Form->DisconnectAction->trigger();
        s.Settle();
    }
    EXPECT_EQ(s.Prompts->Certificates.size(), 1u);
    // The secure server's first command is AUTH TLS, and the plain server's first is USER, so the
    // Preferences default did not apply to Old.
    EXPECT_EQ(secure.Commands().front(), "AUTH TLS");
    EXPECT_EQ(plain.Commands().front(), "USER tester");
}
