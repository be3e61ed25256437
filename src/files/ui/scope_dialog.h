#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kor57 {

// The small stay-on-top form that serves both as the range dialog of the writers (which points
// to write) and as the modeless progress window of downloads, reading, writing and graphing.
class TfrmScope : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScope(QWidget* parent = nullptr);

    // The range dialog: All selected, from = 1, to = points; OK and Cancel.
    void showRangeControls(qint64 points);
    // The progress window: Cancel only, with the bar and "saving....." when saving, or the count
    // of lines read (starting at 0) when opening. The bar runs from 0 to total.
    void showProgressControls(bool saving, int total = 0);

    // --- range dialog ---
    bool allSelected() const;
    QString fromText() const;
    QString toText() const;

    // --- progress window ---
    // Set by the Cancel button of a progress window; cleared when the window is shown.
    bool cancelRequested() const { return cancelRequested_; }
    const bool* cancelFlag() const { return &cancelRequested_; }
    void clearCancel() { cancelRequested_ = false; }
    void setLineCount(qint64 lines);

    // --- download progress ---
    // The bar from 0 to total with "bytes received" and "total bytes" counts, and no button: a
    // transfer from the meter cannot be stopped half way.
    void showDownloadControls(int total);
    void setBytesReceived(int received);

    QGroupBox* GroupBox1;
    QRadioButton* radAll;
    QRadioButton* radNo;
    QLabel* lblFrom;
    QLineEdit* edtSelFrom;
    QLabel* lblTo;
    QLineEdit* edtSelTo;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QProgressBar* Progress1;
    QLabel* SText1;
    QLabel* SText2;
    QLabel* lblBytesReceived;
    QLabel* lblTotalBytes;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    bool progressMode_ = false;
    bool cancelRequested_ = false;
};

} // namespace kor57
