// Building the main window's toolbars, work area, bottom panel and status bar.

#include "MainFrm.h"
#include "prefs/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

namespace lumatrove {

namespace {

QLabel* Buddy(const char* text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(':'));
    return label;
}

QAction* IconAction(QWidget* owner, QStyle::StandardPixmap icon, const char* hint,
                    const char* name) {
    auto* action = new QAction(owner->style()->standardIcon(icon), hint, owner);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// Drops are accepted by the lists that take them; what a drop does belongs to the queue.
template <class Base> class TDropTarget : public Base {
public:
    using Base::Base;
    QWidget* AcceptFrom = nullptr; // null: any source
    std::function<void()> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!AcceptFrom || event->source() == AcceptFrom)
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!AcceptFrom || event->source() == AcceptFrom)
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (AcceptFrom && event->source() != AcceptFrom)
            return;
        event->acceptProposedAction();
        if (OnDrop)
            Guarded(OnDrop);
    }
};
using TDropTree = TDropTarget<QTreeWidget>;
using TDropView = TDropTarget<QTreeView>;

} // namespace

void TMainForm::BuildToolbars() {
    ConnectBar = addToolBar("Connect");
    ConnectBar->setObjectName("ConnectToolbar");
    HostName = new QLineEdit(ConnectBar);
    HostName->setObjectName("HostName");
    PortEdit = new QLineEdit(ConnectBar);
    PortEdit->setObjectName("PortEdit");
    PortEdit->setMaximumWidth(60);
    PortEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), PortEdit));
    UserEdit = new QLineEdit(ConnectBar);
    UserEdit->setObjectName("UserEdit");
    PasswordEdit = new QLineEdit(ConnectBar);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);

    auto* spin = new QWidget(ConnectBar);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    PortUp = new QToolButton(spin);
    PortUp->setObjectName("PortUp");
    PortUp->setArrowType(Qt::UpArrow);
    PortDown = new QToolButton(spin);
    PortDown->setObjectName("PortDown");
    PortDown->setArrowType(Qt::DownArrow);
    for (auto [button, step, name] :
         {std::tuple{PortUp, 1, "Port up"}, std::tuple{PortDown, -1, "Port down"}}) {
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        button->setAccessibleName(name);
        button->setMaximumHeight(12);
        spinLayout->addWidget(button);
        connect(button, &QToolButton::clicked, this,
                [this, step] { Guarded([&] { SpinPort(step); }); });
    }

    ConnectBar->addWidget(Buddy("Host:", HostName, ConnectBar));
    ConnectBar->addWidget(HostName);
    ConnectBar->addWidget(Buddy("Port:", PortEdit, ConnectBar));
    ConnectBar->addWidget(PortEdit);
    ConnectBar->addWidget(spin);
    ConnectBar->addWidget(Buddy("User:", UserEdit, ConnectBar));
    ConnectBar->addWidget(UserEdit);
    ConnectBar->addWidget(Buddy("Password:", PasswordEdit, ConnectBar));
    ConnectBar->addWidget(PasswordEdit);
    ConnectAction = IconAction(this, QStyle::SP_DialogYesButton, "Connect", "ConnectButton");
    DisconnectAction =
        IconAction(this, QStyle::SP_DialogNoButton, "Disconnect", "DisconnectButton");
    ConnectBar->addAction(ConnectAction);
    ConnectBar->addAction(DisconnectAction);
    // Two round icons alone say little to a newcomer: these two also show their words.
    for (auto* action : {ConnectAction, DisconnectAction})
        if (auto* button = qobject_cast<QToolButton*>(ConnectBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    FtpBar = addToolBar("FTP");
    FtpBar->setObjectName("FtpToolbar");
    auto* wizard =
        IconAction(this, QStyle::SP_FileDialogNewFolder, "Site Wizard", "SiteWizardButton");
    auto* manager =
        IconAction(this, QStyle::SP_FileDialogDetailedView, "Site Manager", "SiteManagerButton");
    DownloadAction =
        IconAction(this, QStyle::SP_ArrowDown, "Queue files for download", "DownloadButton");
    UploadAction = IconAction(this, QStyle::SP_ArrowUp, "Queue files for upload", "UploadButton");
    TransferAction = IconAction(this, QStyle::SP_MediaPlay, "Start transfer", "TransferButton");
    RefreshAction = IconAction(this, QStyle::SP_BrowserReload, "Refresh FTP", "RefreshButton");
    FtpBar->addAction(wizard);
    FtpBar->addAction(manager);
    FtpBar->addSeparator();
    FtpBar->addAction(DownloadAction);
    FtpBar->addAction(UploadAction);
    FtpBar->addAction(TransferAction);
    FtpBar->addSeparator();
    FtpBar->addAction(RefreshAction);
    // Icon-only buttons are known to screen readers by their hints.
    for (auto* bar : {ConnectBar, FtpBar})
        for (auto* action : bar->actions())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
                button->setAccessibleName(action->toolTip());
}

void TMainForm::BuildWorkArea() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    MainSplitter = new QSplitter(Qt::Vertical, central);
    MainSplitter->setObjectName("MainSplitter");
    layout->addWidget(MainSplitter);
    setCentralWidget(central);

    WorkSplitter = new QSplitter(Qt::Horizontal, MainSplitter);
    WorkSplitter->setObjectName("WorkSplitter");

    // Local panel
    auto* local = new QWidget(WorkSplitter);
    local->setObjectName("LocalPanel");
    auto* l = new QVBoxLayout(local);
    l->setContentsMargins(0, 0, 0, 0);
    auto* localTitle = new QLabel("Local Computer", local);
    localTitle->setObjectName("LocalTitle");
    l->addWidget(localTitle);
    auto* row = new QHBoxLayout;
    LocalFolderCombo = new QComboBox(local);
    LocalFolderCombo->setObjectName("LocalFolderCombo");
    LocalFolderCombo->setEditable(true);
    LocalFolderCombo->setAccessibleName("Local folder");
    auto* browse = new QToolButton(local);
    browse->setObjectName("BrowseButton");
    browse->setText("...");
    browse->setToolTip("Browse for folder");
    browse->setAccessibleName("Browse for folder");
    row->addWidget(LocalFolderCombo, 1);
    row->addWidget(browse);
    l->addLayout(row);
    LocalModel = new QFileSystemModel(this);
    LocalModel->setFilter(QDir::AllEntries | QDir::NoDot | QDir::Hidden | QDir::System);
    LocalModel->setReadOnly(false); // names can be edited in place
    auto* localList = new TDropView(local);
    LocalList = localList;
    LocalList->setObjectName("LocalList");
    LocalList->setAccessibleName("Local files");
    LocalList->setModel(LocalModel);
    LocalList->setRootIsDecorated(false);
    LocalList->setItemsExpandable(false);
    LocalList->setSortingEnabled(true);
    LocalList->sortByColumn(0, Qt::AscendingOrder);
    LocalList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LocalList->setDragEnabled(true);
    LocalList->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    l->addWidget(LocalList, 1);
    auto* localMenu = new QMenu(this);
    localMenu->setObjectName("LocalMenu");
    localMenu->addAction("Make directory")->setObjectName("LocalMakeDirItem");
    LocalList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LocalList, &QWidget::customContextMenuRequested, this,
            [this, localMenu](const QPoint& at) {
                localMenu->popup(LocalList->viewport()->mapToGlobal(at));
            });
    connect(LocalList, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded([&] { LocalDoubleClick(index); }); });
    connect(browse, &QToolButton::clicked, this,
            [this] { Guarded([this] { BrowseLocalFolder(); }); });
    connect(LocalFolderCombo, &QComboBox::textActivated, this,
            [this](const QString& folder) { SetLocalRoot(folder.toStdString()); });
    SetLocalRoot(QDir::homePath().toStdString());

    // Remote panel
    auto* remote = new QWidget(WorkSplitter);
    remote->setObjectName("RemotePanel");
    auto* r = new QVBoxLayout(remote);
    r->setContentsMargins(0, 0, 0, 0);
    RemotePathBar = new QLabel("Not connected", remote);
    RemotePathBar->setObjectName("RemotePathBar");
    RemotePathBar->setAutoFillBackground(true);
    QPalette caption = RemotePathBar->palette();
    caption.setColor(QPalette::Window, caption.color(QPalette::Active, QPalette::Highlight));
    caption.setColor(QPalette::WindowText,
                     caption.color(QPalette::Active, QPalette::HighlightedText));
    RemotePathBar->setPalette(caption);
    r->addWidget(RemotePathBar);
    auto* remoteBar = new QToolBar(remote);
    remoteBar->setObjectName("RemoteToolbar");
    auto* up = IconAction(this, QStyle::SP_FileDialogToParent, "Directory Up", "DirectoryUpButton");
    auto* newFolder = IconAction(this, QStyle::SP_FileDialogNewFolder, "Create new FTP directory",
                                 "NewFolderButton");
    auto* remove = IconAction(this, QStyle::SP_TrashIcon, "Delete selected", "DeleteButton");
    remoteBar->addAction(up);
    remoteBar->addAction(newFolder);
    remoteBar->addAction(remove);
    for (auto* action : remoteBar->actions())
        if (auto* button = qobject_cast<QToolButton*>(remoteBar->widgetForAction(action)))
            button->setAccessibleName(action->toolTip());
    r->addWidget(remoteBar);
    auto* view = new TDropTree(remote);
    FTPView = view;
    FTPView->setObjectName("FTPView");
    FTPView->setAccessibleName("Remote files");
    FTPView->setHeaderLabels({"Name", "Size", "Date/Time"});
    FTPView->setColumnWidth(0, 150);
    FTPView->setColumnWidth(1, 50);
    FTPView->setColumnWidth(2, 200);
    FTPView->setRootIsDecorated(false);
    FTPView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTPView->setDragEnabled(true);
    FTPView->setAcceptDrops(true);
    FTPView->header()->setSectionsClickable(true);
    r->addWidget(FTPView, 1);
    WorkSplitter->setStretchFactor(1, 1);

    connect(up, &QAction::triggered, this, [this] { Guarded([this] { DirectoryUp(); }); });
    connect(FTPView, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { RemoteDoubleClick(); }); });
    connect(FTPView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(FTPView, column); });
    // The local list takes only what is dragged from the remote list.
    localList->setAcceptDrops(true);
    localList->AcceptFrom = FTPView;
    localList->OnDrop = [this] { DownloadButtonClick(); };
    // A drop on the remote list queues the local selection for upload, whatever was dragged.
    view->OnDrop = [this] { UploadButtonClick(); };
}

void TMainForm::BuildBottomPanel() {
    BottomPanel = new QWidget(MainSplitter);
    BottomPanel->setObjectName("BottomPanel");
    auto* layout = new QVBoxLayout(BottomPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->addStretch();
    auto* close = new QToolButton(BottomPanel);
    close->setObjectName("CloseBottomButton");
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip("Close Log & Queue Window");
    close->setAccessibleName("Close Log & Queue Window");
    close->setAutoRaise(true);
    header->addWidget(close);
    layout->addLayout(header);
    connect(close, &QToolButton::clicked, this, [this] { ToggleBottomPanel(); });

    BottomTabs = new QTabWidget(BottomPanel);
    BottomTabs->setObjectName("BottomTabs");
    BottomTabs->setTabPosition(QTabWidget::South);
    lbStatus = new QListWidget(BottomTabs);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setAccessibleName("Log");
    BottomTabs->addTab(lbStatus, "Log Window");
    auto* queue = new TDropTree(BottomTabs);
    queue->OnDrop = [this] { UploadButtonClick(); };
    Queue = queue;
    Queue->setObjectName("Queue");
    Queue->setAccessibleName("Queue");
    Queue->setHeaderLabels(
        {"Name", "Size", "Source", "Destination", "Method", "FTP Server", "Progress"});
    const int widths[] = {150, 50, 150, 150, 80, 100, 100};
    for (int i = 0; i < 7; ++i)
        Queue->setColumnWidth(i, widths[i]);
    Queue->setRootIsDecorated(false);
    Queue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Queue->setAcceptDrops(true);
    Queue->header()->setSectionsClickable(true);
    BottomTabs->addTab(Queue, "Queue");
    BottomTabs->setCurrentWidget(Queue);
    layout->addWidget(BottomTabs, 1);
    connect(Queue->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(Queue, column); });
    connect(Queue, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { RemoteDoubleClick(); }); });
    InstallLogDelegate();
}

void TMainForm::BuildStatusBar() {
    statusBar()->setSizeGripEnabled(false);
    const int widths[] = {100, 200, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(statusBar());
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    ProgressBar = new QProgressBar(StatusPanels[1]);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(0, 0, 200, 16);
    ProgressBar->hide();
}

} // namespace lumatrove
