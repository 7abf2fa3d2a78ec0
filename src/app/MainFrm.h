#pragma once
// The main window: local folders on the left, the server's folder on the right, the log and
// the queue below, the connection bar and the menus. It owns the session thread, which owns
// the one FTP session: the window only sends it operations and shows what comes back.

#include "SessionLogFile.h"
#include "prefs/Encryption.h"
#include "prefs/PreferencesHost.h"
#include "queue/QueueModel.h"
#include "session/SessionThread.h"

#include <QColor>
#include <QMainWindow>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace lumatrove {

class TLocalRefresh;
class TQueueMirror;
class TShareSplitter;
class TPreferencesForm;

// Where the program's files are: the help document in the program's folder; the settings file,
// the extension list and "sites" in the settings folder (empty: the program's folder, as for a
// portable copy); the queue file by bare name in the working folder.
struct TProgramPaths {
    std::filesystem::path ProgramFolder;
    std::filesystem::path QueueFile = "queue.sav";
    std::filesystem::path SettingsFolder{};
    const std::filesystem::path& FilesFolder() const {
        return SettingsFolder.empty() ? ProgramFolder : SettingsFolder;
    }
    std::filesystem::path SettingsFile() const;
    std::filesystem::path ExtensionList() const;
    std::filesystem::path HelpFile() const;
    std::filesystem::path SitesFolder() const;
};

// Log colours.
namespace logcolor {
inline const QColor Black{0x00, 0x00, 0x00};
inline const QColor Fuchsia{0xFF, 0x00, 0xFF};
inline const QColor Maroon{0x80, 0x00, 0x00};
inline const QColor Blue{0x00, 0x00, 0xFF};
inline const QColor Green{0x00, 0x80, 0x00};
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Purple{0x80, 0x00, 0x80};
} // namespace logcolor

class TMainForm : public QMainWindow, public TPreferencesHost {
    Q_OBJECT
public:
    explicit TMainForm(TProgramPaths paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    const TProgramPaths& Paths() const { return ProgramPaths; }

    // Creates the Preferences window, which reads and pushes the preferences (a failure of
    // that reading is thrown after the window exists).
    void CreatePreferences();
    TPreferencesForm* Preferences() const { return PreferencesForm.get(); }

    void SetNoopInterval(int milliseconds) override;
    void SetSaveQueueOnExit(bool save) override { SaveQueueOnExitFlag = save; }
    bool SaveQueueOnExit() const { return SaveQueueOnExitFlag; }
    void SetConnectTimeout(int milliseconds) override;
    void SetPassive(bool passive) override;
    void SetFirewall(const TFirewallPreference& firewall) override;
    const TSessionPreferences& SessionPreferences() const { return Session->Preferences(); }
    // How a queue run waits before it reconnects; null for the time it is given.
    void SetReconnectPause(TReconnectPause pause) { Session->SetReconnectPause(std::move(pause)); }

    // The connection state as the session's events reported it.
    bool IsSessionConnected() const { return Session->Connected(); }
    // An operation of the session is asked for or running.
    bool SessionBusy() const { return Session->Busy() || NoopPending; }
    // An operation other than the queue run waits on the session: Disconnect cuts it short.
    bool CancellableOperation() const { return Session->Busy() && !RunActive(); }

    void SetControls();
    // Adds a coloured line to the log (and the log file); safe from any thread.
    void AddLogLine(const std::string& text, const QColor& color);
    // Runs `call` on the window thread after what was posted before it; from any thread.
    void PostFromSession(std::function<void()> call);
    Q_INVOKABLE void RunPostedCall();
    // Which connection of a run with several the lines being added come from ("[2] "); empty
    // otherwise. Each line of the log and of the log file begins with it, after the time.
    std::string LogPrefix;
    void DisplayFTP();
    void ConnectButtonClick();
    void FormShow();
    // Returns false when closing failed and the window stays open.
    bool FormClose();
    void ExitClick();
    void NoopTimerTick();

    // One operation on the session at a time: false (after a short message) while a queue run
    // or another operation has the session.
    bool SessionFree();

    // The queue's entries, head first; the list shows them.
    std::vector<QueueEntry> QueueRows() const;
    void SetQueueRows(const std::vector<QueueEntry>& rows);
    void AppendQueueRow(const QueueEntry& entry);
    void AppendQueueRows(const std::vector<QueueEntry>& entries);

    // Queueing commands.
    void UploadButtonClick();
    void DownloadButtonClick();
    void DeleteSelectedClick();
    void MoveItemUp();
    void MoveItemDown();
    void RemoveFromQueue();
    void ClearEntireQueue();
    void ChangeDestinationPath();
    // Esc: the folder walk of a queueing command stops; nothing of it is queued.
    void CancelFolderWalk();
    bool FolderWalkActive() const { return WalkActive; }

    // The transfer worker: one run at a time.
    void TransferButtonClick();
    bool RunActive() const { return Session->RunActive(); }

    // The profile windows, each a new instance shown modally.
    void OpenSiteManager();
    // The Site Manager's connect: the connect command (a host without a scheme encrypted as
    // `encryption` says), then the event loop turns until it has ended; throws a silent abort
    // when it did not log in (its failure has been shown).
    void ConnectAndWait(TEncryption encryption);
    void ChangeRemoteFolder(const std::string& folder);
    void OpenSiteWizard();

    // Direct commands.
    void MakeRemoteFolder();
    void RenameRemoteEntry();
    void ViewRemoteFile();
    void SendFtpCommand();
    void MakeLocalFolder();

    // The remote path bar's bytes: the current folder and "/", "Not connected" at first.
    std::string RemotePath() const;
    std::string LocalFolder() const;
    void SetLocalRoot(const std::string& folder);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void BuildWorkArea();
    void BuildBottomPanel();
    void BuildStatusBar();
    void BindSession();
    void ReadSettings();
    void WriteSettings();
    void ToggleBottomPanel();
    void ShowHelp();
    void ShowAbout();
    void SpinPort(int step);
    // The connect command: the field check, then the session opens with the bar's fields; a
    // host without a scheme is encrypted as `encryption` says, or as the Preferences say.
    void ConnectFromBar(std::optional<TEncryption> encryption);
    void OpenSessionFromFields(std::optional<TEncryption> encryption = std::nullopt);
    TEncryption DefaultEncryption() const;
    // Cuts the running operation short, a certificate question it waits for included.
    void AbortSession();
    void DisconnectClick();
    void FTPClientStatus(TNetStatus status, const std::string& text);
    void FTPClientWorkBegin(int64_t maximum);
    void FTPClientWork(int64_t count);
    void FTPClientWorkEnd(bool completed);
    // The lock in the status bar: shown while the logged-in connection is encrypted.
    void ShowSecurity(const TSessionSecurity& security);
    void ShowRemoteRows(const std::vector<TRemoteRow>& rows,
                        const std::optional<std::string>& folder);
    void ShowRemotePath(const std::string& path);
    // The end of a window operation: busy cursor off, `after` on success, a failure shown.
    TSessionDone Ended(std::function<void()> after = {});
    void RemoteDoubleClick();
    void DirectoryUp();
    void RefreshClick();
    void HeaderClicked(QTreeWidget* list, int column);
    void SortByName();
    void SelectAll();
    void CopyRows(QTreeWidget* list);
    void LocalDoubleClick(const QModelIndex& index);
    void BrowseLocalFolder();
    void AppendLogLine(const QString& text, const QColor& color);
    void InstallLogDelegate();

    friend class TWindowSessionView;
    void BindCommands();
    void RunEnded();
    // Closing: the running operation is cut short and the window waits, still answering,
    // for the session thread to let go, a couple of seconds at most.
    void StopSession();
    void EnableTransferControls(bool enabled);
    // The queue list follows the queue model from here on.
    void BindQueue();
    // The identities of the selected queue rows, top first.
    std::vector<uint64_t> SelectedQueueIds() const;
    void MoveSelectedRows(int step);
    std::vector<QTreeWidgetItem*> SelectedRemoteRows() const;
    // SIZE of each remote name, then a walk of those that are folders; `entriesFor` makes a
    // name's entries from its size and, for a folder, what the walk found. A deletion's walks
    // look for links (TFolderWalkRequest::FindLinks).
    void QueueRemote(
        std::vector<std::string> names,
        std::function<std::vector<QueueEntry>(const std::string&, int64_t, const TWalkResult*)>
            entriesFor,
        bool deletion = false);
    // Walks the folders on the session thread, counting in the status bar what it finds, then
    // queues what `entries` makes of the results; a cancelled walk queues nothing.
    void QueueWalked(
        std::vector<TFolderWalkRequest> folders,
        std::function<std::vector<QueueEntry>(const std::vector<TFolderWalkResult>&)> entries);

    TProgramPaths ProgramPaths;
    std::unique_ptr<TSessionWindow> SessionView;
    // Calls the session thread posts, handed over under a lock of our own, so that the
    // hand-off is one a race detector can see; Qt's event queue only says when to run the
    // next one, which keeps their order among the window's other queued events.
    std::mutex PostedLock;
    std::deque<std::function<void()>> PostedCalls; // under PostedLock
    std::unique_ptr<TSessionThread> Session;
    bool NoopPending = false;
    bool WalkActive = false;
    // Shared with a queue run, which may outlive the window by a moment when it will not let go.
    std::shared_ptr<TQueueModel> QueueModel = std::make_shared<TQueueModel>();
    std::unique_ptr<TQueueMirror> QueueView;
    std::unique_ptr<TPreferencesForm> PreferencesForm;
    bool SaveQueueOnExitFlag = false;
    bool Shown = false;
    int BottomHeight = 0;     // the bottom panel's height while it is hidden
    int StoredLocalWidth = 0; // "LWidth" as read: written back while the divider is not dragged
    bool LocalShareStored = false;
    bool KeptSortedByName = false;
    int RemoteSortColumn = -1; // the last header column clicked per list, -1 for none
    int QueueSortColumn = -1;
    std::vector<std::string> LogLines;
    TSessionLogFile LogFile;
    std::string RemotePathBytes; // the server's bytes of what RemotePathBar shows

public:
    // Controls, by the names tests and the other windows find them under.
    QLineEdit* HostName;
    QLineEdit* PortEdit;
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QToolButton* PortUp;
    QToolButton* PortDown;
    QAction* ConnectAction;
    QAction* DisconnectAction;
    QAction* DownloadAction;
    QAction* UploadAction;
    QAction* TransferAction;
    QAction* RefreshAction;
    QAction* TransferMenuItem;
    QAction* TransferPopupItem;
    QAction* SendCommandItem;
    QAction* ConnectToolbarItem;
    QAction* FtpToolbarItem;
    QAction* LogQueueItem;
    QMenu* RemoteMenu;
    QToolBar* ConnectBar;
    QToolBar* FtpBar;
    QTreeWidget* FTPView;
    QTreeWidget* Queue;
    QListWidget* lbStatus;
    QLabel* RemotePathBar;
    QComboBox* LocalFolderCombo;
    QTreeView* LocalList;
    QFileSystemModel* LocalModel;
    TLocalRefresh* LocalRefresh; // how the local list follows its folder during a queue run
    QWidget* BottomPanel;
    TShareSplitter* WorkSplitter;
    QSplitter* MainSplitter;
    QTabWidget* BottomTabs;
    QTimer* NoopTimer;
    QTimer* Timer1;
    QLabel* StatusPanels[3];
    QLabel* EncryptionPanel; // the lock, with the version and cipher as its tooltip
    QProgressBar* ProgressBar;
};

} // namespace lumatrove
