/*
 * Tests `TfrmSetupRealTime`: its labels, defaults and limits, and the period it shows. The period
 * is recomputed from the number of points times the interval whenever either input changes. Key
 * events stand in for typing, and `RecordedMessages` keeps each message the dialog sends, such as
 * the conversion error for an interval that is not a number. The dialog is also checked under a
 * German locale, where rates use a comma as the decimal separator.
 */
#include "platform/user_dialogs.h"
#include "realtime/ui/setup_real_time_dialog.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Types into a widget as the keyboard would.
void typeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0 and the character goes in the event's text, so the field takes it as a
        // typed character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

class RecordedMessages : public UserDialogs {
public:
    void message(const QString& text) override { messages << text; }
    // Every question is answered Cancel and no file is ever chosen. These tests use only the
    // messages.
    DialogAnswer ask(const QString&, DialogButtons) override { return DialogAnswer::Cancel; }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    QString openFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    int exec(QDialog&) override { return 0; }
    QStringList messages;
};

TEST(SetupRealTimeDialogTest, ShowsEveryControlWithItsText) {
    RecordedMessages dialogs;
    TfrmSetupRealTime dialog(&dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Real-Time Setup");
    EXPECT_EQ(dialog.size(), QSize(328, 180));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const std::pair<const char*, const char*> labels[] = {
        {"Label1", "Real-Time data no to be recorded"},
        {"Label2", "(Adjust the number to meet your need)"},
        {"Label3", "Real -Time Sampling Rate"},
        {"Label6", "second"},
        {"Label4", "Recording Period"},
        {"Label5", "HH:MM:SS"},
    };
    for (const auto& [name, text] : labels) {
        auto* label = dialog.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), text);
    }
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnOpenSingleSet")->text(), "Start");
    EXPECT_EQ(dialog.findChild<QPushButton*>("Button1")->text(), "Cancel");
    EXPECT_EQ(dialog.sampleCountFieldText(), " 2000");
    EXPECT_EQ(dialog.edtRealTimeNo->maxLength(), 5);
    EXPECT_EQ(dialog.txtRate->currentText(), "0.5");
    EXPECT_TRUE(dialog.txtRate->isEditable());
    EXPECT_EQ(dialog.txtRate->count(), 7);
    EXPECT_TRUE(dialog.edtPeriod->isReadOnly());
    EXPECT_FALSE(dialog.edtPeriod->isEnabled());
}

TEST(SetupRealTimeDialogTest, ThePeriodFollowsBothInputs) {
    RecordedMessages dialogs;
    TfrmSetupRealTime dialog(&dialogs);
    dialog.prepare("0.5", 0.5);
    // 2000 points at 0.5 s is 1000 s, which is 16 min 40 s.
    EXPECT_EQ(dialog.periodText(), "0:16:40"); // the first formula, for 2000 samples
    dialog.show();

    dialog.edtRealTimeNo->selectAll();
    typeKeys(dialog.edtRealTimeNo, "100");
    // The field pads what was typed with blanks on the right to five places.
    EXPECT_EQ(dialog.sampleCountFieldText(), "100  ");
    // 100 points at 0.5 s is 50 s, shown with padded fields.
    EXPECT_EQ(dialog.periodText(), "0:00:50");
    dialog.txtRate->setCurrentIndex(6);
    // The list item at index 6 is 30 s: 100 × 30 = 3000 s, which is 50 min.
    EXPECT_EQ(dialog.periodText(), "0:50:00");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // An interval that is no number: the conversion error, and the period stays.
    dialog.txtRate->setEditText("fast");
    // The bad interval is reported through the dialogs' `message`, and the period keeps its last
    // value.
    EXPECT_EQ(dialogs.messages, QStringList{"'fast' is not a valid floating point value"});
    EXPECT_EQ(dialog.periodText(), "0:50:00");

    // Five places at most, and an empty field reads as five blanks.
    dialog.edtRealTimeNo->selectAll();
    typeKeys(dialog.edtRealTimeNo, "1234567");
    // The field's five-character limit cuts the seven typed digits to 12345.
    EXPECT_EQ(dialog.sampleCountFieldText(), "12345");
    dialog.edtRealTimeNo->selectAll();
    pressKey(dialog.edtRealTimeNo, Qt::Key_Delete);
    EXPECT_EQ(dialog.sampleCountFieldText(), "     ");

    // Saves a picture of the dialog only when the variable names a folder.
    if (qEnvironmentVariableIsSet("KOR57_GRAB_DIR")) {
        dialog.edtRealTimeNo->setText("_2000");
        dialog.txtRate->setEditText("0.5");
        dialog.grab().save(qEnvironmentVariable("KOR57_GRAB_DIR") + "/setup_real_time.png");
    }
}

TEST(SetupRealTimeDialogTest, TheFirstPeriodIsThatOfTheIntervalShown) {
    // The current interval may be one the list does not show (0.2 s kept from an earlier
    // version); Start records at the interval shown, and so does the period.
    const struct {
        const char* shown;
        double current;
        const char* period;
    } cases[] = {
        {"0.5", 0.2, "0:16:40"},
        {"2.0", 0.5, "1:6:40"},
        {"30.0", 30.0, "16:40:0"},
        {"fast", 0.2, "0:6:40"}, // no number shown: the current interval
    };
    for (const auto& c : cases) {
        TfrmSetupRealTime dialog(nullptr);
        dialog.prepare(c.shown, c.current);
        EXPECT_EQ(dialog.periodText(), c.period) << c.shown;
    }
}

TEST(SetupRealTimeDialogTest, TheRateItemsUseTheDecimalSeparatorWhenShown) {
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    TfrmSetupRealTime dialog(nullptr);
    dialog.prepare("1,0", 1.0);
    dialog.show();
    EXPECT_EQ(dialog.txtRate->itemText(0), "0,5");
    EXPECT_EQ(dialog.txtRate->itemText(6), "30,0");
    EXPECT_EQ(dialog.rateText(), "1,0");
    // 2000 × 1.0 s is 2000 s, which is 33 min 20 s.
    EXPECT_EQ(dialog.periodText(), "0:33:20");
}

} // namespace
} // namespace kor57
