#pragma once
// The Preferences window: edits the preference keys and the ASCII extension list, and hands
// what it reads to the main window (session settings, keep-alive timer, queue-saving flag).

#include "PreferencesHost.h"
#include "SettingsKeys.h"

#include <QDialog>
#include <filesystem>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QWidget;

namespace lumatrove {

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    // The creator calls ReadSettings next, so the preferences are pushed before first use.
    TPreferencesForm(QWidget* parent, std::filesystem::path settingsFile,
                     std::filesystem::path extensionList, TPreferencesHost& host);

    void ReadSettings();
    void WriteSettings();
    bool Chosen(const TSettingKey& key, int value);
    // Opening: the extension list, ReadSettings, the log field's state, the "General" tab.
    void FormShow();
    // Closing by OK, Cancel or the close box: list and settings written, then read again.
    // Returns false (the window stays open) when that failed; the failure was shown.
    bool FormClose();

    // Shows the window modally, with the opening and closing steps.
    void Execute();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateFirewallFields();
    // The log file's field and its browse button go together.
    void EnableLogFile(bool on);
    void TryClose();

    TSettings Settings;
    std::filesystem::path ExtensionFile;
    TPreferencesHost& Host;

    QTabWidget* Pages;
    QLineEdit* TimeoutEdit;
    QCheckBox* LogToFileBox;
    QLineEdit* LogFileEdit;
    QWidget* LogFileBrowse;
    QCheckBox* TimeStampsBox;
    QCheckBox* SaveQueueBox;
    QLineEdit* NoopEdit;
    QCheckBox* PipelineBox;
    QComboBox* EncryptionList;
    QCheckBox* PassiveBox;
    QComboBox* FirewallList;
    QLineEdit* ProxyHostEdit;
    QLineEdit* ProxyPortEdit;
    QLineEdit* ProxyUserEdit;
    QLineEdit* ProxyPasswordEdit;
    QCheckBox* OverwriteBox;
    QCheckBox* ResumeBox;
    QComboBox* FailureList;
    QSpinBox* ConnectionsBox;
    QLineEdit* ExtensionEdit;
    QListWidget* ExtensionsList;
    bool Closing = false;
};

} // namespace lumatrove
