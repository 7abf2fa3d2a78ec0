// Building the main window's toolbars, work area, bottom panel and status bar.

#include "AppIcons.h"
#include "ContextMenuAccess.h"
#include "LocalFileModel.h"
#include "LocalRefresh.h"
#include "LogList.h"
#include "MainFrm.h"
#include "QueueListView.h"
#include "ShareSplitter.h"
#include "prefs/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileIconProvider>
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
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTimer>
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
    // The hint is a tooltip only: as a status tip it would take the status bar and hide
    // the clock while the pointer rests on the button.
    action->setToolTip(hint);
    return action;
}

// The width a line edit needs to show `sample` whole with the desktop's font and style.
int FieldWidthFor(const QLineEdit* edit, const QString& sample) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    const QFontMetrics metrics = edit->fontMetrics();
    // 2 pixels on each side inside the frame, as the line edit keeps, and room for the cursor.
    const QSize text(metrics.horizontalAdvance(sample) + 4 + 1 + margins.left() + margins.right(),
                     metrics.height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
}

// The two toolbars share a row when the window is wide enough for both; otherwise the FTP
// toolbar takes the next row, so that no button hides behind the overflow arrow. Each fits a row
// of its own in the default window.
class TToolbarRows : public QObject {
public:
    TToolbarRows(QMainWindow* window, QToolBar* first, QToolBar* second)
        : QObject(window), Window(window), First(first), Second(second) {
        window->installEventFilter(this);
    }
    void Arrange() {
        if (Window->toolBarArea(First) != Qt::TopToolBarArea ||
            Window->toolBarArea(Second) != Qt::TopToolBarArea || First->isHidden() ||
            Second->isHidden())
            return;
        const int needed = First->sizeHint().width() + Second->sizeHint().width();
        const bool apart = needed > Window->width();
        if (apart == Window->toolBarBreak(Second))
            return;
        if (apart)
            Window->insertToolBarBreak(Second);
        else
            Window->removeToolBarBreak(Second);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            Arrange();
        return false;
    }

private:
    QMainWindow* Window;
    QToolBar* First;
    QToolBar* Second;
};

// The entry ".." is the parent folder; the platform's provider would call it a drive.
class TLocalIcons : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return info.fileName() == ".." ? icon(Folder) : QFileIconProvider::icon(info);
    }
    QString type(const QFileInfo& info) const override {
        if (info.fileName() == "..")
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                               "All other platforms");
        return QFileIconProvider::type(info);
    }
};

// The name column takes the room the other columns leave. Those start as wide as their
// headers and widen to what their texts need when rows arrive (once per burst of rows); they
// never narrow, so a width the user gave stays. A column that can be spared (the local list's
// file type) shows only while the names keep a useful width beside it. Where even then the
// names would be squeezed (a narrow panel), they keep that useful width and the list scrolls
// sideways: every column stays whole and within reach, and no name shrinks to its icon.
class TColumnFit : public QObject {
public:
    TColumnFit(QTreeView* list, int spare) : QObject(list), List(list), Spare(spare) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < list->model()->columnCount(); ++c)
            list->setColumnWidth(c, header->sectionSizeHint(c));
        auto* later = new QTimer(this);
        later->setSingleShot(true);
        later->setInterval(0);
        connect(later, &QTimer::timeout, this, [this] { Widen(); });
        connect(list->model(), &QAbstractItemModel::rowsInserted, later,
                [later] { later->start(); });
        list->installEventFilter(this);
        // A vertical scroll bar that comes or goes changes the room without resizing the list.
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            Fit();
        return false;
    }

private:
    void Widen() {
        const QAbstractItemView* view = List; // the tree view's own width rule, public here
        for (int c = 1; c < List->model()->columnCount(); ++c)
            List->setColumnWidth(c, std::max(List->columnWidth(c), view->sizeHintForColumn(c)));
        Fit();
    }
    // What the columns beside the names take; the spare one only when `withSpare`.
    int Others(bool withSpare) const {
        int others = 0;
        for (int c = 1; c < List->model()->columnCount(); ++c)
            if (c == Spare ? withSpare : !List->isColumnHidden(c))
                others += List->columnWidth(c);
        return others;
    }
    void Fit() {
        const int names = List->fontMetrics().horizontalAdvance("A longer file name.txt") +
                          List->style()->pixelMetric(QStyle::PM_SmallIconSize) + 8;
        const int room = List->viewport()->width();
        if (Spare >= 0) {
            const QAbstractItemView* view = List;
            const int spare =
                std::max(List->header()->sectionSizeHint(Spare), view->sizeHintForColumn(Spare));
            List->setColumnHidden(Spare, room - Others(false) - spare < names);
        }
        QHeaderView* header = List->header();
        if (room - Others(Spare >= 0 && !List->isColumnHidden(Spare)) >= names) {
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(0, QHeaderView::Interactive);
            List->setColumnWidth(0, names);
        }
    }

    QTreeView* List;
    int Spare;
};

void FitColumns(QTreeView* list, int spare = -1) {
    new TColumnFit(list, spare);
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
using TDropQueue = TDropTarget<TQueueList>;
using TDropView = TDropTarget<QTreeView>;

} // namespace

void TMainForm::BuildToolbars() {
    ConnectBar = addToolBar("Connect");
    ConnectBar->setObjectName("ConnectToolbar");
    HostName = new QLineEdit(ConnectBar);
    HostName->setObjectName("HostName");
    PortEdit = new QLineEdit(ConnectBar);
    PortEdit->setObjectName("PortEdit");
    // Wide enough for any port number; the host, user and password fields for a usual name,
    // so that both toolbars fit beside each other in a window of ordinary width.
    PortEdit->setFixedWidth(FieldWidthFor(PortEdit, "000000"));
    PortEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), PortEdit));
    UserEdit = new QLineEdit(ConnectBar);
    UserEdit->setObjectName("UserEdit");
    PasswordEdit = new QLineEdit(ConnectBar);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    HostName->setFixedWidth(FieldWidthFor(HostName, "ftp.example.org"));
    UserEdit->setFixedWidth(FieldWidthFor(UserEdit, "anonymous"));
    PasswordEdit->setFixedWidth(FieldWidthFor(PasswordEdit, "anonymous"));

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

    // The commands, Connect and Disconnect first: beside the fields when the window is wide,
    // below them in the default window, where the fields take a row of their own.
    FtpBar = addToolBar("FTP");
    FtpBar->setObjectName("FtpToolbar");
    FtpBar->addAction(ConnectAction);
    FtpBar->addAction(DisconnectAction);
    // Their words say more to a newcomer than two round icons.
    for (auto* action : {ConnectAction, DisconnectAction})
        if (auto* button = qobject_cast<QToolButton*>(FtpBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FtpBar->addSeparator();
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
    new TToolbarRows(this, ConnectBar, FtpBar);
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

    WorkSplitter = new TShareSplitter(Qt::Horizontal, MainSplitter);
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
    LocalModel = new TLocalFileModel(this);
    static auto* localIcons = new TLocalIcons; // stateless, shared by every window
    LocalModel->setIconProvider(localIcons);
    LocalModel->setFilter(QDir::AllEntries | QDir::NoDot | QDir::Hidden | QDir::System);
    LocalModel->setReadOnly(false); // names can be edited in place
    LocalRefresh = new TLocalRefresh(LocalModel, this);
    LocalRefresh->setObjectName("LocalRefresh");
    auto* localList = new TDropView(local);
    LocalList = localList;
    ExposeContextMenu(LocalList);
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
    FitColumns(LocalList, 2); // the file type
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
    RemotePathBar = new QLabel(remote);
    RemotePathBar->setObjectName("RemotePathBar");
    ShowRemotePath("Not connected");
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
    ExposeContextMenu(FTPView);
    FTPView->setObjectName("FTPView");
    FTPView->setAccessibleName("Remote files");
    FTPView->setHeaderLabels({"Name", "Size", "Date/Time"});
    FTPView->setRootIsDecorated(false);
    FTPView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTPView->setDragEnabled(true);
    FTPView->setAcceptDrops(true);
    FTPView->header()->setSectionsClickable(true);
    r->addWidget(FTPView, 1);
    FitColumns(FTPView);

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
    InstallLogListAccessibility();
    lbStatus = new TLogList(BottomTabs);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setAccessibleName("Log");
    BottomTabs->addTab(lbStatus, "Log Window");
    auto* queue = new TDropQueue(BottomTabs);
    queue->OnDrop = [this] { UploadButtonClick(); };
    Queue = queue;
    Queue->setObjectName("Queue");
    Queue->setAccessibleName("Queue");
    Queue->setHeaderLabels(
        {"Name", "Size", "Source", "Destination", "Method", "FTP Server", "Progress"});
    Queue->setRootIsDecorated(false);
    Queue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Queue->setAcceptDrops(true);
    Queue->header()->setSectionsClickable(true);
    FitColumns(Queue);
    BottomTabs->addTab(Queue, "Queue");
    BottomTabs->setCurrentWidget(Queue);
    layout->addWidget(BottomTabs, 1);
    connect(Queue->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(Queue, column); });
    connect(Queue, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { RemoteDoubleClick(); }); });
    // A larger window gives its extra height to the work area: the bottom panel keeps its own.
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 0);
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
    EncryptionPanel = new QLabel(statusBar());
    EncryptionPanel->setObjectName("EncryptionPanel");
    EncryptionPanel->setPixmap(LockIcon().pixmap(16, 16));
    EncryptionPanel->setAccessibleName("Encrypted connection");
    statusBar()->addPermanentWidget(EncryptionPanel);
    EncryptionPanel->hide();
    ProgressBar = new QProgressBar(StatusPanels[1]);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(0, 0, 200, 16);
    ProgressBar->hide();
}

} // namespace lumatrove
