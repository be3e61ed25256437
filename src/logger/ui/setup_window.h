#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kor57 {

class MeterSession;
class UserDialogs;

// "Data Logger Setup": the meter's clock, its recording interval, the erase of its logger
// memory, its logger information and single bytes of its non-volatile memory. The clock, the
// interval, the erase and the information hold the meter (the live polling stops meanwhile);
// the byte write and read run between two polls. Every outcome is shown by its message.
//
// Member names are the components' names and their objectNames. The window keeps nothing
// between presses but what its fields show; it frees itself when closed.
class TfrmSetup : public QWidget {
    Q_OBJECT
public:
    TfrmSetup(MeterSession& session, UserDialogs& dialogs, QWidget* parent = nullptr);

    QPushButton* Button1; // "Adjust Meter Time To Computer Time"
    QPushButton* Button3; // "Erase Meter Memory"
    QGroupBox* GroupBox1; // "Meter Recording Interval "
    QLabel* Label2;       // "mm:ss(00:01~01:00)"
    QLineEdit* edtInt1;   // minutes, two digits
    QLineEdit* edtInt2;   // seconds, two digits
    QPushButton* Button2; // "Adjust Meter Recording Interval "
    QGroupBox* GroupBox2; // "Meter DataLogger Information"
    QLineEdit* txtMeterTime;
    QLineEdit* txtInt;
    QLineEdit* txtMemoryAvailable;
    QLineEdit* txtDataSets;
    QLineEdit* txtVer;
    QLineEdit* txtSN;
    QLineEdit* txt94dB;
    QLineEdit* txt70dB;
    QPushButton* Button4; // "Read  "
    QPushButton* Button6; // "Write EEProm"
    QLineEdit* txtWAddress;
    QLineEdit* txtWData;
    QPushButton* Button7; // "Read EEProm"
    QLineEdit* txtRAddress;
    QLineEdit* txtRData;

public Q_SLOTS:
    void Button1Click(); // set the meter clock to the computer's
    void Button2Click(); // set the recording interval
    void Button3Click(); // erase the logger memory
    void Button4Click(); // read the logger information
    void Button6Click(); // write one memory byte
    void Button7Click(); // read one memory byte

private:
    QLabel* fieldLabel(QWidget* parent, const char* name, const QString& text, int y);
    QLineEdit* infoField(QWidget* parent, const char* name, int y, int width);

    MeterSession& session_;
    UserDialogs& dialogs_;
};

} // namespace kor57
