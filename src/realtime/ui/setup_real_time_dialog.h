#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace kor57 {

class UserDialogs;

// "Real-Time Setup": the number of samples to record and the sampling interval, with the
// recording period they make. Start closes it with Accepted, Cancel with Rejected.
class TfrmSetupRealTime : public QDialog {
    Q_OBJECT
public:
    // dialogs shows the conversion error of an interval that is no number while typing.
    explicit TfrmSetupRealTime(UserDialogs* dialogs, QWidget* parent = nullptr);

    // Run's preparation: the interval text of the real-time window's list, and the first
    // period text for 2000 samples at that interval (at realTimeRate, the current one, when
    // the text is no number).
    void prepare(const QString& samplingRateText, double realTimeRate);

    // The interval as typed or chosen.
    QString rateText() const;
    // The number field exactly as it stands: five places, blanks as spaces (" 2000").
    QString sampleCountFieldText() const;
    QString periodText() const;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edtRealTimeNo;
    QLabel* Label3;
    QComboBox* txtRate;
    QLabel* Label6;
    QLabel* Label4;
    QFrame* pnlPeriod;
    QLineEdit* edtPeriod;
    QLabel* Label5;
    QPushButton* btnOpenSingleSet;
    QPushButton* Button1;

public Q_SLOTS:
    void edtRealTimeNoChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    UserDialogs* dialogs_;
    bool shown_ = false;
};

} // namespace kor57
