/*
 * Widget tests for TfrmPanel, the frameless meter panel whose parts are child widgets found by
 * objectName. Mouse input is sent straight to the target with QCoreApplication::sendEvent, and
 * states from DecodeLiveReply are shown through applyState. Digit pixmaps are compared against a
 * separate LcdDigitImages. A key click emits keyPressed and passes its code to the key sender; a
 * failed send is reported through the UserDialogs it was built with. Closing frees the panel
 * through deferred deletion, so it is held in a QPointer and deferred deletes are flushed by hand.
 */
#include "live/live_decoder.h"
#include "live/ui/lcd_glyphs.h"
#include "live/ui/panel_window.h"
#include "platform/user_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kor57 {
namespace {

// Records the messages shown; every other dialog is unexpected here.
class RecordingDialogs : public UserDialogs {
public:
    // Only message may be called. Every other dialog records a failure but returns Cancel, an
    // empty name or 0, so the test can continue.
    void message(const QString& text) override { messages.push_back(text); }
    DialogAnswer ask(const QString&, DialogButtons) override {
        ADD_FAILURE() << "unexpected question";
        return DialogAnswer::Cancel;
    }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override {
        ADD_FAILURE() << "unexpected save dialog";
        return {};
    }
    QString openFileName(const QString&, const QString&, const QString&, QString*) override {
        ADD_FAILURE() << "unexpected open dialog";
        return {};
    }
    int exec(QDialog&) override {
        ADD_FAILURE() << "unexpected dialog";
        return 0;
    }

    std::vector<QString> messages;
};

using Reply = std::array<quint8, 32>;

// Uses the same byte layout as the decoder tests. Byte 2 (memory) and byte 4 (max/min code) stay
// zero unless the caller sets them.
Reply makeReply(quint8 status, quint8 range, int level) {
    Reply r{};
    r[0] = 0x02;
    r[1] = status;
    r[3] = range;
    r[5] = static_cast<quint8>(level >> 8);
    r[6] = static_cast<quint8>(level & 0xFF);
    r[15] = 0x56;
    r[16] = 0x34;
    r[17] = 0x12;
    r[31] = 0x03;
    return r;
}

// sendEvent delivers the event at once, without a running event loop, and both local and global
// positions are filled in so the receiving widget sees consistent coordinates.
void mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A left press with the button held, then a release with no buttons held, both at the centre of
// the widget.
void click(QWidget* target) {
    const QPoint centre = target->rect().center();
    mouse(target, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Follows the order a real double click arrives in: press, release, double-click event, release.
void doubleClick(QWidget* target) {
    const QPoint centre = target->rect().center();
    mouse(target, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    mouse(target, QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// deleteLater only deletes an object once DeferredDelete events are processed. Tests run without
// an event loop, so this flushes them before checking whether a widget is gone.
void deletePendingWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two null pixmaps count as equal, so an undrawn digit can be compared against an image that is
// also null.
bool samePixels(const QPixmap& a, const QPixmap& b) {
    return a.isNull() == b.isNull() && a.toImage() == b.toImage();
}

class PanelWindowTest : public testing::Test {
protected:
    // dialogs is declared before panel, so it is constructed before the panel stores a reference
    // to it. Every keyPressed code is appended to keys.
    PanelWindowTest() : panel(new TfrmPanel(dialogs)) {
        QObject::connect(panel, &TfrmPanel::keyPressed, [this](char code) { keys += code; });
    }
    ~PanelWindowTest() override {
        // If the panel already freed itself, the QPointer is null and the delete does nothing. The
        // flush then removes anything the test left pending.
        delete panel.data();
        deletePendingWidgets();
    }

    // Finds a child by objectName. A missing part records a failure and returns null.
    template <typename T = QLabel> T* part(const char* name) {
        T* widget = panel->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    RecordingDialogs dialogs;
    QPointer<TfrmPanel> panel;
    std::string keys;
    LcdDigitImages images;
};

TEST_F(PanelWindowTest, BuiltAsTheMetersFace) {
    EXPECT_EQ(panel->size(), QSize(184, 471));
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Control Panel"));

    struct Place {
        const char* name;
        QRect rect;
    };
    const Place places[] = {
        {"imgPanel", {-3, 0, 186, 470}},    {"MainD1", {0, 146, 39, 70}},
        {"MainD2", {40, 145, 39, 70}},      {"MainD3", {84, 144, 39, 70}},
        {"MainD4", {133, 144, 39, 70}},     {"LCDT1", {31, 89, 13, 22}},
        {"LCDT5", {89, 89, 13, 22}},        {"LCDT8", {137, 89, 13, 22}},
        {"imgColorBar", {12, 55, 156, 25}}, {"btnPower", {20, 290, 48, 25}},
        {"btnAC", {108, 289, 53, 31}},      {"btnMaxMin", {17, 351, 48, 25}},
        {"btnFast", {111, 348, 49, 31}},    {"btnREC", {17, 407, 48, 30}},
        {"btnLevel", {110, 407, 51, 34}},
    };
    for (const Place& place : places) {
        // A missing part has already been reported by part, so its geometry check is skipped.
        if (QLabel* widget = part(place.name)) {
            EXPECT_EQ(widget->geometry(), place.rect) << place.name;
        }
    }
    // "No Connection" stands between the range labels of its row and leaves both readable:
    // its text fits its place, which touches neither label.
    QLabel* noConnection = part("lblNoConnection");
    EXPECT_EQ(noConnection->y(), 31);
    EXPECT_LE(noConnection->fontMetrics().horizontalAdvance(noConnection->text()),
              noConnection->width());
    for (const char* range : {"lblRangeLow", "lblRangeHigh"}) {
        EXPECT_FALSE(noConnection->geometry().intersects(part(range)->geometry())) << range;
    }
    EXPECT_EQ(part<QToolButton>("SpeedButton1")->geometry(), QRect(145, 1, 16, 14));
    EXPECT_EQ(part<QToolButton>("SpeedButton2")->geometry(), QRect(164, 1, 16, 14));
    EXPECT_EQ(part("lblMAX")->pos(), QPoint(47, 119));
    EXPECT_EQ(part("lbldBC")->pos(), QPoint(93, 118));
    EXPECT_EQ(part("imgPoint")->pos(), QPoint(120, 200));

    // Design-time state: "dBA", "FAST", 30..130, no digits, every other mark hidden.
    for (const char* shown : {"lbldBA", "lblFAST", "lblRangeLow", "lblRangeHigh", "imgBat"}) {
        EXPECT_TRUE(part(shown)->isVisibleTo(panel)) << shown;
    }
    for (const char* hidden : {"lbldBC", "lblSLOW", "lblMAX", "lblMIN", "lblREC", "lblFULL",
                               "imgUNDER", "imgOVER", "imgAutoOff", "lblNoConnection"}) {
        EXPECT_FALSE(part(hidden)->isVisibleTo(panel)) << hidden;
    }
    EXPECT_EQ(part("lblRangeLow")->text(), QStringLiteral("30"));
    EXPECT_EQ(part("lblRangeHigh")->text(), QStringLiteral("130"));
    // The digits have no pixmap until a state is applied.
    EXPECT_TRUE(part("MainD1")->pixmap().isNull());
    EXPECT_TRUE(part("LCDT3")->pixmap().isNull());

    // Only the MIN MAX key shows its hint.
    EXPECT_EQ(part("btnMaxMin")->toolTip(),
              QStringLiteral("single click to change MAX/MIN mode, double click  to cancel ."));
    EXPECT_TRUE(part("btnAC")->toolTip().isEmpty());
    EXPECT_EQ(part("btnAC")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PanelWindowTest, WidgetsFollowTheDecodedState) {
    struct Case {
        const char* what;
        Reply reply;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        std::array<int, 4> digits;
        const char* low;
        const char* high;
        int barWidth;
    };
    const int B = LargeDigitBlank;
    // Status bits give REC, max/min mode, FAST and OVER, and dBC because bit 0x08 is clear. Byte 2
    // gives FULL. Code 0x11 shows the held 101.2 dB, so the bar on 50-110 is 4 + 512 * 150 / 600 =
    // 132.
    Reply maxHeld = makeReply(0x01 | 0x04 | 0x10 | 0x80, 0x22, 654);
    maxHeld[2] = 0x10;
    maxHeld[4] = 0x11;
    maxHeld[11] = 1012 >> 8;
    maxHeld[12] = 1012 & 0xFF;
    const Case cases[] = {
        {"A, FAST, 65.4 dB on 30-130",
         makeReply(0x18, 0x88, 654),
         {"lbldBA", "lblFAST"},
         {"lbldBC", "lblSLOW", "lblREC", "lblFULL", "lblMAX", "lblMIN", "imgUNDER", "imgOVER"},
         {B, 6, 5, 4},
         "30",
         "130",
         57},
        {"recording, MAX held at 101.2 dB, over range, memory full",
         maxHeld,
         {"lbldBC", "lblFAST", "lblREC", "lblFULL", "lblMAX", "imgOVER"},
         {"lbldBA", "lblSLOW", "lblMIN", "imgUNDER"},
         {1, 0, 1, 2},
         "50",
         "110",
         132},
        {"C, SLOW, under range at 28.0 dB on 30-90",
         makeReply(0x40, 0x11, 280),
         {"lbldBC", "lblSLOW", "imgUNDER"},
         {"lbldBA", "lblFAST", "lblREC", "lblFULL", "lblMAX", "lblMIN", "imgOVER"},
         {B, 2, 8, 0},
         "30",
         "90",
         4},
    };
    // Starting from the panel's own state lets the first reply draw the clock. Later cases carry
    // the state and repeat seconds 0x56, so the clock stays at 12:34:56 throughout.
    PanelState state = panel->shownState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = DecodeLiveReply(c.reply, state);
        panel->applyState(state);
        for (const char* name : c.shown) {
            EXPECT_TRUE(part(name)->isVisibleTo(panel)) << name;
        }
        for (const char* name : c.hidden) {
            EXPECT_FALSE(part(name)->isVisibleTo(panel)) << name;
        }
        const char* digitNames[4] = {"MainD1", "MainD2", "MainD3", "MainD4"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(samePixels(part(digitNames[i])->pixmap(),
                                   images.large(c.digits[static_cast<std::size_t>(i)])))
                << digitNames[i];
        }
        const char* clockNames[6] = {"LCDT3", "LCDT4", "LCDT5", "LCDT6", "LCDT7", "LCDT8"};
        const int clock[6] = {1, 2, 3, 4, 5, 6};
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(samePixels(part(clockNames[i])->pixmap(), images.small(clock[i])))
                << clockNames[i];
        }
        // Only LCDT3 to LCDT8 receive clock digits; LCDT1 never gets a pixmap.
        EXPECT_TRUE(part("LCDT1")->pixmap().isNull());
        EXPECT_EQ(part("lblRangeLow")->text(), QString::fromLatin1(c.low));
        EXPECT_EQ(part("lblRangeHigh")->text(), QString::fromLatin1(c.high));
        EXPECT_EQ(part("imgColorBar")->width(), c.barWidth);
        // The panel reports exactly the state it was last given.
        EXPECT_EQ(panel->shownState(), state);
    }
}

TEST_F(PanelWindowTest, StartUpDigitsAndNoConnection) {
    panel->applyState(StartUpPanelState());
    panel->setNoConnectionVisible(true);
    EXPECT_TRUE(samePixels(part("MainD1")->pixmap(), images.large(1)));
    EXPECT_TRUE(samePixels(part("MainD4")->pixmap(), images.large(8)));
    EXPECT_TRUE(part("lblNoConnection")->isVisibleTo(panel));
    EXPECT_EQ(part("lblNoConnection")->text(), QStringLiteral("No Connection"));
    panel->setNoConnectionVisible(false);
    EXPECT_FALSE(part("lblNoConnection")->isVisibleTo(panel));
}

// Each key both emits keyPressed and hands the same code to the sender. A send that succeeds shows
// no message.
TEST_F(PanelWindowTest, KeysSendTheirCommands) {
    std::string sent;
    panel->setKeySender([&](char code) {
        sent += code;
        return true;
    });
    const std::pair<const char*, char> keyCodes[] = {
        {"btnAC", 'C'}, {"btnMaxMin", 'M'}, {"btnFast", 'F'}, {"btnREC", 'R'}, {"btnLevel", 'L'}};
    for (const auto& [name, code] : keyCodes) {
        keys.clear();
        sent.clear();
        click(part(name));
        EXPECT_EQ(keys, std::string(1, code)) << name;
        EXPECT_EQ(sent, std::string(1, code)) << name;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// A release outside the label and a right-button press and release both produce no key, so a click
// needs a left press and a left release inside the label.
TEST_F(PanelWindowTest, PressingAndLeavingTheKeyIsNoClick) {
    QLabel* key = part("btnLevel");
    mouse(key, QEvent::MouseButtonPress, key->rect().center(), Qt::LeftButton, Qt::LeftButton);
    mouse(key, QEvent::MouseButtonRelease, QPoint(-20, -20), Qt::LeftButton, Qt::NoButton);
    mouse(key, QEvent::MouseButtonPress, key->rect().center(), Qt::RightButton, Qt::RightButton);
    mouse(key, QEvent::MouseButtonRelease, key->rect().center(), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(keys, "");
}

// On MIN MAX the first press and release send M and the double-click event sends N. On AC the
// double-click event adds nothing.
TEST_F(PanelWindowTest, DoubleClickOnMinMaxSendsMThenN) {
    doubleClick(part("btnMaxMin"));
    EXPECT_EQ(keys, "MN");
    // Keys without a double-click action send only the first click.
    keys.clear();
    doubleClick(part("btnAC"));
    EXPECT_EQ(keys, "C");
}

// A failed send shows exactly one "Connect fail" message, and keyPressed has still fired.
TEST_F(PanelWindowTest, FailedSendShowsConnectFail) {
    panel->setKeySender([](char) { return false; });
    click(part("btnFast"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("Connect fail"));
    EXPECT_EQ(keys, "F");
}

// The first closer frees the panel, so the loop builds a new one for the second. The power key is
// a label driven by mouse events, while SpeedButton2 is a tool button clicked directly. Neither
// sends a key code.
TEST_F(PanelWindowTest, PowerKeyAndCloseButtonCloseThePanel) {
    for (const char* closer : {"btnPower", "SpeedButton2"}) {
        SCOPED_TRACE(closer);
        if (panel.isNull()) {
            panel = new TfrmPanel(dialogs);
        }
        int closed = 0;
        QObject::connect(panel, &TfrmPanel::panelClosed, [&] { ++closed; });
        panel->show();
        if (std::string(closer) == "btnPower") {
            click(part(closer));
        } else {
            part<QToolButton>(closer)->click();
        }
        EXPECT_EQ(closed, 1);
        deletePendingWidgets();
        EXPECT_TRUE(panel.isNull()) << "the panel frees itself when closed";
    }
    EXPECT_EQ(keys, "");
}

// close keeps calling the busy check while it runs the event loop. The zero-delay timer clears the
// flag only from inside that loop, so at least two checks show that close waited. busyAtClose
// starts true, so the check also fails if panelClosed never fires.
TEST_F(PanelWindowTest, CloseWaitsForARunningBlinkTick) {
    MaxMinBlinkState blink;
    blink.MaxMinBusy = true;
    int checks = 0;
    panel->setMaxMinBusyCheck([&] {
        ++checks;
        return blink.MaxMinBusy;
    });
    // The tick in progress finishes from the event loop that the close runs.
    QTimer::singleShot(0, [&] { blink.MaxMinBusy = false; });
    bool busyAtClose = true;
    QObject::connect(panel, &TfrmPanel::panelClosed, [&] { busyAtClose = blink.MaxMinBusy; });
    panel->show();
    EXPECT_TRUE(panel->close());
    EXPECT_FALSE(busyAtClose);
    EXPECT_GE(checks, 2);
}

// Inside a frameless QMdiSubWindow, dragging the face by (30, 15) moves the sub-window from the
// origin to (30, 15). SpeedButton1 minimizes it, and SpeedButton2 closes it, after which the flush
// deletes both the panel and its sub-window.
TEST(PanelInMdiArea, FramelessSubWindowMovesMinimizesAndCloses) {
    RecordingDialogs dialogs;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QPointer<TfrmPanel> panel = new TfrmPanel(dialogs);
    QPointer<QMdiSubWindow> sub = area.addSubWindow(panel, Qt::FramelessWindowHint);
    sub->move(0, 0);
    sub->show();
    EXPECT_EQ(sub->size(), QSize(184, 471));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Control Panel"));
    EXPECT_EQ(panel->frameWidget(), sub.data());

    // Dragging the face moves the sub-window.
    QLabel* face = panel->imgPanel;
    mouse(face, QEvent::MouseButtonPress, QPoint(60, 60), Qt::LeftButton, Qt::LeftButton);
    mouse(face, QEvent::MouseMove, QPoint(90, 75), Qt::NoButton, Qt::LeftButton);
    mouse(face, QEvent::MouseButtonRelease, QPoint(90, 75), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(sub->pos(), QPoint(30, 15));

    panel->SpeedButton1->click();
    EXPECT_TRUE(sub->isMinimized());
    sub->showNormal();

    panel->SpeedButton2->click();
    deletePendingWidgets();
    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(sub.isNull());
}

} // namespace
} // namespace kor57
