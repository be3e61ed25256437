/*
 * Builds the one form shared by the range dialog, the saving and reading progress window and the
 * download progress window. The constructor creates every widget once; showRangeControls,
 * showProgressControls and showDownloadControls only hide, show and refill them. progressMode_
 * decides what Cancel and closing do: in the range dialog they reject it, in a progress window
 * they only set cancelRequested_, which the running operation reads through cancelFlag or
 * cancelRequested. The layout has a fixed size, so the window grows and shrinks with the controls
 * shown, and each showing centres it on its screen.
 */
#include "files/ui/scope_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace kor57 {

namespace {
// Sets the object name and returns the same widget, so creating, naming and storing fit in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

TfrmScope::TfrmScope(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmScope"));
    // CustomizeWindowHint with only the title and close hints leaves out the minimize and maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = named(new QGroupBox(this), "GroupBox1");
    radAll = named(new QRadioButton(QStringLiteral("&All"), GroupBox1), "radAll");
    radAll->setChecked(true);
    radNo = named(new QRadioButton(QStringLiteral("&Select"), GroupBox1), "radNo");
    lblFrom = named(new QLabel(QStringLiteral("&from"), GroupBox1), "lblFrom");
    edtSelFrom = named(new QLineEdit(GroupBox1), "edtSelFrom");
    lblFrom->setBuddy(edtSelFrom);
    lblTo = named(new QLabel(QStringLiteral("&to"), GroupBox1), "lblTo");
    edtSelTo = named(new QLineEdit(GroupBox1), "edtSelTo");
    lblTo->setBuddy(edtSelTo);
    edtSelFrom->setFixedWidth(70);
    edtSelTo->setFixedWidth(70);

    auto* range = new QVBoxLayout(GroupBox1);
    range->addWidget(radAll);
    auto* select = new QHBoxLayout;
    select->addWidget(radNo);
    select->addSpacing(8);
    select->addWidget(lblFrom);
    select->addWidget(edtSelFrom);
    select->addSpacing(8);
    select->addWidget(lblTo);
    select->addWidget(edtSelTo);
    select->addStretch();
    range->addLayout(select);

    Progress1 = named(new QProgressBar(this), "Progress1");
    Progress1->setTextVisible(false);
    Progress1->setMinimumWidth(260);
    SText1 = named(new QLabel(this), "SText1");
    SText2 = named(new QLabel(this), "SText2");
    lblBytesReceived = named(new QLabel(this), "lblBytesReceived");
    lblTotalBytes = named(new QLabel(this), "lblTotalBytes");

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                    QStringLiteral("OK"), this),
                    "BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                    QStringLiteral("Cancel"), this),
                    "BitBtn2");
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through the overridden reject, so in a progress window it only sets the flag.
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmScope::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(SText1);
    // This grid is the third item of the main column (index 2, after GroupBox1 and SText1);
    // showDownloadControls finds it by that position.
    auto* counts = new QGridLayout;
    counts->addWidget(lblBytesReceived, 0, 1);
    counts->addWidget(SText2, 1, 0);
    counts->addWidget(lblTotalBytes, 1, 1);
    layout->addLayout(counts);
    layout->addWidget(Progress1);
    layout->addLayout(buttons);
    // The window takes the size of the controls shown and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Starts as a range dialog with "to" = 0 until a caller gives the number of points.
    showRangeControls(0);
}

void TfrmScope::showRangeControls(qint64 points) {
    progressMode_ = false;
    for (QLabel* label : {SText2, lblBytesReceived, lblTotalBytes}) {
        label->hide();
    }
    GroupBox1->show();
    BitBtn1->show();
    BitBtn2->show();
    Progress1->hide();
    SText1->hide();
    // Each call resets the choice to All and the bounds to 1 .. points, so a reused dialog keeps
    // no earlier bounds.
    radAll->setChecked(true);
    edtSelFrom->setText(QStringLiteral("1"));
    edtSelTo->setText(QString::number(points));
}

void TfrmScope::showProgressControls(bool saving, int total) {
    progressMode_ = true;
    for (QLabel* label : {SText2, lblBytesReceived, lblTotalBytes}) {
        label->hide();
    }
    GroupBox1->hide();
    BitBtn1->hide();
    BitBtn2->show();
    Progress1->setVisible(saving);
    // The upper bound is at least 1, so a total of 0 still gives a valid, empty bar.
    Progress1->setRange(0, std::max(total, 1));
    Progress1->setValue(0);
    SText1->show();
    // When opening, SText1 shows the line count that setLineCount updates, starting at "0".
    SText1->setText(saving ? QStringLiteral("saving.....") : QStringLiteral("0"));
    // Clears a cancel left over from an earlier run of the same window.
    cancelRequested_ = false;
}

bool TfrmScope::allSelected() const {
    return radAll->isChecked();
}
QString TfrmScope::fromText() const {
    return edtSelFrom->text();
}
QString TfrmScope::toText() const {
    return edtSelTo->text();
}

void TfrmScope::setLineCount(qint64 lines) {
    SText1->setText(QString::number(lines));
}

void TfrmScope::showDownloadControls(int total) {
    progressMode_ = true;
    GroupBox1->hide();
    BitBtn1->hide();
    BitBtn2->hide();
    // "bytes received" stands beside its count on the first row, "total bytes" on the second.
    auto* counts = qobject_cast<QGridLayout*>(layout()->itemAt(2)->layout());
    if (counts != nullptr) {
        layout()->removeWidget(SText1);
        counts->addWidget(SText1, 0, 0);
    }
    // Spelled out as std::initializer_list because a braced list of different widget pointer types
    // cannot be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{Progress1, SText1, SText2, lblBytesReceived,
                                                      lblTotalBytes}) {
        w->show();
    }
    SText1->setText(QStringLiteral("bytes received"));
    SText2->setText(QStringLiteral("total bytes"));
    Progress1->setRange(0, std::max(total, 1));
    Progress1->setValue(0);
    lblTotalBytes->setText(QString::number(total));
    lblBytesReceived->setText(QStringLiteral("0"));
    cancelRequested_ = false;
}

void TfrmScope::setBytesReceived(int received) {
    lblBytesReceived->setText(QString::number(received));
    // The bar uses the range set by showDownloadControls, so the count is meant to run from 0 to
    // that total.
    Progress1->setValue(received);
}

void TfrmScope::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* where = screen()) {
        // Centres on the free area of the screen the window is on, every time it is shown.
        move(where->availableGeometry().center() - rect().center());
    }
}

void TfrmScope::reject() {
    // The close button also ends up here, so neither Cancel nor closing hides a progress window;
    // its caller hides it when the operation stops.
    if (progressMode_) {
        // A progress window stays until its operation has stopped after the current step.
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

} // namespace kor57
