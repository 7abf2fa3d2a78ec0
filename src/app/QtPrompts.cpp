#include "QtPrompts.h"

#include "AppRules.h"
#include "AppTitle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace lumatrove {

namespace {
// Captions, texts and proposals can carry a server's bytes (replies, file and folder names)
// beside the program's own words, so they are shown by the rule the lists use.
QString Q(const std::string& text) {
    return DecodeName(text);
}
// A local path as the file system gives it to the desktop's dialogs.
QString LocalPath(const std::string& path) {
    return QString::fromStdString(path);
}
// A file's address for the desktop, from the path's bytes: a name that is not UTF-8 (a
// server's file viewed under its own name) still names that file.
QUrl LocalFileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}
} // namespace

TMsgAnswer QtPrompts::Message(const std::string& caption, const std::string& text, TMsgIcon icon,
                              TMsgButtons buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    switch (icon) {
    case TMsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    if (buttons == TMsgButtons::YesNo) {
        box.addButton("&Yes", QMessageBox::YesRole);
        auto* no = box.addButton("&No", QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton*>(no) ? TMsgAnswer::No
                                                                        : TMsgAnswer::Yes;
    }
    if (buttons == TMsgButtons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return TMsgAnswer::Ok;
}

bool QtPrompts::Query(const std::string& caption, const std::string& prompt, std::string& value) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(value));
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        edit->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A proposal taken as it stands keeps its bytes: a server's name that is not UTF-8 would
    // otherwise come back as other bytes and name another file.
    if (dialog.textValue() != Q(value))
        value = dialog.textValue().toStdString();
    return true;
}

bool QtPrompts::BrowseFolder(const std::string& title, std::string& folder) {
    QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Q(title),
                                                       LocalPath(folder));
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}

void QtPrompts::OpenFile(const std::string& path, bool) {
    QDesktopServices::openUrl(LocalFileUrl(path));
}

bool QtPrompts::OpenHelp(const std::string& path) {
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

TTrustAnswer QtPrompts::TrustCertificate(const TCertificateQuestion& question) {
    // Not modal: the main window stays usable while the user reads the certificate, so that
    // Disconnect, or closing the window, can end the connection and the question with it.
    // Its parent is the window in front (the Site Manager while it connects), which a modal
    // window does not block. Watched: a box that goes with that window ends the question too.
    QWidget* front = QApplication::activeModalWidget();
    QPointer<QMessageBox> box = new QMessageBox(front ? front : QApplication::activeWindow());
    box->setObjectName("CertificateQuestion");
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(Q(CertificateQuestionCaption(question)));
    box->setTextFormat(Qt::PlainText);
    box->setText(Q(CertificateQuestionText(question)));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setIcon(question.Changed() ? QMessageBox::Warning : QMessageBox::Question);
    auto* always = box->addButton("Trust &always", QMessageBox::AcceptRole);
    auto* once = box->addButton("Trust this &time only", QMessageBox::AcceptRole);
    auto* no = box->addButton("Do &not trust", QMessageBox::RejectRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);

    QEventLoop answered;
    QObject::connect(box, &QMessageBox::finished, &answered, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &answered, &QEventLoop::quit);
    OpenQuestion = box;
    Withdrawn = false;
    box->show();
    answered.exec();
    OpenQuestion = nullptr;

    TTrustAnswer answer = TTrustAnswer::No;
    if (box && !Withdrawn) {
        if (box->clickedButton() == always)
            answer = TTrustAnswer::Always;
        else if (box->clickedButton() == once)
            answer = TTrustAnswer::Once;
    }
    // Gone at once, not later: a hidden box must not stay the window in front of the next.
    delete box;
    return answer;
}

void QtPrompts::WithdrawCertificateQuestion() {
    if (!OpenQuestion)
        return;
    Withdrawn = true;
    OpenQuestion->reject();
}

void QtPrompts::ErrorBox(const std::string& text) {
    QMessageBox::critical(QApplication::activeWindow(), AppTitle, Q(text));
}

} // namespace lumatrove
