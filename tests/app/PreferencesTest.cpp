/*
 * Drives the Preferences dialog of a fresh test Window through its named child controls, then
 * checks what the dialog shows and what closing it writes to the settings text and the extension
 * list file. Edit queues the test's work on a zero-delay timer and then triggers the form's
 * PreferencesItem action to open the dialog. The queued callback runs the edits while the dialog
 * is up and closes it with a button, so each Edit call is one open-and-close cycle. Some tests
 * give the Window starting settings text in INI form to cover files written before a choice
 * existed.
 */
#include "Window.h"
#include "prefs/PreferencesFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumatrove;
using lumatrove::test::Window;
using Lines = std::vector<std::string>;

namespace {

// Dereferences the form's Preferences() without a check, so every caller relies on the dialog
// object existing once the Window is built.
TPreferencesForm& Prefs(const Window& w) {
    return *w.Form->Preferences();
}
// findChild searches all descendants of the dialog by objectName. A control that is missing or has
// another type throws with its name, so the test fails on a clear message instead of dereferencing
// null.
template <class T> T* Control(const Window& w, const char* name) {
    auto* control = Prefs(w).findChild<T*>(name);
    if (!control)
        throw std::runtime_error(name);
    return control;
}

// Opens the Preferences window, lets `edit` work on it, then presses `button`.
void Edit(Window& w, const std::function<void()>& edit, const char* button = "CancelButton") {
    // Queued before the trigger below so it is already pending when the dialog's event processing
    // starts. w is captured by reference and must outlive the dialog, while edit is copied into
    // the lambda.
    QTimer::singleShot(0, [&w, edit, button] {
        edit();
        // The default button is Cancel, which still saves the settings, as the first-start test
        // shows.
        Control<QPushButton>(w, button)->click();
        if (Prefs(w).isVisible()) // stayed open: close it for real for the test to go on
            QTimer::singleShot(0, [&w] { Prefs(w).done(0); });
    });
    // The action is looked up by name on the main form, not on the dialog.
    w.Form->findChild<QAction*>("PreferencesItem")->trigger();
}

} // namespace

TEST(Preferences, DefaultsOfAFirstStart) {
    Window w;
    Edit(w, [&] {
        EXPECT_EQ(Prefs(w).windowTitle().toStdString(), "Program Preferences");
        EXPECT_EQ(Control<QLineEdit>(w, "TimeoutEdit")->text().toStdString(), "30");
        EXPECT_EQ(Control<QLineEdit>(w, "NoopEdit")->text().toStdString(), "60");
        EXPECT_FALSE(Control<QCheckBox>(w, "LogToFileBox")->isChecked());
        EXPECT_FALSE(Control<QLineEdit>(w, "LogFileEdit")->isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(w, "SaveQueueBox")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(w, "PipelineBox")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(w, "PassiveBox")->isChecked());
        EXPECT_EQ(Control<QComboBox>(w, "FirewallList")->currentText().toStdString(), "No Proxies");
        EXPECT_TRUE(Control<QCheckBox>(w, "OverwriteBox")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(w, "ResumeBox")->isChecked());
        // Two rows, matching the "htm" and "txt" lines the list file is expected to hold after
        // closing.
        EXPECT_EQ(Control<QListWidget>(w, "ExtensionsList")->count(), 2);
        EXPECT_EQ(Control<QTabWidget>(w, "Pages")->currentIndex(), 0);
    });
    // Cancel saves like OK.
    EXPECT_NE(w.Settings().find("Connection Timout=30"), std::string::npos);
    EXPECT_NE(w.Settings().find("Pipeline Queries=1"), std::string::npos);
    // Each extension is followed by CRLF, and they are written in list order.
    EXPECT_EQ(test::ReadBytes(w.Program / "TarniFTPEXT.sav"), "htm\r\ntxt\r\n");
}

TEST(Preferences, EditsArePushedIntoTheLiveObjects) {
    Window w;
    Edit(
        w,
        [&] {
            Control<QLineEdit>(w, "TimeoutEdit")->setText("7");
            Control<QLineEdit>(w, "NoopEdit")->setText("0");
            Control<QCheckBox>(w, "PassiveBox")->setChecked(true);
            // A click toggles the box from its default of ticked to unticked, which is stored
            // below as "Pipeline Queries=0".
            Control<QCheckBox>(w, "PipelineBox")->click();
            // Index 4 is a proxy type that needs a host, so the host field becomes enabled. The
            // session later reports the same index as Firewall.Entry.
            Control<QComboBox>(w, "FirewallList")->setCurrentIndex(4);
            EXPECT_TRUE(Control<QLineEdit>(w, "ProxyHostEdit")->isEnabled());
            Control<QLineEdit>(w, "ProxyHostEdit")->setText("fw.example.org");
            Control<QLineEdit>(w, "ProxyPortEdit")->setText("2121");
            // Ticking Resume clears Overwrite, because the dialog keeps the two boxes from being
            // ticked together.
            Control<QCheckBox>(w, "ResumeBox")->click();
            EXPECT_FALSE(Control<QCheckBox>(w, "OverwriteBox")->isChecked())
                << "they exclude each other";
            // The file is expected to hold "CSV" afterwards, so the surrounding spaces and the
            // leading "*." are dropped and the case is kept.
            Control<QLineEdit>(w, "ExtensionEdit")->setText(" *.CSV ");
            Control<QPushButton>(w, "AddButton")->click();
            auto* list = Control<QListWidget>(w, "ExtensionsList");
            // The sorted list is now CSV, htm, txt, so row 1 is "htm". Removing it leaves "CSV"
            // and "txt" for the file.
            list->setCurrentRow(1);
            Control<QPushButton>(w, "RemoveButton")->click();
        },
        "OkButton");
    const TSessionPreferences& session = w.Form->SessionPreferences();
    // The "7" entered as seconds reaches the session as 7000 milliseconds.
    EXPECT_EQ(session.ConnectTimeout, 7000);
    // A NOOP interval of 0 leaves the keep-alive timer stopped.
    EXPECT_FALSE(w.Form->NoopTimer->isActive());
    EXPECT_TRUE(session.Passive);
    EXPECT_EQ(session.Firewall.Entry, 4) << "User@Site ";
    EXPECT_EQ(session.Firewall.Host, "fw.example.org");
    EXPECT_EQ(session.Firewall.Port, 2121);
    EXPECT_EQ(test::ReadBytes(w.Program / "TarniFTPEXT.sav"), "CSV\r\ntxt\r\n");
    EXPECT_NE(w.Settings().find("Resume Downloads=1"), std::string::npos);
    EXPECT_NE(w.Settings().find("Pipeline Queries=0"), std::string::npos);
}

TEST(Preferences, FailurePaths) {
    // An empty time-out at start-up: the integer error once, and start-up goes on.
    Window start("[Preferences]\r\nConnection Timout=\r\n");
    // The bad value is reported once, and the Window is still shown afterwards.
    EXPECT_EQ(start.Prompts->Errors(), Lines{"'' is not a valid integer value."});
    EXPECT_TRUE(start.Form->isVisible());

    // "User:Pass " with an empty port: closing shows the error and the window stays open,
    // with the file already written.
    Window w;
    bool stayedOpen = false;
    Edit(w, [&] {
        // Index 5 needs a port, so clicking OK with the port cleared shows the integer error and
        // keeps the dialog open.
        Control<QComboBox>(w, "FirewallList")->setCurrentIndex(5);
        Control<QLineEdit>(w, "ProxyPortEdit")->clear();
        Control<QPushButton>(w, "OkButton")->click();
        stayedOpen = Prefs(w).isVisible();
        // Switching back to "No Proxies" lets the Cancel that Edit clicks afterwards close without
        // a second error. That is why exactly one error is expected.
        Control<QComboBox>(w, "FirewallList")->setCurrentIndex(0);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(w.Prompts->Errors(), Lines{"'' is not a valid integer value."});

    // A stored type outside the list selects nothing and leaves the session's firewall alone.
    Window odd("[Proxies]\r\nProxy Type=9\r\n");
    // A stored type of 9 is outside the list and is not applied, so the session keeps entry 0.
    EXPECT_EQ(odd.Form->SessionPreferences().Firewall.Entry, 0);
    Edit(odd, [&] { EXPECT_EQ(Control<QComboBox>(odd, "FirewallList")->currentIndex(), -1); });
    // Because nothing is selected, closing writes the combo's -1 back.
    EXPECT_NE(odd.Settings().find("Proxy Type=-1"), std::string::npos);

    // A missing extension list: the failure is shown, the window is shown anyway.
    Window missing;
    // The file is removed after the Window is built, so only opening the dialog meets the missing
    // file.
    std::filesystem::remove(missing.Program / "TarniFTPEXT.sav");
    Edit(missing, [] {});
    ASSERT_EQ(missing.Prompts->Errors().size(), 1u);
    // rfind with position 0 is a starts-with test on the error text.
    EXPECT_EQ(missing.Prompts->Errors().front().rfind("Cannot open file \"", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(missing.Program / "TarniFTPEXT.sav"))
        << "closing writes it";
}

TEST(Preferences, TheLogFileBrowseButtonGoesWithItsField) {
    // Logging starts on, so the field and the browse button start enabled.
    Window w("[Preferences]\r\nLog events to file=1\r\n");
    Edit(w, [&] {
        auto* box = Control<QCheckBox>(w, "LogToFileBox");
        auto* field = Control<QLineEdit>(w, "LogFileEdit");
        auto* browse = Control<QWidget>(w, "LogFileBrowseButton");
        EXPECT_TRUE(field->isEnabled() && browse->isEnabled()) << "opened with logging on";
        // Starting from ticked, three clicks give unticked, ticked, unticked, and the field and
        // button follow the box each time.
        for (bool on : {false, true, false}) {
            box->click();
            EXPECT_EQ(box->isChecked(), on);
            EXPECT_EQ(field->isEnabled(), on);
            EXPECT_EQ(browse->isEnabled(), on);
        }
    });
    // The last state was unticked and Cancel saves, so the dialog reopens with logging off.
    Edit(w, [&] {
        EXPECT_FALSE(Control<QWidget>(w, "LogFileBrowseButton")->isEnabled()) << "opened off";
    });
}

TEST(Preferences, TheExtensionListIsSortedAndAFailedLoadKeepsWhatWasShown) {
    Window w;
    // Written out of order and in mixed case to show that loading sorts the list.
    test::WriteBytes(w.Program / "TarniFTPEXT.sav", "txt\r\nHTM\r\nbat\r\nasp\r\n");
    auto texts = [&w] {
        Lines lines;
        auto* list = Control<QListWidget>(w, "ExtensionsList");
        for (int i = 0; i < list->count(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    };
    Edit(w, [&] {
        // Sorted without regard to case: "HTM" comes between "bat" and "txt".
        EXPECT_EQ(texts(), (Lines{"asp", "bat", "HTM", "txt"}));
        Control<QLineEdit>(w, "ExtensionEdit")->setText("Ini");
        Control<QPushButton>(w, "AddButton")->click();
        // "Ini" goes after "HTM" and before "txt" by the same case-blind order.
        EXPECT_EQ(texts(), (Lines{"asp", "bat", "HTM", "Ini", "txt"}));
    });
    EXPECT_EQ(test::ReadBytes(w.Program / "TarniFTPEXT.sav"),
              "asp\r\nbat\r\nHTM\r\nIni\r\ntxt\r\n");

    // The file made unreadable: the list shows what it showed, and closing writes that.
    std::filesystem::remove(w.Program / "TarniFTPEXT.sav");
    // A directory with the file's name makes reading and writing the list both fail.
    std::filesystem::create_directory(w.Program / "TarniFTPEXT.sav");
    Edit(w, [&] { EXPECT_EQ(texts(), (Lines{"asp", "bat", "HTM", "Ini", "txt"})); });
    // One error from loading when the dialog opens and one from writing when it closes.
    ASSERT_EQ(w.Prompts->Errors().size(), 2u) << "opening and closing both fail";
    // With the path now absent, loading fails again but the list keeps its earlier rows, and
    // closing recreates the file from them.
    std::filesystem::remove(w.Program / "TarniFTPEXT.sav");
    Edit(w, [&] { EXPECT_EQ(texts(), (Lines{"asp", "bat", "HTM", "Ini", "txt"})); });
    EXPECT_EQ(test::ReadBytes(w.Program / "TarniFTPEXT.sav"),
              "asp\r\nbat\r\nHTM\r\nIni\r\ntxt\r\n");
}

TEST(Preferences, TheEncryptionChoiceIsWrittenOnlyOnceMade) {
    // Only a NOOP key, like a settings file from before the encryption choice existed.
    Window w("[Preferences]\r\nNOOP=60\r\n");
    auto list = [&w] { return Control<QComboBox>(w, "EncryptionList"); };
    Edit(w, [&] {
        EXPECT_EQ(list()->currentText().toStdString(), "Use plain FTP (not encrypted)");
        EXPECT_EQ(list()->count(), 4);
    });
    // A settings file from before the choice keeps its bytes while the choice is not made.
    const std::string untouched = w.Settings();
    EXPECT_EQ(untouched.find("Encryption"), std::string::npos);
    Edit(w, [] {});
    EXPECT_EQ(w.Settings(), untouched);

    // Choosing index 2 with OK is what first writes the Encryption key.
    Edit(
        w, [&] { list()->setCurrentIndex(2); }, "OkButton");
    EXPECT_NE(w.Settings().find("Encryption=2"), std::string::npos);
    Edit(w, [&] {
        EXPECT_EQ(list()->currentText().toStdString(), "Require explicit FTP over TLS");
        // Going back to plain is written as 0, because the key now exists.
        list()->setCurrentIndex(0);
    });
    EXPECT_NE(w.Settings().find("Encryption=0"), std::string::npos) << "plain again, once chosen";
}

// The queue run's two choices: the defaults keep today's behaviour, a file from before them
// keeps its bytes until one is made, and a number no choice has reads as the default.
TEST(Preferences, TheRunChoicesKeepTheirDefaultsAndAreWrittenOnlyOnceMade) {
    // One row per run choice. FailureList is a combo stored by index; ConnectionsBox is a spin box
    // stored by value. A hand-edited 99 for the spin box is expected to show as 10.
    struct Case {
        const char* Control;
        const char* Shown;  // the default as the control shows it
        const char* Choose; // another value, as the control shows it
        const char* Key;
        const char* Stored;        // that value in the file
        const char* StoredDefault; // the default in the file, once chosen
        const char* HandEdit;      // a number no choice has
        const char* HandEditShown; // and what the control makes of it
    } cases[] = {
        {"FailureList", "Stop the queue", "Go on with the next entry", "On Failure", "1", "0", "7",
         "Stop the queue"},
        {"ConnectionsBox", "1", "4", "Simultaneous Transfers", "4", "1", "99", "10"},
    };
    // A combo gives its current text; anything else is taken to be a QSpinBox, so a control of
    // another type would make the cast null.
    auto shown = [](QWidget* control) {
        if (auto* list = qobject_cast<QComboBox*>(control))
            return list->currentText().toStdString();
        return qobject_cast<QSpinBox*>(control)->text().toStdString();
    };
    // A combo is set by its visible text, a spin box by the number parsed from the text with
    // std::stoi.
    auto choose = [](QWidget* control, const std::string& text) {
        if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentText(QString::fromStdString(text));
        else
            qobject_cast<QSpinBox*>(control)->setValue(std::stoi(text));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        // A fresh Window for each case, so one case's writes cannot leak into the next.
        Window w("[Preferences]\r\nNOOP=60\r\n");
        auto control = [&] { return Control<QWidget>(w, c.Control); };
        // The Cancel close here is what produces the baseline bytes captured next.
        Edit(w, [&] { EXPECT_EQ(shown(control()), c.Shown); });
        const std::string untouched = w.Settings();
        Edit(
            w, [] {}, "OkButton");
        EXPECT_EQ(w.Settings(), untouched) << "a file from before the choice keeps its bytes";

        Edit(
            w, [&] { choose(control(), c.Choose); }, "OkButton");
        // Matching through "\r\n" keeps "=1" from also matching a longer value such as "=10".
        EXPECT_NE(w.Settings().find(std::string(c.Key) + "=" + c.Stored + "\r\n"),
                  std::string::npos);
        Edit(
            w,
            [&] {
                EXPECT_EQ(shown(control()), c.Choose);
                choose(control(), c.Shown);
            },
            "OkButton");
        // Setting the control back to its default still writes the key once a choice has been
        // made.
        EXPECT_NE(w.Settings().find(std::string(c.Key) + "=" + c.StoredDefault + "\r\n"),
                  std::string::npos)
            << "kept once chosen";

        // The hand-edited number is read from the [Transfer] section.
        Window edited(std::string("[Transfer]\r\n") + c.Key + "=" + c.HandEdit + "\r\n");
        Edit(edited,
             [&] { EXPECT_EQ(shown(Control<QWidget>(edited, c.Control)), c.HandEditShown); });
    }
}

TEST(Preferences, LogTimeStampsAreOffAndWrittenOnlyOnceTicked) {
    Window w("[Preferences]\r\nNOOP=60\r\n");
    auto box = [&w] { return Control<QCheckBox>(w, "TimeStampsBox"); };
    Edit(w, [&] { EXPECT_FALSE(box()->isChecked()); });
    // A settings file from before the box keeps its bytes while the box is not ticked.
    const std::string untouched = w.Settings();
    EXPECT_EQ(untouched.find("Time Stamps"), std::string::npos);
    Edit(
        w, [] {}, "OkButton");
    EXPECT_EQ(w.Settings(), untouched);

    // The first click ticks the box and writes "=1". The second unticks it and writes "=0", since
    // the key now exists. Each state is checked again on reopening.
    for (const bool on : {true, false}) {
        Edit(
            w, [&] { box()->click(); }, "OkButton");
        EXPECT_NE(w.Settings().find(on ? "Log Time Stamps=1" : "Log Time Stamps=0"),
                  std::string::npos);
        Edit(w, [&] { EXPECT_EQ(box()->isChecked(), on); });
    }
}

// The General tab's check boxes say what the user gets; their tooltips say how.
TEST(Preferences, CheckBoxesSayWhatTheUserGets) {
    Window w;
    const std::pair<const char*, const char*> boxes[] = {
        {"PipelineBox", "Faster folder listing on distant servers"},
        {"TimeStampsBox", "Show time stamps in the log"},
    };
    Edit(w, [&] {
        for (const auto& [name, text] : boxes) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Control<QCheckBox>(w, name)->text().toStdString(), text);
            EXPECT_FALSE(Control<QCheckBox>(w, name)->toolTip().isEmpty());
        }
        // indexOf returns -1 when the phrase is absent from the tooltip.
        EXPECT_NE(Control<QCheckBox>(w, "PipelineBox")->toolTip().indexOf("size and date"), -1);
    });
}
