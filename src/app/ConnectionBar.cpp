// The connection bar, the session's event handlers and the keep-alive.

#include "MainFrm.h"
#include "prefs/PreferencesRules.h"
#include "prefs/Prompts.h"
#include "queue/SizeText.h"

#include <QProgressBar>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>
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
    case TNetStatus::hsResolving:
    case TNetStatus::hsConnecting:
    case TNetStatus::hsStatusText:
        break;
    }
    return logcolor::Black;
}

} // namespace

void TMainForm::BindSession() {
    FTPClient.OnStatus = [this](TNetComponent*, TNetStatus status, const std::string& text) {
        FTPClientStatus(status, text);
    };
    FTPClient.OnBannerBeforeLogin = [this](TNetFTP*, const std::string& text) {
        AddLogLine(text, logcolor::Blue);
    };
    FTPClient.OnBannerAfterLogin = [this](TNetFTP*, const std::string& text) {
        AddLogLine(text, logcolor::Green);
    };
    FTPClient.OnAfterClientLogin = [this](TNetFTP*) {
        SetControls();
        DisplayFTP();
    };
    FTPClient.OnDisconnected = [this](TNetTCPConnection*) {
        auto reset = [this] {
            FTPView->clear();
            SetControls();
        };
        if (QThread::currentThread() == thread())
            reset();
        else
            QMetaObject::invokeMethod(this, reset, Qt::QueuedConnection);
    };

    // Progress of every transfer, queued or not, in the log and the status bar.
    FTPClient.OnWorkBegin = [this](TNetComponent*, TWorkMode, int64_t maximum) {
        AddLogLine("Transferring " + std::to_string(maximum), logcolor::Purple);
    };
    FTPClient.OnWork = [this](TNetComponent*, TWorkMode, int64_t count) {
        const QString text = QString::fromStdString(
            FormatGroupedNumber(static_cast<double>(count) / 1024.0,
                                QLocale::system().groupSeparator().toStdString()) +
            " KB transferred");
        QMetaObject::invokeMethod(
            this, [this, text] { StatusPanels[2]->setText(text); },
            QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    };
    FTPClient.OnWorkEnd = [this](TNetComponent* sender, TWorkMode mode) {
        QMetaObject::invokeMethod(
            this, [this] { ProgressBar->hide(); },
            QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
        if (sender->WorkInfo(mode).Completed) // a failed transfer ends with its failure alone
            AddLogLine("Transfer complete", logcolor::Purple);
    };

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
    auto show = [this, text] { StatusPanels[2]->setText(QString::fromStdString(text)); };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
    AddLogLine(text, StatusColour(status));
}

void TMainForm::ConnectButtonClick() {
    if (HostName->text().isEmpty() || UserEdit->text().isEmpty()) {
        AppPrompts().Message("Information", "Please provide FTP server and user name.",
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    OpenSessionFromFields();
}

void TMainForm::OpenSessionFromFields() {
    FTPClient.Username = UserEdit->text().toStdString();
    FTPClient.Password = PasswordEdit->text().toStdString();
    const int port = FieldInteger(PortEdit->text().toStdString());
    FTPClient.OpenSession(HostName->text().toStdString(), port);
}

void TMainForm::DisconnectClick() {
    if (FTPClient.IsConnected() && SessionFree())
        FTPClient.CloseSession();
}

void TMainForm::SpinPort(int step) {
    PortEdit->setText(QString::fromStdString(StepNumberText(PortEdit->text().toStdString(), step)));
}

void TMainForm::NoopTimerTick() {
    // The keep-alive never speaks while someone else is using the session.
    if (QueueRunActive || !FTPClient.IsConnected())
        return;
    try {
        FTPClient.SendNoop();
    } catch (...) {
        // A connection the server has closed is over: what it left unread must not keep it
        // looking alive, or every later tick would fail the same way again.
        if (auto* io = FTPClient.IOHandler(); io && !io->IsOpened()) {
            io->DiscardInput();
            SetControls();
        }
        throw;
    }
    if (!FTPClient.IsConnected())
        SetControls();
}

} // namespace lumatrove
