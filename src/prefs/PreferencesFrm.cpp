/*
 * Builds the three-tab Preferences dialog and moves each preference between its controls, the
 * settings file and the host. Execute runs FormShow first, which loads the extension list and
 * calls ReadSettings, and then runs the modal loop. Every way out goes through FormClose: OK,
 * Cancel, Escape and the close box. FormClose saves the list, runs WriteSettings and then
 * ReadSettings again, so the host receives what the file now holds. The widgets are the only state
 * these steps share, and a throw while closing keeps the window open. The Closing flag stops a
 * close event that arrives during accept() from saving a second time.
 */
#include "PreferencesFrm.h"

#include "DialogFlags.h"
#include "ExtensionList.h"
#include "FailurePolicy.h"
#include "FormFields.h"
#include "PreferencesRules.h"
#include "Prompts.h"
#include "TransferConnections.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lumatrove {

namespace {

using R = TSettingsReader;

QLineEdit* DigitsField(QWidget* parent, const char* name) {
    return form::DigitsOnly(form::LineEdit(parent, name));
}
QLineEdit* Field(QWidget* parent, const char* name) {
    return form::LineEdit(parent, name);
}
using form::SetText;
using form::Text;

} // namespace

// Only builds widgets and wires signals; nothing is read from disk here, so the fields stay empty
// until ReadSettings or FormShow fills them.
TPreferencesForm::TPreferencesForm(QWidget* parent, std::filesystem::path settingsFile,
                                   std::filesystem::path extensionList, TPreferencesHost& host)
    : QDialog(parent, DialogFlags), Settings(std::move(settingsFile)),
      ExtensionFile(std::move(extensionList)), Host(host) {
    setObjectName("PreferencesForm");
    setWindowTitle("Program Preferences");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    // A fixed dialog as large as its content needs with this desktop's fonts.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Pages->setDocumentMode(true);
    layout->addWidget(Pages);

    // General
    auto* general = new QWidget;
    auto* g = new QFormLayout(general);
    // The timeout and NOOP texts are stored exactly as typed; they are parsed by FieldInteger only
    // when ReadSettings hands them to the host.
    TimeoutEdit = DigitsField(general, "TimeoutEdit");
    g->addRow("Connection Timeout (seconds):", TimeoutEdit);
    LogToFileBox = new QCheckBox("Log events to file", general);
    LogToFileBox->setObjectName("LogToFileBox");
    g->addRow(LogToFileBox);
    auto* logRow = new QHBoxLayout;
    LogFileEdit = Field(general, "LogFileEdit");
    auto* browse = new QToolButton(general);
    browse->setObjectName("LogFileBrowseButton");
    browse->setText("...");
    browse->setToolTip("Browse");
    browse->setAccessibleName("Browse for log file");
    LogFileBrowse = browse;
    logRow->addWidget(LogFileEdit);
    logRow->addWidget(browse);
    // A label beside a row of controls names its field only as the field's buddy.
    auto* logLabel = new QLabel("Log file:", general);
    g->addRow(logLabel, logRow);
    logLabel->setBuddy(LogFileEdit);
    TimeStampsBox = new QCheckBox("Show time stamps in the log", general);
    TimeStampsBox->setObjectName("TimeStampsBox");
    TimeStampsBox->setToolTip("Starts each line of the log, and of the log file, with the time "
                              "of day");
    g->addRow(TimeStampsBox);
    SaveQueueBox = new QCheckBox("Save queue on exit", general);
    SaveQueueBox->setObjectName("SaveQueueBox");
    g->addRow(SaveQueueBox);
    auto* noop = new QGroupBox("NOOP", general);
    auto* n = new QFormLayout(noop);
    n->addRow(new QLabel("Sends NOOP command to FTP server.  The NOOP command will tell the "
                         "server\nthat the connection is still active.",
                         noop));
    NoopEdit = DigitsField(noop, "NoopEdit");
    n->addRow("Send NOOP every (seconds):", NoopEdit);
    g->addRow(noop);
    PipelineBox = new QCheckBox("Faster folder listing on distant servers", general);
    PipelineBox->setObjectName("PipelineBox");
    PipelineBox->setToolTip("Asks for the size and date of every file in a folder at once, "
                            "without waiting for each answer. Turn it off for a server or proxy "
                            "that loses questions asked before it has answered.");
    g->addRow(PipelineBox);
    EncryptionList = form::EncryptionList(general, "EncryptionList");
    EncryptionList->setToolTip("How a host typed without ftpes:// or ftps:// is connected to");
    g->addRow("Encryption:", EncryptionList);
    Pages->addTab(general, "General");

    // Proxy
    auto* proxy = new QWidget;
    auto* p = new QFormLayout(proxy);
    PassiveBox = new QCheckBox("Passive Connections", proxy);
    PassiveBox->setObjectName("PassiveBox");
    p->addRow(PassiveBox);
    FirewallList = new QComboBox(proxy);
    FirewallList->setObjectName("FirewallList");
    // Items follow the order of FirewallEntries, so a list index is both the stored ProxyType
    // number and the entry handed to the host, with index 0 meaning "No Proxies".
    for (const auto& entry : FirewallEntries)
        FirewallList->addItem(entry.Text);
    p->addRow("Firewall Type:", FirewallList);
    ProxyHostEdit = Field(proxy, "ProxyHostEdit");
    ProxyPortEdit = Field(proxy, "ProxyPortEdit");
    ProxyUserEdit = Field(proxy, "ProxyUserEdit");
    ProxyPasswordEdit = Field(proxy, "ProxyPasswordEdit");
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    p->addRow("Host:", ProxyHostEdit);
    p->addRow("Port:", ProxyPortEdit);
    p->addRow("Username:", ProxyUserEdit);
    p->addRow("Password:", ProxyPasswordEdit);
    Pages->addTab(proxy, "Proxy");

    // Transfer
    auto* transfer = new QWidget;
    auto* t = new QVBoxLayout(transfer);
    OverwriteBox = new QCheckBox("Overwrite files on download", transfer);
    OverwriteBox->setObjectName("OverwriteBox");
    ResumeBox = new QCheckBox("Resume broken downloads", transfer);
    ResumeBox->setObjectName("ResumeBox");
    t->addWidget(OverwriteBox);
    t->addWidget(ResumeBox);
    auto* failureRow = new QHBoxLayout;
    auto* failureLabel = new QLabel("When a transfer fails:", transfer);
    FailureList = new QComboBox(transfer);
    FailureList->setObjectName("FailureList");
    // The stored OnFailure number is this list's index; it is written as is and read back through
    // FailurePolicyFromNumber.
    for (const char* text : FailurePolicyTexts)
        FailureList->addItem(text);
    FailureList->setToolTip("Stop the queue at the entry that failed, or mark it failed, keep "
                            "it in the queue and carry on; a later run tries it again.");
    failureLabel->setBuddy(FailureList);
    failureRow->addWidget(failureLabel);
    failureRow->addWidget(FailureList);
    failureRow->addStretch();
    t->addLayout(failureRow);
    auto* connectionsRow = new QHBoxLayout;
    auto* connectionsLabel = new QLabel("Simultaneous transfers:", transfer);
    ConnectionsBox = new QSpinBox(transfer);
    ConnectionsBox->setObjectName("ConnectionsBox");
    // QSpinBox::setValue clamps to this range, so whatever ReadSettings passes shows within these
    // bounds.
    ConnectionsBox->setRange(MinTransferConnections, MaxTransferConnections);
    ConnectionsBox->setToolTip("How many files a queue run moves at once. Above 1 the run opens "
                               "more connections to the server, with the same login.");
    connectionsLabel->setBuddy(ConnectionsBox);
    connectionsRow->addWidget(connectionsLabel);
    connectionsRow->addWidget(ConnectionsBox);
    connectionsRow->addStretch();
    t->addLayout(connectionsRow);
    auto* ascii = new QGroupBox("ASCII Files", transfer);
    auto* a = new QGridLayout(ascii);
    auto* extLabel = new QLabel("Extension:", ascii);
    ExtensionEdit = Field(ascii, "ExtensionEdit");
    extLabel->setBuddy(ExtensionEdit);
    auto* add = new QPushButton("&Add", ascii);
    add->setObjectName("AddButton");
    // With autoDefault off, focus on Add or Remove does not make either one the button that Enter
    // presses.
    add->setAutoDefault(false);
    auto* remove = new QPushButton("&Remove", ascii);
    remove->setObjectName("RemoveButton");
    remove->setAutoDefault(false);
    ExtensionsList = new QListWidget(ascii);
    ExtensionsList->setObjectName("ExtensionsList");
    // Sorting stays off because the order is kept by hand: the Add handler inserts in place, and
    // FormShow sorts on load, both comparing without letter case.
    ExtensionsList->setSortingEnabled(false);
    a->addWidget(extLabel, 0, 0);
    a->addWidget(ExtensionEdit, 0, 1);
    a->addWidget(add, 1, 0);
    a->addWidget(remove, 2, 0);
    a->addWidget(ExtensionsList, 1, 1, 3, 1);
    t->addWidget(ascii);
    Pages->addTab(transfer, "Transfer");

    const auto buttons = form::OkCancelStrip(this);
    auto* ok = buttons.Ok;
    auto* cancel = buttons.Cancel;
    layout->addLayout(buttons.Layout);

    // Cancel is wired exactly like OK, so both save.
    connect(ok, &QPushButton::clicked, this, [this] { TryClose(); });
    connect(cancel, &QPushButton::clicked, this, [this] { TryClose(); });
    connect(LogToFileBox, &QCheckBox::clicked, this, [this](bool on) { EnableLogFile(on); });
    // An empty result means the file dialog was cancelled, so the typed path stays.
    connect(browse, &QToolButton::clicked, this, [this] {
        QString file = QFileDialog::getSaveFileName(this, "Log file", LogFileEdit->text());
        if (!file.isEmpty())
            LogFileEdit->setText(file);
    });
    // A list index set to the value it already has emits no change signal, so the tab-change hook
    // refreshes the proxy fields as well.
    connect(FirewallList, &QComboBox::currentIndexChanged, this,
            [this] { UpdateFirewallFields(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] { UpdateFirewallFields(); });
    // The two transfer boxes exclude each other on every click.
    connect(OverwriteBox, &QCheckBox::clicked, this,
            [this](bool on) { ResumeBox->setChecked(!on); });
    connect(ResumeBox, &QCheckBox::clicked, this,
            [this](bool on) { OverwriteBox->setChecked(!on); });
    // Inserts after every entry that compares less than or equal without letter case, keeping the
    // list sorted and putting a duplicate after its equals. For example, with "BAT" and "TXT"
    // listed, "*.htm" strips to "htm", passes "BAT", stops at "TXT" and lands at index 1.
    connect(add, &QPushButton::clicked, this, [this] {
        const auto entry = QString::fromStdString(StripExtension(Text(ExtensionEdit)));
        int at = 0;
        while (at < ExtensionsList->count() &&
               QString::compare(ExtensionsList->item(at)->text(), entry, Qt::CaseInsensitive) <= 0)
            ++at;
        ExtensionsList->insertItem(at, entry);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Needs both a current item and a selection, so a current row whose selection was cleared
        // is not deleted; deleting a QListWidgetItem takes it out of the list.
        if (auto* item = ExtensionsList->currentItem(); item && item->isSelected())
            delete item;
    });
}

void TPreferencesForm::UpdateFirewallFields() {
    // Index -1 (no entry selected) also counts as not 0, so the fields stay enabled then; only "No
    // Proxies" disables them.
    const bool on = FirewallList->currentIndex() != 0;
    for (auto* field : {ProxyHostEdit, ProxyPortEdit, ProxyUserEdit, ProxyPasswordEdit})
        field->setEnabled(on);
}

// Fills every control from the file and pushes timeout, save-queue flag, NOOP interval, passive
// mode and firewall to the host as it goes. FieldInteger throws EConvertError for text that is no
// integer, so a bad stored timeout, NOOP or proxy port stops the read part-way, with the earlier
// controls already set.
void TPreferencesForm::ReadSettings() {
    SetText(TimeoutEdit, Settings.ReadString(keys::ConnectionTimeout, R::Preferences));
    // The host gets the field's text as parsed; for example, "30" becomes 30000 ms.
    Host.SetConnectTimeout(SecondsToMilliseconds(FieldInteger(Text(TimeoutEdit))));
    SetText(LogFileEdit, Settings.ReadString(keys::LogFile, R::Preferences));
    LogToFileBox->setChecked(Settings.ReadBool(keys::LogEventsToFile, R::Preferences));
    TimeStampsBox->setChecked(Settings.ReadBool(keys::LogTimeStamps, R::Preferences));
    SaveQueueBox->setChecked(Settings.ReadBool(keys::SaveQueue, R::Preferences));
    Host.SetSaveQueueOnExit(SaveQueueBox->isChecked());
    SetText(NoopEdit, Settings.ReadString(keys::Noop, R::Preferences));
    Host.SetNoopInterval(SecondsToMilliseconds(FieldInteger(Text(NoopEdit))));
    PipelineBox->setChecked(Settings.ReadBool(keys::PipelineQueries, R::Preferences));
    form::ShowEncryption(EncryptionList, EncryptionFromNumber(Settings.ReadInteger(
                                             keys::Encryption, R::Preferences)));
    PassiveBox->setChecked(Settings.ReadBool(keys::PassiveConnection, R::Preferences));
    Host.SetPassive(PassiveBox->isChecked());
    const int type = Settings.ReadInteger(keys::ProxyType, R::Preferences);
    // A stored type outside 0 to 5 (the list holds 6 entries) selects nothing; for example, 7
    // gives -1, and then no SetFirewall call is made below.
    FirewallList->setCurrentIndex(type >= 0 && type < FirewallList->count() ? type : -1);
    SetText(ProxyHostEdit, Settings.ReadString(keys::ProxyHost, R::Preferences));
    SetText(ProxyPortEdit, Settings.ReadString(keys::ProxyPort, R::Preferences));
    SetText(ProxyUserEdit, Settings.ReadString(keys::ProxyUsername, R::Preferences));
    SetText(ProxyPasswordEdit, Settings.ReadString(keys::ProxyPassword, R::Preferences));
    // Read only after the proxy fields are filled, because the firewall handed to the host is
    // built from their texts.
    const int entry = FirewallList->currentIndex();
    if (entry == 0) {
        Host.SetFirewall({});
    } else if (entry > 0) {
        TFirewallPreference firewall;
        firewall.Entry = entry;
        firewall.Host = Text(ProxyHostEdit);
        firewall.Password = Text(ProxyPasswordEdit);
        // With a firewall entry selected, a port text that is no integer throws here, after the
        // earlier host calls have been made.
        firewall.Port = FieldInteger(Text(ProxyPortEdit));
        firewall.UserName = Text(ProxyUserEdit);
        Host.SetFirewall(firewall);
    }
    OverwriteBox->setChecked(Settings.ReadBool(keys::OverwriteDownload, R::Preferences));
    ResumeBox->setChecked(Settings.ReadBool(keys::ResumeDownloads, R::Preferences));
    FailureList->setCurrentIndex(static_cast<int>(
        FailurePolicyFromNumber(Settings.ReadInteger(keys::OnFailure, R::Preferences))));
    ConnectionsBox->setValue(TransferConnectionsFromNumber(
        Settings.ReadInteger(keys::SimultaneousTransfers, R::Preferences)));
}

// Writes each control's value, with the encryption, time-stamp, failure-policy and
// connection-count keys gated by Chosen. Only the save-queue flag reaches the host here; the other
// host values follow when FormClose calls ReadSettings afterwards.
void TPreferencesForm::WriteSettings() {
    Settings.WriteString(keys::ConnectionTimeout, Text(TimeoutEdit));
    Settings.WriteString(keys::LogFile, Text(LogFileEdit));
    Settings.WriteBool(keys::LogEventsToFile, LogToFileBox->isChecked());
    if (Chosen(keys::LogTimeStamps, TimeStampsBox->isChecked()))
        Settings.WriteBool(keys::LogTimeStamps, TimeStampsBox->isChecked());
    Settings.WriteBool(keys::SaveQueue, SaveQueueBox->isChecked());
    Host.SetSaveQueueOnExit(SaveQueueBox->isChecked());
    Settings.WriteString(keys::Noop, Text(NoopEdit));
    Settings.WriteBool(keys::PipelineQueries, PipelineBox->isChecked());
    // Computed once, so the same number is tested by Chosen and then written.
    const int encryption = EncryptionNumber(form::ChosenEncryption(EncryptionList));
    if (Chosen(keys::Encryption, encryption))
        Settings.WriteInteger(keys::Encryption, encryption);
    Settings.WriteBool(keys::PassiveConnection, PassiveBox->isChecked());
    // The list index is stored as is, including -1 when nothing is selected.
    Settings.WriteInteger(keys::ProxyType, FirewallList->currentIndex());
    Settings.WriteString(keys::ProxyHost, Text(ProxyHostEdit));
    Settings.WriteString(keys::ProxyPort, Text(ProxyPortEdit));
    Settings.WriteString(keys::ProxyUsername, Text(ProxyUserEdit));
    Settings.WriteString(keys::ProxyPassword, Text(ProxyPasswordEdit));
    Settings.WriteBool(keys::OverwriteDownload, OverwriteBox->isChecked());
    Settings.WriteBool(keys::ResumeDownloads, ResumeBox->isChecked());
    if (Chosen(keys::OnFailure, FailureList->currentIndex()))
        Settings.WriteInteger(keys::OnFailure, FailureList->currentIndex());
    if (Chosen(keys::SimultaneousTransfers, ConnectionsBox->value()))
        Settings.WriteInteger(keys::SimultaneousTransfers, ConnectionsBox->value());
}

// A key that settings files from before it lack is written only once the user moves it off
// its default (or the file already has it), so that such a file keeps its bytes until then.
bool TPreferencesForm::Chosen(const TSettingKey& key, int value) {
    // A bool arrives as 1 or 0, and the value is compared as decimal text with Default. For
    // example, with Default "1", value 1 and no key in the file, this returns false and nothing is
    // written, while value 0 returns true.
    return std::to_string(value) != key.Default || Settings.File().KeyExists(key.Section, key.Name);
}

void TPreferencesForm::EnableLogFile(bool on) {
    LogFileEdit->setEnabled(on);
    LogFileBrowse->setEnabled(on);
}

void TPreferencesForm::FormShow() {
    // Read the whole file before the list changes: a file that cannot be read leaves the
    // list as it was, and closing writes back what was shown.
    QStringList entries;
    for (const auto& line : LoadExtensionList(ExtensionFile))
        entries << QString::fromStdString(line);
    // A stable sort keeps the file's order among entries that are equal without letter case, such
    // as "txt" and "TXT".
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    ExtensionsList->clear();
    ExtensionsList->addItems(entries);
    ReadSettings();
    // Setting a check box from code emits no clicked signal, so the log field's enabled state has
    // to be applied here.
    EnableLogFile(LogToFileBox->isChecked());
    // Always opens on General, whichever tab was last shown.
    Pages->setCurrentIndex(0);
}

// Saves the list first and the settings second, so a failing list save skips the settings write.
// Because closed is set only at the lambda's end, any throw before it returns false.
bool TPreferencesForm::FormClose() {
    bool closed = false;
    Guarded([&] {
        std::vector<std::string> lines;
        for (int i = 0; i < ExtensionsList->count(); ++i)
            lines.push_back(ExtensionsList->item(i)->text().toStdString());
        SaveExtensionList(ExtensionFile, lines);
        WriteSettings();
        // Reading back pushes timeout, NOOP interval, passive mode and firewall to the host from
        // what the file now holds.
        ReadSettings();
        closed = true;
    });
    return closed;
}

// Closing is raised only around accept(), so a close event during accept() is taken without saving
// again. It drops afterwards, so a later close box runs FormClose.
void TPreferencesForm::TryClose() {
    if (FormClose()) {
        Closing = true;
        accept();
        Closing = false;
    }
}

// A close box click runs the full closing steps and is refused when they fail, so the edits stay
// on screen.
void TPreferencesForm::closeEvent(QCloseEvent* event) {
    if (Closing || FormClose())
        event->accept();
    else
        event->ignore();
}

void TPreferencesForm::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handling would reject() on Escape and skip the save, so Escape is caught here
    // before it.
    if (event->key() == Qt::Key_Escape) {
        TryClose(); // Cancel saves like OK
        return;
    }
    QDialog::keyPressEvent(event);
}

// FormShow runs under the same Guarded wrapper as FormClose; exec() then blocks in the modal loop.
void TPreferencesForm::Execute() {
    Guarded([this] { FormShow(); });
    exec();
}

} // namespace lumatrove
