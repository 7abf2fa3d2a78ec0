// The connection bar, the session's event handlers and the keep-alive.

#include "AppRules.h"
#include "ConnectTarget.h"
#include "MainFrm.h"
#include "prefs/PreferencesRules.h"
#include "prefs/Prompts.h"
#include "prefs/SettingsKeys.h"
#include "queue/SizeText.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace lumatrove {

namespace {

// Each status kind's log colour, in the order of the kinds.
QColor StatusColour(TNetStatus status) {
    switch (status) {
    case TNetStatus::hsConnected:
        return logcolor::Fuchsia;
    case TNetStatus::hsDisconnecting:
    case TNetStatus::hsDisconnected:
        return logcolor::Maroon;
    case TNetStatus::ftpTransfer:
        return logcolor::Blue;
    case TNetStatus::ftpReady:
        return logcolor::Green;
    case TNetStatus::ftpAborted:
        return logcolor::Red;
    case TNetStatus::tlsEstablished:
        return logcolor::Green;
    case TNetStatus::tlsUnavailable:
        return logcolor::Maroon;
    case TNetStatus::hsResolving:
    case TNetStatus::hsConnecting:
    case TNetStatus::hsStatusText:
        break;
    }
    return logcolor::Black;
}

} // namespace

void TMainForm::BindSession() {
    connect(ConnectAction, &QAction::triggered, this,
            [this] { Guarded([this] { ConnectButtonClick(); }); });
    connect(DisconnectAction, &QAction::triggered, this,
            [this] { Guarded([this] { DisconnectClick(); }); });
    connect(RefreshAction, &QAction::triggered, this,
            [this] { Guarded([this] { RefreshClick(); }); });
    // Enter in the host, user or password field connects without the empty-field check.
    for (auto* field : {HostName, UserEdit, PasswordEdit})
        connect(field, &QLineEdit::returnPressed, this,
                [this] { Guarded([this] { OpenSessionFromFields(); }); });
}

void TMainForm::FTPClientStatus(TNetStatus status, const std::string& text) {
    StatusPanels[2]->setText(DecodeName(text));
    AddLogLine(text, StatusColour(status));
}

// Every transfer, queued or not, in the log and the status bar: its start and end in the log,
// and in the status bar the bytes moved, a few times a second.
void TMainForm::FTPClientWorkBegin(int64_t maximum) {
    AddLogLine("Transferring " + std::to_string(maximum), logcolor::Purple);
}

void TMainForm::FTPClientWork(int64_t count) {
    StatusPanels[2]->setText(QString::fromStdString(
        FormatGroupedNumber(static_cast<double>(count) / 1024.0,
                            QLocale::system().groupSeparator().toStdString()) +
        " KB transferred"));
}

// The status bar's progress bar belongs to the queue run, which shows and hides it.
void TMainForm::FTPClientWorkEnd(bool completed) {
    if (completed) // a failed transfer ends with its failure alone
        AddLogLine("Transfer complete", logcolor::Purple);
}

void TMainForm::ShowSecurity(const TSessionSecurity& security) {
    if (security.Cipher.empty()) {
        EncryptionPanel->hide();
        EncryptionPanel->setToolTip({});
        EncryptionPanel->setAccessibleDescription({});
        return;
    }
    const QString text =
        QString::fromStdString("Encrypted: " + security.Cipher + ". ") +
        (security.DataEncrypted ? "File transfers and listings are encrypted too."
                                : "File transfers and listings are not encrypted.");
    EncryptionPanel->setToolTip(text);
    EncryptionPanel->setAccessibleDescription(text);
    EncryptionPanel->show();
}

void TMainForm::ConnectButtonClick() {
    ConnectFromBar(std::nullopt);
}

void TMainForm::ConnectFromBar(std::optional<TEncryption> encryption) {
    if (HostName->text().isEmpty() || UserEdit->text().isEmpty()) {
        AppPrompts().Message("Information", "Please provide FTP server and user name.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    OpenSessionFromFields(encryption);
}

TEncryption TMainForm::DefaultEncryption() const {
    return EncryptionFromNumber(TSettings(ProgramPaths.SettingsFile())
                                    .ReadInteger(keys::Encryption, TSettingsReader::MainWindow));
}

void TMainForm::OpenSessionFromFields(std::optional<TEncryption> encryption) {
    if (!SessionFree())
        return;
    TConnectRequest request;
    request.User = UserEdit->text().toStdString();
    request.Password = PasswordEdit->text().toStdString();
    const TConnectTarget target = ConnectTargetFor(HostName->text().toStdString(),
                                                   FieldInteger(PortEdit->text().toStdString()),
                                                   encryption ? *encryption : DefaultEncryption());
    request.Host = target.Host;
    request.Port = target.Port;
    request.Encryption = target.Encryption;
    Session->Connect(request, Ended());
    SetControls(); // Disconnect can cancel the connect and the login
}

void TMainForm::ConnectAndWait(TEncryption encryption) {
    const bool busyBefore = Session->Busy();
    ConnectFromBar(encryption);
    if (busyBefore || !Session->Busy())
        return; // nothing was asked of the server
    // The window stays live meanwhile; only the caller waits.
    while (Session->Busy())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!IsSessionConnected())
        throw EAbort(); // the failure has been shown
}

void TMainForm::ChangeRemoteFolder(const std::string& folder) {
    if (IsSessionConnected() && SessionFree())
        Session->ChangeFolder(folder, Ended());
}

void TMainForm::DisconnectClick() {
    // What waits on the server (a connect, a login, a refill, a command) is cut short, and a
    // connection it leaves is closed; the queue run finishes its entry as before.
    if (CancellableOperation()) {
        // Queued before the abort, so that it follows what the session reported before the
        // cancel and precedes what the cancel brings about.
        QMetaObject::invokeMethod(
            this, [this] { AddLogLine("Operation cancelled.", logcolor::Maroon); },
            Qt::QueuedConnection);
        AbortSession();
        return;
    }
    if (IsSessionConnected() && SessionFree())
        Session->Disconnect(Ended());
}

void TMainForm::AbortSession() {
    Session->Abort();
    // The session no longer waits for the answer: the question goes too.
    AppPrompts().WithdrawCertificateQuestion();
}

void TMainForm::SpinPort(int step) {
    PortEdit->setText(QString::fromStdString(StepNumberText(PortEdit->text().toStdString(), step)));
}

void TMainForm::NoopTimerTick() {
    // The keep-alive never speaks while another operation has the session.
    if (!IsSessionConnected() || SessionBusy())
        return;
    NoopPending = true;
    Session->KeepAlive([this](std::exception_ptr failure) {
        NoopPending = false;
        if (failure)
            ShowFailure(failure);
    });
}

} // namespace lumatrove
