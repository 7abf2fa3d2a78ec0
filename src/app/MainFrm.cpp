// The main window's layout, menus, control states and lifecycle.

#include "MainFrm.h"

#include "AboutFrm.h"
#include "AppIcons.h"
#include "AppRules.h"
#include "AppTitle.h"
#include "ContextMenuAccess.h"
#include "QueueMirror.h"
#include "ShareSplitter.h"
#include "prefs/PreferencesFrm.h"
#include "prefs/ProgramPaths.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"
#include "queue/QueueFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumatrove {

using R = TSettingsReader;

std::filesystem::path TProgramPaths::SettingsFile() const {
    return SettingsFilePath(FilesFolder());
}
std::filesystem::path TProgramPaths::ExtensionList() const {
    return ExtensionListPath(FilesFolder());
}
// The help page sits in the program's own folder, while the settings file and the extension list
// are both derived from FilesFolder.
std::filesystem::path TProgramPaths::HelpFile() const {
    return ProgramFolder / "TarniFTP.html";
}

// Ticks of Timer1 arrive through the event loop, so the first one writes into StatusPanels only
// after BuildStatusBar below has made them.
TMainForm::TMainForm(TProgramPaths paths, QWidget* parent)
    : QMainWindow(parent), ProgramPaths(std::move(paths)) {
    setObjectName("MainForm");
    setWindowTitle(AppTitle);
    setWindowIcon(ProgramIcon());
    // The same place, in the same terms, as the settings give it: a move() would place the
    // window's frame there and its inside one frame width further, which the settings would
    // then keep as the window's position.
    setGeometry(100, 133, 600, 540);

    // NoopTimer is made here with no interval and is not started; SetNoopInterval starts and stops
    // it, and each tick runs under Guarded.
    NoopTimer = new QTimer(this);
    NoopTimer->setObjectName("NoopTimer");
    connect(NoopTimer, &QTimer::timeout, this, [this] { Guarded([this] { NoopTimerTick(); }); });
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        StatusPanels[0]->setText(ClockText(QTime::currentTime(), QLocale::system()));
    });
    Timer1->start();

    // BuildMenus uses ConnectBar, FtpBar, FTPView and Queue, so it must follow the builders that
    // make them. BindCommands finds actions by object name, so it must come after every builder
    // that names one.
    BuildToolbars();
    BuildWorkArea();
    BuildBottomPanel();
    BuildMenus();
    BuildStatusBar();
    BindSession();
    BindCommands();
}

std::unique_ptr<TSessionWindow> MakeWindowSessionView(TMainForm& form);

// BindQueue runs first, then the session view and the session thread are made. Session exists only
// from here on, so the setters that forward to it need the constructor to have finished.
void TMainForm::BindCommands() {
    BindQueue();
    SessionView = MakeWindowSessionView(*this);
    Session = std::make_unique<TSessionThread>(*SessionView, ProgramPaths.SettingsFile());
    // Every action with this object name among the window's descendants gets the handler. A menu
    // item and a toolbar button sharing a name are both bound, and a name that matches nothing
    // binds nothing, silently.
    auto bind = [this](const char* name, void (TMainForm::*handler)()) {
        for (auto* action : findChildren<QAction*>(name))
            connect(action, &QAction::triggered, this,
                    [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    bind("UploadButton", &TMainForm::UploadButtonClick);
    bind("DownloadButton", &TMainForm::DownloadButtonClick);
    bind("DeleteButton", &TMainForm::DeleteSelectedClick);
    bind("RemoteDeleteItem", &TMainForm::DeleteSelectedClick);
    bind("TransferButton", &TMainForm::TransferButtonClick);
    bind("TransferMenuItem", &TMainForm::TransferButtonClick);
    bind("TransferPopupItem", &TMainForm::TransferButtonClick);
    bind("MoveUpItem", &TMainForm::MoveItemUp);
    bind("MoveUpPopupItem", &TMainForm::MoveItemUp);
    bind("MoveDownItem", &TMainForm::MoveItemDown);
    bind("MoveDownPopupItem", &TMainForm::MoveItemDown);
    bind("RemoveItem", &TMainForm::RemoveFromQueue);
    bind("RemovePopupItem", &TMainForm::RemoveFromQueue);
    bind("ClearQueueItem", &TMainForm::ClearEntireQueue);
    bind("ClearQueuePopupItem", &TMainForm::ClearEntireQueue);
    bind("ChangeDestinationItem", &TMainForm::ChangeDestinationPath);
    bind("RemoteMakeDirItem", &TMainForm::MakeRemoteFolder);
    bind("NewFolderButton", &TMainForm::MakeRemoteFolder);
    bind("RemoteRenameItem", &TMainForm::RenameRemoteEntry);
    bind("RemoteViewItem", &TMainForm::ViewRemoteFile);
    bind("SendCommandItem", &TMainForm::SendFtpCommand);
    bind("LocalMakeDirItem", &TMainForm::MakeLocalFolder);
    bind("SiteManagerItem", &TMainForm::OpenSiteManager);
    bind("SiteManagerButton", &TMainForm::OpenSiteManager);
    bind("SiteWizardItem", &TMainForm::OpenSiteWizard);
    bind("SiteWizardButton", &TMainForm::OpenSiteWizard);
}

// Nothing happens when no session command is running. Otherwise the command is aborted and the
// wait is bounded by the 1500 given to WaitIdle.
void TMainForm::StopSession() {
    if (!SessionBusy())
        return;
    // The saved queue still holds every entry not yet done, the one in progress included.
    AbortSession();
    // The callback turns a nested event loop for 20 ms at a time, so events queued to the window
    // thread during the wait are handled rather than left waiting.
    Session->WaitIdle(1500, [] {
        QEventLoop turn;
        QTimer::singleShot(20, &turn, &QEventLoop::quit);
        turn.exec();
    });
}

TMainForm::~TMainForm() {
    // The session thread lets go within its bound; its events then no longer reach us, nor do
    // the queue's.
    QueueModel->SetObserver(nullptr);
    Session.reset();
}

// Until this runs, the Preferences menu item does nothing, because its handler checks
// PreferencesForm first.
void TMainForm::CreatePreferences() {
    PreferencesForm = std::make_unique<TPreferencesForm>(this, ProgramPaths.SettingsFile(),
                                                         ProgramPaths.ExtensionList(), *this);
    PreferencesForm->ReadSettings();
}

// Zero or a negative value stops the keep-alive ticks. A positive value restarts the timer with
// that period even if it was already running, so 30000 gives one tick every 30 seconds from now.
void TMainForm::SetNoopInterval(int milliseconds) {
    if (milliseconds <= 0) {
        NoopTimer->stop();
        NoopTimer->setInterval(0);
        return;
    }
    NoopTimer->start(milliseconds);
}

void TMainForm::SetConnectTimeout(int milliseconds) {
    Session->SetConnectTimeout(milliseconds);
}
void TMainForm::SetPassive(bool passive) {
    Session->SetPassive(passive);
}
void TMainForm::SetFirewall(const TFirewallPreference& firewall) {
    Session->SetFirewall(firewall);
}

void TMainForm::BuildMenus() {
    // Wraps a handler so that it runs inside Guarded when its action is triggered.
    auto guarded = [this](auto handler) { return [handler] { Guarded(handler); }; };
    auto* file = menuBar()->addMenu("&File");
    auto* wizard = file->addAction("Site Wizard");
    wizard->setObjectName("SiteWizardItem");
    wizard->setShortcut(QKeySequence("Ctrl+W"));
    auto* manager = file->addAction("&Site Manager");
    manager->setObjectName("SiteManagerItem");
    manager->setShortcut(QKeySequence("Ctrl+M"));
    file->addSeparator();
    auto* exit = file->addAction("E&xit");
    exit->setObjectName("ExitItem");
    exit->setShortcut(QKeySequence("Alt+F4"));
    connect(exit, &QAction::triggered, this, guarded([this] { ExitClick(); }));

    auto* view = menuBar()->addMenu("&View");
    auto* toolbars = view->addMenu("&Toolbars");
    ConnectToolbarItem = toolbars->addAction("Connect Toolbar");
    ConnectToolbarItem->setObjectName("ConnectToolbarItem");
    FtpToolbarItem = toolbars->addAction("FTP Toolbar");
    FtpToolbarItem->setObjectName("FtpToolbarItem");
    // After flipping the bar, each toolbar item takes its check mark from the bar's real
    // visibility rather than from the check toggle the action made itself.
    for (auto [item, bar] :
         {std::pair{ConnectToolbarItem, ConnectBar}, std::pair{FtpToolbarItem, FtpBar}}) {
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, [item, bar] {
            bar->setVisible(!bar->isVisible());
            item->setChecked(bar->isVisible());
        });
    }
    view->addSeparator();
    auto* selectAll = view->addAction("&Select All");
    selectAll->setObjectName("SelectAllItem");
    selectAll->setShortcut(QKeySequence("Ctrl+A"));
    connect(selectAll, &QAction::triggered, this, [this] { SelectAll(); });
    // The doubled ampersand shows one literal '&' in the menu text.
    LogQueueItem = view->addAction("&Log && Queue Window");
    LogQueueItem->setObjectName("LogQueueItem");
    LogQueueItem->setCheckable(true);
    LogQueueItem->setChecked(true);
    connect(LogQueueItem, &QAction::triggered, this, [this] { ToggleBottomPanel(); });

    auto* options = menuBar()->addMenu("&Options");
    SendCommandItem = options->addAction("Send FTP Command");
    SendCommandItem->setObjectName("SendCommandItem");
    SendCommandItem->setShortcut(QKeySequence("Ctrl+Alt+C"));
    options->addSeparator();
    auto* prefs = options->addAction("Program &Preferences");
    prefs->setObjectName("PreferencesItem");
    prefs->setShortcut(QKeySequence("Ctrl+P"));
    connect(prefs, &QAction::triggered, this, [this] {
        if (PreferencesForm)
            PreferencesForm->Execute();
    });

    auto* queue = menuBar()->addMenu("&Queue");
    TransferMenuItem = queue->addAction("Transfer queue content");
    TransferMenuItem->setObjectName("TransferMenuItem");
    TransferMenuItem->setShortcut(QKeySequence("F9"));
    queue->addSeparator();
    // These items get their handlers in BindCommands, which finds them by object name; renaming
    // one here leaves it unbound.
    queue->addAction("Move item up")->setObjectName("MoveUpItem");
    queue->addAction("Move item down")->setObjectName("MoveDownItem");
    queue->addSeparator();
    queue->addAction("Remove item from queue")->setObjectName("RemoveItem");
    queue->addSeparator();
    queue->addAction("Clear entire queue")->setObjectName("ClearQueueItem");

    auto* help = menuBar()->addMenu("&Help");
    auto* helpItem = help->addAction("&Help");
    helpItem->setObjectName("HelpItem");
    helpItem->setShortcut(QKeySequence("F1"));
    connect(helpItem, &QAction::triggered, this, guarded([this] { ShowHelp(); }));
    help->addSeparator();
    auto* about = help->addAction("&About...");
    about->setObjectName("AboutItem");
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });

    // Context menus of the remote list and the queue list.
    RemoteMenu = new QMenu(this);
    RemoteMenu->setObjectName("RemoteMenu");
    RemoteMenu->addAction("Make directory")->setObjectName("RemoteMakeDirItem");
    RemoteMenu->addAction("Delete selected")->setObjectName("RemoteDeleteItem");
    RemoteMenu->addAction("Rename file")->setObjectName("RemoteRenameItem");
    RemoteMenu->addSeparator();
    RemoteMenu->addAction("View file")->setObjectName("RemoteViewItem");
    RemoteMenu->addSeparator();
    auto* refresh = RemoteMenu->addAction("Refresh");
    refresh->setObjectName("RemoteRefreshItem");
    connect(refresh, &QAction::triggered, this, guarded([this] {
                // The connection test comes first, so the busy messages in SessionFree appear only
                // while connected.
                if (IsSessionConnected() && SessionFree())
                    DisplayFTP();
            }));
    // Esc stops a queueing command's folder walk wherever the focus is (the lists take Esc
    // for themselves); a modal window keeps its own Esc.
    auto* cancelWalk = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelWalk->setContext(Qt::ApplicationShortcut);
    connect(cancelWalk, &QShortcut::activated, this, [this] { CancelFolderWalk(); });
    // Ctrl+C copies the rows of the remote list or the queue list, whichever has the focus.
    for (auto* list : {FTPView, Queue}) {
        auto* copy = new QShortcut(QKeySequence::Copy, list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(copy, &QShortcut::activated, this, [this, list] { CopyRows(list); });
    }
    // For a scroll area the requested position is in viewport coordinates, hence the mapping
    // through the viewport.
    FTPView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTPView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { RemoteMenu->popup(FTPView->viewport()->mapToGlobal(at)); });

    auto* queueMenu = new QMenu(this);
    queueMenu->setObjectName("QueueMenu");
    TransferPopupItem = queueMenu->addAction("Transfer queue content");
    TransferPopupItem->setObjectName("TransferPopupItem");
    queueMenu->addSeparator();
    queueMenu->addAction("Change destination path")->setObjectName("ChangeDestinationItem");
    queueMenu->addSeparator();
    queueMenu->addAction("Move item up")->setObjectName("MoveUpPopupItem");
    queueMenu->addAction("Move Item down")->setObjectName("MoveDownPopupItem");
    queueMenu->addSeparator();
    queueMenu->addAction("Remove item from queue")->setObjectName("RemovePopupItem");
    queueMenu->addSeparator();
    queueMenu->addAction("Clear entire queue")->setObjectName("ClearQueuePopupItem");
    Queue->setContextMenuPolicy(Qt::CustomContextMenu);
    // The queue menu is owned by the window and reached only through this lambda's capture.
    connect(Queue, &QWidget::customContextMenuRequested, this, [this, queueMenu](const QPoint& at) {
        queueMenu->popup(Queue->viewport()->mapToGlobal(at));
    });
    ExposeContextMenu(Queue);
}

void TMainForm::SetControls() {
    // Every enabled state comes from ControlStatesFor, keyed on the connection alone. Disconnect
    // is the one exception: it also stays usable while a cancellable operation runs, even when the
    // table would disable it.
    const TControlStates on = ControlStatesFor(IsSessionConnected());
    for (auto* action : RemoteMenu->actions())
        action->setEnabled(on.RemoteMenu);
    ConnectAction->setEnabled(on.Connect);
    PortUp->setEnabled(on.Spin);
    PortDown->setEnabled(on.Spin);
    DisconnectAction->setEnabled(on.Disconnect || CancellableOperation());
    for (auto* field : {HostName, PortEdit, UserEdit, PasswordEdit})
        field->setEnabled(on.Fields);
    for (auto* button : {UploadAction, DownloadAction, TransferAction, RefreshAction})
        button->setEnabled(on.TransferButtons);
    TransferMenuItem->setEnabled(on.TransferQueue);
    TransferPopupItem->setEnabled(on.TransferQueue);
    SendCommandItem->setEnabled(on.SendCommand);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only at the first show, under Guarded; later shows, such as a restore from
    // minimised, skip it.
    if (!Shown) {
        Shown = true;
        Guarded([this] { FormShow(); });
    }
}

void TMainForm::FormShow() {
    // The queue is loaded before the settings are read, and the controls are set last, once the
    // fields and the connection state are known.
    ProgressBar->hide();
    LoadQueueModel(*QueueModel, ProgramPaths.QueueFile);
    ReadSettings();
    SetControls();
}

namespace {

// The room a splitter shares out among its parts: its length less its handles.
int SplitterSpace(const QSplitter* splitter) {
    // Example: a horizontal splitter 600 wide with two parts and a 5-pixel handle shares out 595.
    // With no parts, the handle count is clamped to 0.
    const int length =
        splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    return length - splitter->handleWidth() * std::max(0, splitter->count() - 1);
}

// Gives the second part of a two-part splitter exactly `second` pixels. Sizes that do not add
// up to the splitter's room are scaled by the splitter, which would turn a stored height into
// a smaller one at every start.
void SetSecondPart(QSplitter* splitter, int second) {
    // With 500 to share and second 150, the sizes are {350, 150}. A second part of 500 or more
    // leaves the first part at 1.
    const int space = SplitterSpace(splitter);
    splitter->setSizes({std::max(1, space - second), second});
}

} // namespace

void TMainForm::ReadSettings() {
    TSettings settings(ProgramPaths.SettingsFile());
    const int left = settings.ReadInteger(keys::Position, R::MainWindow);
    const int height = settings.ReadInteger(keys::Height, R::MainWindow);
    const int width = settings.ReadInteger(keys::Width, R::MainWindow);
    // Only the left edge comes from the settings; the top is always 133, as in the constructor.
    setGeometry(left, 133, width, height);
    // Lay the window out at that size now, so the splitters have their real room.
    if (layout())
        layout()->setGeometry(rect());
    StoredLocalWidth = settings.ReadInteger(keys::LWidth, R::MainWindow);
    // An existing share wins over the stored width. Whether it existed is remembered so that
    // WriteSettings writes a share back only if one was there or the divider was dragged.
    LocalShareStored = settings.File().KeyExists(keys::LocalShare.Section, keys::LocalShare.Name);
    if (LocalShareStored)
        WorkSplitter->SetShare(settings.ReadInteger(keys::LocalShare, R::MainWindow));
    else
        WorkSplitter->SetFirstPart(StoredLocalWidth);
    if (settings.ReadBool(keys::Maximized, R::MainWindow))
        setWindowState(windowState() | Qt::WindowMaximized);
    HostName->setText(QString::fromStdString(settings.ReadString(keys::FtpServer, R::MainWindow)));
    PortEdit->setText(QString::fromStdString(settings.ReadString(keys::Port, R::MainWindow)));
    UserEdit->setText(QString::fromStdString(settings.ReadString(keys::User, R::MainWindow)));
    // BottomHeight is kept as well, for ToggleBottomPanel to restore after a hide.
    BottomHeight = settings.ReadInteger(keys::QueueHeight, R::MainWindow);
    SetSecondPart(MainSplitter, BottomHeight);
    PasswordEdit->setText(
        QString::fromStdString(settings.ReadString(keys::Password, R::MainWindow)));
    // An empty stored port falls back to 21.
    if (PortEdit->text().isEmpty())
        PortEdit->setText("21");
}

void TMainForm::WriteSettings() {
    TSettings settings(ProgramPaths.SettingsFile());
    settings.WriteString(keys::FtpServer, HostName->text().toStdString());
    settings.WriteString(keys::Port, PortEdit->text().toStdString());
    settings.WriteString(keys::User, UserEdit->text().toStdString());
    settings.WriteString(keys::Password, PasswordEdit->text().toStdString());
    // A maximised window saves its restored bounds, so the next start opens at the normal size.
    const QRect bounds = isMaximized() ? normalGeometry() : geometry();
    // The local panel's width at the restored size; an undragged divider leaves it as read, and
    // a settings file without the share gains none.
    const int restoredRoom = WorkSplitter->Room() - (width() - bounds.width());
    settings.WriteInteger(keys::LWidth, WorkSplitter->Dragged()
                                            ? WorkSplitter->FirstPartIn(restoredRoom)
                                            : StoredLocalWidth);
    settings.WriteInteger(keys::Position, bounds.left());
    settings.WriteInteger(keys::Height, bounds.height());
    settings.WriteInteger(keys::Width, bounds.width());
    // A hidden bottom panel has no height of its own: the one it had when it was shown.
    if (!BottomPanel->isHidden())
        BottomHeight = MainSplitter->sizes().value(1);
    // The height that is written is the last one shown, even if the panel is hidden now.
    settings.WriteInteger(keys::QueueHeight, BottomHeight);
    settings.WriteBool(keys::Maximized, isMaximized());
    if (LocalShareStored || WorkSplitter->Dragged())
        settings.WriteInteger(keys::LocalShare, WorkSplitter->Share());
}

bool TMainForm::FormClose() {
    // The session is stopped before the queue is saved, so the file reflects the aborted run.
    StopSession();
    bool closed = false;
    Guarded([&] {
        if (SaveQueueOnExitFlag)
            SaveQueueModel(*QueueModel, ProgramPaths.QueueFile);
        WriteSettings();
        // closed becomes true only after both steps have run; if Guarded returns without finishing
        // them, closeEvent ignores the close and the window stays open.
        closed = true;
    });
    return closed;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TMainForm::ExitClick() {
    // The confirmation appears only while connected; any answer other than Yes cancels the exit.
    if (IsSessionConnected() &&
        AppPrompts().Message(
            "Confirm", "You are currently connected to the FTP server.\r\nDo you want to exit?",
            TMsgIcon::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes)
        return;
    QApplication::exit(0);
}

void TMainForm::ToggleBottomPanel() {
    // A hidden splitter part reports size 0, so its height is saved before it is hidden. After
    // showing, that height is given back exactly through SetSecondPart.
    const bool show = !BottomPanel->isVisible();
    if (!show)
        BottomHeight = MainSplitter->sizes().value(1);
    BottomPanel->setVisible(show);
    if (show)
        SetSecondPart(MainSplitter, BottomHeight);
    LogQueueItem->setChecked(show);
}

void TMainForm::ShowHelp() {
    const std::string page = ProgramPaths.HelpFile().string();
    // If the page cannot be opened, a message names the path that was tried.
    if (!AppPrompts().OpenHelp(page))
        AppPrompts().Message("Information", HelpNotOpenedText(page), TMsgIcon::Information,
                             TMsgButtons::Ok);
}

void TMainForm::ShowAbout() {
    TAboutForm about(this);
    about.exec();
}

bool TMainForm::SessionFree() {
    // A running queue is checked before a busy session. Only the first obstacle is reported, and
    // on false the caller must not start a command.
    if (RunActive()) {
        AppPrompts().Message("Information",
                             "The transfer queue is running. Please wait until it has finished.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return false;
    }
    if (Session->Busy()) {
        AppPrompts().Message("Information",
                             "The server has not finished the last command. Please wait until "
                             "it has finished.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return false;
    }
    return true;
}

TSessionDone TMainForm::Ended(std::function<void()> after) {
    // The override cursor stacks, so each call to Ended needs exactly one call of the callback it
    // returns. The callback restores the cursor and refreshes the controls; on failure it shows
    // the failure and skips after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return [this, after = std::move(after)](std::exception_ptr failure) {
        QApplication::restoreOverrideCursor();
        SetControls();
        if (failure)
            ShowFailure(failure);
        else if (after)
            after();
    };
}

} // namespace lumatrove
