/*
 * Builds the text tool's dialog in code with fixed pixel geometry and centres it on its screen
 * each time it is shown; CentreOnScreen is shared with the erase dialog. OK accepts, Cancel
 * rejects, and text() reads the field afterwards.
 */
#include "graph/ui/anno_edit_dialog.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace kor57 {

void CentreOnScreen(QWidget& dialog) {
    const QScreen* screen = dialog.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // The frame geometry includes the window border, so the whole window is centred within the
    // screen's available area rather than only its client area.
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

TfrmAnnoEdit::TfrmAnnoEdit(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmAnnoEdit"));
    setWindowTitle(QString());
    setFixedSize(306, 69);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(4, 8, 297, 24);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(140, 38, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(226, 38, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    Edit1->setFocus();
}

QString TfrmAnnoEdit::text() const {
    return Edit1->text();
}

// Centring before the base handler runs places the dialog before it appears, and it happens on
// every show, so a dialog that was moved opens centred again.
void TfrmAnnoEdit::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace kor57
