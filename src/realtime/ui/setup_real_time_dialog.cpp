/*
 * Builds the "Real-Time Setup" dialog in code: a masked five-place sample-count field, an editable
 * interval list filled from RateListItemText, and a read-only recording period. Run calls prepare
 * to set the interval and the first period before the dialog shows. On its first show the dialog
 * centres itself on its screen and relabels the list items for the user's locale, keeping whatever
 * text stands in the field. Every later edit of the count or the interval recomputes the period
 * through RecordingPeriodText. An interval that is not a number leaves the old period in place and
 * is reported through dialogs_.
 */
#include "realtime/ui/setup_real_time_dialog.h"

#include "files/graph_text_format.h"
#include "platform/user_dialogs.h"
#include "realtime/real_time_recorder.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace kor57 {

namespace {

// Sets the object name and returns the same widget, so creating, naming and assigning fit in one
// expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Places a label at (x, y) and sizes it to its text with adjustSize, so no width is needed.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    QLabel* l = named(new QLabel(text, parent), name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The number field holds five optional digit places; an empty place shows as '_' and reads
// as a blank.
constexpr char kCountMask[] = "00000;_";

} // namespace

TfrmSetupRealTime::TfrmSetupRealTime(UserDialogs* dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmSetupRealTime"));
    setWindowTitle(QStringLiteral("Real-Time Setup"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed because every child below is placed by absolute geometry, with no layout
    // to resize them.
    setFixedSize(328, 180);

    const int inputX = 186;
    const int inputW = 64;
    // The unit labels "second" and "HH:MM:SS" start 6 pixels right of the input column: 186 + 64 +
    // 6 = 256.
    const int unitX = inputX + inputW + 6;

    Label1 = label(this, "Label1", QStringLiteral("Real-Time data no to be recorded"), 12, 12);
    Label2 = label(this, "Label2", QStringLiteral("(Adjust the number to meet your need)"), 12, 32);
    edtRealTimeNo = named(new QLineEdit(this), "edtRealTimeNo");
    edtRealTimeNo->setInputMask(QString::fromLatin1(kCountMask));
    edtRealTimeNo->setText(QStringLiteral("_2000")); // " 2000": four digits after a blank
    edtRealTimeNo->setGeometry(232, 8, inputW, 22);

    Label3 = label(this, "Label3", QStringLiteral("Real -Time Sampling Rate"), 12, 66);
    txtRate = named(new QComboBox(this), "txtRate");
    txtRate->setEditable(true);
    // With NoInsert, pressing Enter on typed text does not add an item, so the list keeps exactly
    // RateListCount items, which FormShow relies on when it relabels by index.
    txtRate->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < RateListCount; ++i) {
        // These items use the C locale; FormShow replaces them with the user's decimal separator
        // on the first show.
        txtRate->addItem(RateListItemText(i, QLocale::c()));
    }
    txtRate->setEditText(QStringLiteral("0.5"));
    txtRate->setGeometry(inputX, 62, inputW, 22);
    Label6 = label(this, "Label6", QStringLiteral("second"), unitX, 66);

    Label4 = label(this, "Label4", QStringLiteral("Recording Period"), 12, 102);
    // The period sits in a disabled container: it shows, but cannot be edited.
    pnlPeriod = named(new QFrame(this), "pnlPeriod");
    pnlPeriod->setGeometry(inputX, 98, inputW, 22);
    pnlPeriod->setEnabled(false);
    edtPeriod = named(new QLineEdit(pnlPeriod), "edtPeriod");
    edtPeriod->setReadOnly(true);
    edtPeriod->setGeometry(0, 0, inputW, 22);
    Label5 = label(this, "Label5", QStringLiteral("HH:MM:SS"), unitX, 102);

    btnOpenSingleSet = named(new QPushButton(QStringLiteral("Start"), this), "btnOpenSingleSet");
    btnOpenSingleSet->setGeometry(70, 140, 80, 26);
    btnOpenSingleSet->setDefault(true);
    Button1 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
    Button1->setGeometry(178, 140, 80, 26);

    connect(btnOpenSingleSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtRealTimeNo, &QLineEdit::textChanged, this, &TfrmSetupRealTime::edtRealTimeNoChange);
    // The period depends on both the count and the interval, so a change to either runs the same
    // recalculation.
    connect(txtRate, &QComboBox::currentTextChanged, this, &TfrmSetupRealTime::edtRealTimeNoChange);
}

void TfrmSetupRealTime::prepare(const QString& samplingRateText, double realTimeRate) {
    // Filled in by Run, not typed: the period keeps the first formula until an input changes.
    const QSignalBlocker block(txtRate);
    txtRate->setEditText(samplingRateText);
    // The period of the interval the dialog shows, which is the one Start records at; the
    // current interval only when the shown text is no number.
    double shownRate = realTimeRate;
    // A failed read sets shownRate back to realTimeRate, so nothing the failed read left in the
    // variable reaches the period.
    if (!ReadLocaleFloat(samplingRateText, shownRate)) {
        shownRate = realTimeRate;
    }
    edtPeriod->setText(FirstRecordingPeriodText(shownRate));
}

QString TfrmSetupRealTime::rateText() const {
    return txtRate->currentText();
}

QString TfrmSetupRealTime::sampleCountFieldText() const {
    // displayText keeps all five places, with '_' in the empty ones; replacing '_' with a space
    // gives the fixed form, so "_2000" becomes " 2000".
    QString text = edtRealTimeNo->displayText();
    text.replace(u'_', u' ');
    return text;
}

QString TfrmSetupRealTime::periodText() const {
    return edtPeriod->text();
}

void TfrmSetupRealTime::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // shown_ makes the centring and relabelling run only on the first show; later shows keep the
    // position the dialog was left at.
    if (!shown_) {
        shown_ = true;
        if (const QScreen* where = screen()) {
            // Puts the dialog's centre on the centre of the available area; with 0,0,1920x1040
            // that is (959,519) minus (163,89), so the dialog moves to (796,430).
            move(where->availableGeometry().center() - rect().center());
        }
        FormShow();
    }
}

void TfrmSetupRealTime::FormShow() {
    // The items follow the user's decimal separator; the text typed or prepared stays.
    const QSignalBlocker block(txtRate);
    const QString text = txtRate->currentText();
    // The loop is also bounded by count(), so it never indexes past the items that exist.
    for (int i = 0; i < RateListCount && i < txtRate->count(); ++i) {
        txtRate->setItemText(i, RateListItemText(i));
    }
    txtRate->setEditText(text);
}

void TfrmSetupRealTime::edtRealTimeNoChange() {
    // Both inputs go in as text, and no value comes back when either does not convert; the period
    // field then stays as it was.
    const std::optional<QString> period = RecordingPeriodText(rateText(), sampleCountFieldText());
    if (!period) {
        // dialogs_ may be null; the bad interval then goes unreported, but the period is still
        // left unchanged.
        if (dialogs_ != nullptr) {
            dialogs_->message(InvalidFloatMessage(rateText()));
        }
        return;
    }
    edtPeriod->setText(*period);
}

} // namespace kor57
