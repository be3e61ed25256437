/*
 * Builds the "Data Logger Setup" window by hand at fixed pixel positions and turns each button
 * press into one exchange with the meter. The clock, interval, erase and information handlers take
 * a MeterLease from the session and keep it until the handler returns. They pass the lease's
 * device and the link's setup command packet and reply buffer to a single exchange, then show the
 * status through its message function. The EEPROM byte write and read take no lease; they use the
 * session's device and link state directly. Input is parsed first, so bad input only brings a
 * message and nothing reaches the meter.
 */
#include "logger/ui/setup_window.h"

#include "link/command_exchange.h"
#include "logger/logger_setup.h"
#include "platform/user_dialogs.h"
#include "session/meter_session.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace kor57 {

namespace {

// Sets the objectName and returns the same typed pointer, so a widget can be created, named and
// stored in a single expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The parent owns the new button, so Qt deletes it along with the parent; its geometry is absolute
// within the parent.
QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* b = named(new QPushButton(text, parent), name);
    b->setGeometry(geometry);
    return b;
}

// Same as button(): the parent owns the edit, which sits at a fixed geometry. An empty text leaves
// the field blank.
QLineEdit* edit(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* e = named(new QLineEdit(text, parent), name);
    e->setGeometry(geometry);
    return e;
}

// The hourglass while the meter is busy; the default cursor again on every way out.
class WaitCursor {
public:
    // Override cursors stack, so each construction pushes one and its destructor pops one. Copying
    // is deleted so that a copy's destructor cannot pop a cursor a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The interval fields take two digits each; an empty place shows as '_'.
constexpr char kTwoDigits[] = "00;_";

// Label column, information-field column and the vertical step between information rows, all in
// pixels.
constexpr int kLabelX = 12;
constexpr int kFieldX = 150;
constexpr int kRowStep = 26;

} // namespace

TfrmSetup::TfrmSetup(MeterSession& session, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Data Logger Setup"));
    // Closing the window deletes it; the controller's QPointer to it then becomes null, and the
    // next Setup creates a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    // Every child has an absolute geometry, so the size is fixed rather than laid out.
    setFixedSize(480, 512);

    Button1 = button(this, "Button1", QStringLiteral("Adjust Meter Time To Computer Time"),
                     {16, 12, 268, 28});
    Button3 = button(this, "Button3", QStringLiteral("Erase Meter Memory"), {16, 48, 268, 28});

    GroupBox1 =
        named(new QGroupBox(QStringLiteral("Meter Recording Interval "), this), "GroupBox1");
    GroupBox1->setGeometry(16, 88, 448, 84);
    Label2 = named(new QLabel(QStringLiteral("mm:ss(00:01~01:00)"), GroupBox1), "Label2");
    Label2->move(kLabelX, 24);
    Label2->adjustSize();
    // The fields start at "00" and "02", which is 00:02 in the mm:ss form the label gives. The
    // text is set after the mask so that the mask shapes it.
    edtInt1 = edit(GroupBox1, "edtInt1", {}, {kLabelX, 46, 32, 24});
    edtInt1->setInputMask(QString::fromLatin1(kTwoDigits));
    edtInt1->setText(QStringLiteral("00"));
    auto* colon = named(new QLabel(QStringLiteral(":"), GroupBox1), "lblIntColon");
    // Places the colon in the gap between the fields: edtInt1 ends at x 44 and edtInt2 begins at
    // 58.
    colon->move(kLabelX + 37, 50);
    edtInt2 = edit(GroupBox1, "edtInt2", {}, {kLabelX + 46, 46, 32, 24});
    edtInt2->setInputMask(QString::fromLatin1(kTwoDigits));
    edtInt2->setText(QStringLiteral("02"));
    Button2 = button(GroupBox1, "Button2", QStringLiteral("Adjust Meter Recording Interval "),
                     {172, 44, 260, 28});

    GroupBox2 =
        named(new QGroupBox(QStringLiteral("Meter DataLogger Information"), this), "GroupBox2");
    GroupBox2->setGeometry(16, 184, 448, 244);
    // y is the top of the current information row. Meter Time sits at 26, and each later row adds
    // kRowStep, so the last row, "70dB cali", lands at 26 + 7 × 26 = 208.
    int y = 26;
    fieldLabel(GroupBox2, "Label3", QStringLiteral("Meter Time:"), y);
    txtMeterTime = infoField(GroupBox2, "txtMeterTime", y, 150);
    auto* hint = named(new QLabel(QStringLiteral("MM/DD/YY   hh:mm:ss"), GroupBox2), "Label1");
    // Puts the format hint 8 pixels to the right of the 150-wide time field, which ends at x 300.
    hint->move(kFieldX + 158, y + 3);
    hint->adjustSize();
    // The information fields, one row each: label, field and its width.
    const struct {
        const char* labelName;
        QString label;
        QLineEdit** field;
        const char* fieldName;
        int width;
    } rows[] = {
        {"Label4", QStringLiteral("Recording Interval:"), &txtInt, "txtInt", 80},
        {"Label5", QStringLiteral("Memory Available:"), &txtMemoryAvailable, "txtMemoryAvailable",
         80},
        {"Label6", QStringLiteral("Data Sets In Memory:"), &txtDataSets, "txtDataSets", 80},
        {"Label7", QStringLiteral("FirmWare Version:"), &txtVer, "txtVer", 80},
        {"Label8", QStringLiteral("SN:"), &txtSN, "txtSN", 150},
        {"Label9", QStringLiteral("94dB cali:"), &txt94dB, "txt94dB", 80},
        {"Label10", QStringLiteral("70dB cali"), &txt70dB, "txt70dB", 120},
    };
    for (const auto& row : rows) {
        y += kRowStep;
        fieldLabel(GroupBox2, row.labelName, row.label, y);
        *row.field = infoField(GroupBox2, row.fieldName, y, row.width);
    }
    // The Read button sits below the last row, inside the information group.
    Button4 = button(GroupBox2, "Button4", QStringLiteral("Read  "), {348, 204, 84, 28});

    Button6 = button(this, "Button6", QStringLiteral("Write EEProm"), {16, 438, 120, 28});
    txtWAddress = edit(this, "txtWAddress", QStringLiteral("0"), {146, 441, 100, 24});
    txtWAddress->setToolTip(QStringLiteral("Address (0 to 16777215, or hexadecimal after 0x)"));
    txtWData = edit(this, "txtWData", QStringLiteral("0"), {254, 441, 64, 24});
    txtWData->setToolTip(QStringLiteral("Value to write (0 to 255)"));
    Button7 = button(this, "Button7", QStringLiteral("Read EEProm"), {16, 474, 120, 28});
    txtRAddress = edit(this, "txtRAddress", QStringLiteral("0"), {146, 477, 100, 24});
    txtRAddress->setToolTip(QStringLiteral("Address (0 to 16777215, or hexadecimal after 0x)"));
    txtRData = edit(this, "txtRData", QStringLiteral("0"), {254, 477, 64, 24});
    txtRData->setToolTip(QStringLiteral("Value read"));
    // Read-only because it shows only what the meter returned.
    txtRData->setReadOnly(true);

    connect(Button1, &QPushButton::clicked, this, &TfrmSetup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmSetup::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmSetup::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmSetup::Button4Click);
    connect(Button6, &QPushButton::clicked, this, &TfrmSetup::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TfrmSetup::Button7Click);
}

// The label goes 3 pixels below the row's top, level with the text of the 22-pixel field beside
// it. adjustSize fits the label to its text.
QLabel* TfrmSetup::fieldLabel(QWidget* parent, const char* name, const QString& text, int y) {
    auto* l = named(new QLabel(text, parent), name);
    l->move(kLabelX, y + 3);
    l->adjustSize();
    return l;
}

// Every information field is 22 pixels high and starts at kFieldX; only its width varies from row
// to row.
QLineEdit* TfrmSetup::infoField(QWidget* parent, const char* name, int y, int width) {
    QLineEdit* e = edit(parent, name, {}, {kFieldX, y, width, 22});
    e->setReadOnly(true); // what the meter reported
    return e;
}

void TfrmSetup::Button1Click() {
    // Held in an optional so the hourglass can end before the message box instead of at the
    // function's end.
    std::optional<WaitCursor> wait(std::in_place);
    MeterLease lease = session_.takeMeter();
    LinkState& link = lease.link();
    // Sends the session clock's current local date-time, so a ManualClock-driven session sets the
    // meter to the manual time.
    const int status = SetClockExchange(lease.device(), link.SetupCommandPacket,
                                        link.SetupReplyBuffer, session_.clock().now());
    // The hourglass ends here, but the lease is still held until the handler returns.
    wait.reset();
    if (status == StatusCode::Success) {
        // The meter now keeps the time just sent: show it without another read.
        txtMeterTime->setText(ClockBlockMeterTime(link.SetupReplyBuffer));
    }
    // The message is shown for success and failure alike.
    dialogs_.message(ClockSetMessage(status));
}

void TfrmSetup::Button2Click() {
    // Yields nothing when either field is not a valid interval; otherwise it yields the interval
    // in seconds.
    const std::optional<int> seconds = ParseRecordingInterval(edtInt1->text(), edtInt2->text());
    if (!seconds) {
        // Nothing goes to the meter.
        dialogs_.message(IntervalSetMessage(StatusCode::IntervalInvalidInput));
        return;
    }
    // The meter is taken only after the input parsed.
    MeterLease lease = session_.takeMeter();
    LinkState& link = lease.link();
    const int status = SetRecordingIntervalExchange(lease.device(), link.SetupCommandPacket,
                                                    link.SetupReplyBuffer, *seconds);
    dialogs_.message(IntervalSetMessage(status));
}

void TfrmSetup::Button3Click() {
    MeterLease lease = session_.takeMeter();
    // Only the reply buffer is passed, with no command packet. The message is worded for an erase
    // started from this window.
    const int status = EraseMemoryExchange(lease.device(), lease.link().SetupReplyBuffer);
    dialogs_.message(EraseMessage(status, EraseEntry::SetupWindow));
}

void TfrmSetup::Button4Click() {
    MeterLease lease = session_.takeMeter();
    // Clears all eight fields first, so a failed read leaves them empty rather than showing an
    // earlier reading.
    for (QLineEdit* field :
         {txtMeterTime, txtInt, txtMemoryAvailable, txtDataSets, txtVer, txtSN, txt94dB, txt70dB}) {
        field->clear();
    }
    // The exchange fills the serial number separately from the reply buffer.
    QByteArray serialNumber;
    ReplyBuffer& reply = lease.link().SetupReplyBuffer;
    const int status = MeterInformationExchange(lease.device(), reply, serialNumber);
    if (status == StatusCode::Success) {
        // Formatting happens only after success; on failure the fields stay cleared.
        const MeterInformation info = FormatMeterInformation(reply, serialNumber);
        txtVer->setText(info.version);
        txtMeterTime->setText(info.meterTime);
        txtInt->setText(info.interval);
        txtDataSets->setText(info.dataSets);
        txtMemoryAvailable->setText(info.memoryAvailable);
        txt70dB->setText(info.calibration70);
        txt94dB->setText(info.calibration94);
        txtSN->setText(info.serialNumber);
    }
    dialogs_.message(InformationMessage(status));
}

void TfrmSetup::Button6Click() {
    // Between two polls: the live polling goes on.
    const std::optional<quint32> address = ParseMemoryAddress(txtWAddress->text());
    const std::optional<quint8> value = ParseMemoryValue(txtWData->text());
    // A bad address or a bad value gives the same message, and nothing is sent.
    if (!address || !value) {
        dialogs_.message(QString::fromUtf16(MsgInvalidInput));
        return;
    }
    LinkState& link = session_.state().link;
    const int status = WriteMemoryByteExchange(session_.device(), link.SetupCommandPacket,
                                               link.SetupReplyBuffer, *address, *value);
    // An empty message means there is nothing to report, and no dialog appears.
    if (const QString message = ByteWriteMessage(status); !message.isEmpty()) {
        dialogs_.message(message);
    }
}

void TfrmSetup::Button7Click() {
    // Cleared first, so a failed or refused read leaves the field empty.
    txtRData->clear();
    const std::optional<quint32> address = ParseMemoryAddress(txtRAddress->text());
    if (!address) {
        dialogs_.message(QString::fromUtf16(MsgInvalidInput));
        return;
    }
    LinkState& link = session_.state().link;
    // The exchange fills value; it is shown only when the status is Success.
    quint8 value = 0;
    const int status = ReadMemoryByteExchange(session_.device(), link.SetupCommandPacket,
                                              link.SetupReplyBuffer, *address, value);
    if (status == StatusCode::Success) {
        txtRData->setText(QString::number(value));
    } else {
        dialogs_.message(ByteReadMessage(status));
    }
}

} // namespace kor57
