/*
 * Builds the About dialog: the meter icon, a bold italic title, a version caption, a version label
 * filled in by TVersionInfo, and an OK button that accepts the dialog. The constructor centres the
 * dialog on the primary screen. ShowAsSplash reuses the same dialog as a start-up splash without
 * its button.
 */
#include "app/ui/about_window.h"

#include "app/ui/program_icons.h"
#include "platform/ui/readable_colour.h"

#include <QApplication>
#include <QScreen>

namespace kor57 {

// The About dialog's window is fixed in size, stays on top and has only a title bar and a close
// button. The layout below uses absolute pixel positions that fit inside the fixed 311 x 95 size.
TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    // Closing the dialog deletes it, so anything that keeps a pointer to it must be able to see it
    // vanish, as the QPointer in the main window's ChildWindows does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Orvane For Sound Level Meter"));
    setFixedSize(311, 95);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // A small picture of the meter: a grey body, a green display with a level bar, a microphone.
    ProgramIcon->setPixmap(kor57::ProgramIcon("meter.svg").pixmap(32, 32));
    ProgramIcon->setGeometry(10, 10, 32, 32);

    lblTitle = new QLabel(QStringLiteral("Sound Level Meter Software"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Arial"), 11);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    lblTitle->setFont(titleFont);
    QPalette titlePalette = lblTitle->palette();
    SetReadableTextColour(titlePalette, Qt::blue);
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
    // Pending show and paint events are handled now while clicks and key presses stay queued, so
    // the splash is drawn before the caller goes on with start-up work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmAbout::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // If there is no primary screen, the dialog keeps its current position.
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // For example, a 1920 x 1040 available area at the origin has its centre at (959, 519).
    // Subtracting half of 311 x 95, which is (155, 47), moves the dialog to (804, 472).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

} // namespace kor57
