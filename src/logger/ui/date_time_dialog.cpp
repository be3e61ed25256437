/*
 * Builds the Date Time dialog with a calendar date picker, an HH:mm:ss time picker and OK/Cancel
 * buttons that accept or reject it. setDateTime presets both pickers, and chosenDateTime joins
 * them again after the dialog is accepted.
 */
#include "logger/ui/date_time_dialog.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>

namespace kor57 {

TfrmDateTime::TfrmDateTime(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDateTime"));
    setWindowTitle(QStringLiteral("Date Time"));

    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setCalendarPopup(true);
    TimePicker = new QTimeEdit(this);
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Date"), DatePicker);
    fields->addRow(QStringLiteral("Time"), TimePicker);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // With a fixed size, the dialog keeps the size its layout needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmDateTime::setDateTime(const QDateTime& dateTime) {
    DatePicker->setDate(dateTime.date());
    TimePicker->setTime(dateTime.time());
}

// The result carries Qt::UTC, so the picked date and time come back as entered, with no local time
// zone applied.
QDateTime TfrmDateTime::chosenDateTime() const {
    const QTime time = TimePicker->time();
    // Whole seconds: the meter's clock has no finer steps.
    return QDateTime(DatePicker->date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

} // namespace kor57
