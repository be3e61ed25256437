#pragma once

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QTimeEdit;
class QPushButton;

namespace kor57 {

// "Date Time": a new start date and time for a data set whose meter clock was wrong.
class TfrmDateTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateTime(QWidget* parent = nullptr);

    void setDateTime(const QDateTime& dateTime);
    // The date chosen in DatePicker with the time of day chosen in TimePicker.
    QDateTime chosenDateTime() const;

    QDateEdit* DatePicker;
    QTimeEdit* TimePicker;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

} // namespace kor57
