#include "app/ui/about_window.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace kor57 {

namespace {

// A small picture of the meter: a grey body, a green display with a level bar, a microphone.
QPixmap meterPicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(QRectF(8.5, 9.5, 15, 22), 2, 2);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(11.5, 0.5, 9, 9));
    p.setBrush(QColor(170, 220, 150));
    p.drawRect(QRectF(10.5, 12.5, 11, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 90, 20));
    p.drawRect(QRectF(12, 16, 7, 2));
    return pixmap;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Orvane For Sound Level Meter"));
    setFixedSize(311, 95);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(meterPicture());
    ProgramIcon->setGeometry(10, 10, 32, 32);

    lblTitle = new QLabel(QStringLiteral("Sound Level Meter Software"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    lblTitle->setFont(titleFont);
    QPalette titlePalette = lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::blue);
    lblTitle->setPalette(titlePalette);
    lblTitle->setGeometry(50, 8, 258, 24);

    lblVersionCaption = new QLabel(QStringLiteral("Version:"), this);
    lblVersionCaption->setObjectName(QStringLiteral("lblVersionCaption"));
    lblVersionCaption->setGeometry(52, 38, 50, 18);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(104, 38, 200, 18);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(118, 64, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    VersionInfo1 = new TVersionInfo(this);
    VersionInfo1->setFileVersionLabel(lblVersion);
    VersionInfo1->Loaded();

    centreOnScreen();
}

void TfrmAbout::ShowAsSplash() {
    OKButton->hide();
    setModal(false);
    show();
    centreOnScreen();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmAbout::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

} // namespace kor57
