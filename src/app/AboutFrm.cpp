/*
 * Builds the About dialog and the frameless splash window around one shared panel: the program
 * icon at 32x32, the name in a bold font four points larger than the label's default, and the
 * given lines below it. ProductPanel always creates a QFrame but returns it as a QWidget. The
 * About box casts it back to give it a sunken frame and adds an OK button that closes the dialog
 * through accept. The splash gives itself a raised frame and a light blue background. Both windows
 * have fixed sizes.
 */
#include "AboutFrm.h"

#include "AppIcons.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumatrove {

namespace {
// Icon, product name and the lines below it, as both windows show them.
QWidget* ProductPanel(QWidget* parent, const QStringList& lines) {
    auto* panel = new QFrame(parent);
    auto* row = new QHBoxLayout(panel);
    auto* icon = new QLabel(panel);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel("Lumatrove", panel);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    name->setFont(bold);
    texts->addWidget(name);
    for (const auto& line : lines)
        texts->addWidget(new QLabel(line, panel));
    texts->addStretch();
    row->addLayout(texts, 1);
    return panel;
}
} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(298, 279);
    auto* layout = new QVBoxLayout(this);
    auto* panel = ProductPanel(this, {"Version 1.1"});
    // This cast is valid only because ProductPanel always creates a QFrame; if that changes, this
    // line breaks.
    static_cast<QFrame*>(panel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(panel, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

TSplashForm::TSplashForm() : QFrame(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("SplashForm");
    setFixedSize(229, 96);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Without auto-fill the frame would not paint its Window colour, and the palette set below
    // would have no visible effect.
    setAutoFillBackground(true);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    setPalette(sky);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProductPanel(this, {"FTP Client", "Version 1.1"}));
}

} // namespace lumatrove
