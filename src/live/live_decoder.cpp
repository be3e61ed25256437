/*
 * Turns one 32-byte live reply into the next panel state. It builds on a copy of the previous
 * state, so any field a reply does not set keeps its old value. The reply's parts are decoded in
 * turn: the indicator flags, the clock (redrawn only when the seconds byte changes), the shown
 * level and its four large digits, the MAX/MIN labels and their blink-timer command, and the range
 * scale and bar. The blink timer's own ticks then flip the MAX and MIN labels through
 * MaxMinTimerTick.
 */
#include "live/live_decoder.h"

#include "link/meter_protocol.h"

namespace kor57 {

namespace {

// LastClockSecond after an unavailable clock, so that the next real seconds byte redraws it.
constexpr quint8 ClockUnavailableSecond = 0x02;

// The value at the given index is used as the level in tenths of a dB.
int levelAt(std::span<const quint8, 32> reply, int index) {
    return readBigEndian16(reply, index);
}

// Draws the clock from the hours, minutes and seconds bytes. A byte that is not two BCD
// digits ends the drawing there; the places after it keep what they showed.
void drawClock(std::span<const quint8, 32> reply, std::array<int, 6>& digits) {
    const int bytes[3] = {LiveReply::Hour, LiveReply::Minute, LiveReply::Second};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> value = fromBcd(reply[bytes[i]]);
        if (!value) {
            return;
        }
        // The hour, minute and second values fill the digit pairs 0-1, 2-3 and 4-5. For example, a
        // value of 23 gives the digits 2 and 3.
        digits[2 * i] = *value / 10;
        digits[2 * i + 1] = *value % 10;
    }
}

} // namespace

PanelState StartUpPanelState() {
    PanelState state;
    // Only the large digits are set here; the clock places stay empty until the first reply draws
    // them.
    state.mainDigits = {1, 8, 8, 8};
    return state;
}

PanelState ReopenedPanelState(const PanelState& previous) {
    PanelState state;
    // Only the two memory fields are copied. Because LastClockSecond carries over, the new panel's
    // empty clock is drawn at the first reply whose seconds byte differs from the last one drawn.
    state.MeterRecording = previous.MeterRecording;
    state.LastClockSecond = previous.LastClockSecond;
    return state;
}

std::array<int, 4> LargeDigitsForLevel(int tenths) {
    // A negative level, or one of 10000 tenths or more, cannot be shown and gives four minus
    // signs.
    if (tenths < 0 || tenths >= 10000) {
        return {LargeDigitMinus, LargeDigitMinus, LargeDigitMinus, LargeDigitMinus};
    }
    // For example, 1234 tenths gives 1, 2, 3, 4 and reads 123.4. For 654 tenths the hundreds digit
    // is 0, so the first place is blank and the display reads 65.4.
    const int hundreds = tenths / 1000;
    return {hundreds == 0 ? LargeDigitBlank : hundreds, (tenths % 1000) / 100, (tenths % 100) / 10,
            tenths % 10};
}

bool RangeScale(quint8 rangeCode, int tenths, QString& low, QString& high, int& barWidth) {
    switch (rangeCode) {
    case MeterRange::Low:
        low = QStringLiteral("30");
        high = QStringLiteral("90");
        // The bar is never shorter than 4 pixels at or below the low end of the scale. Above it,
        // the bar grows 1 pixel per 4 tenths: 600 tenths on the Low range gives 300 / 4 + 4 = 79
        // pixels, and 900 gives 154.
        barWidth = tenths <= 300 ? 4 : (tenths - 300) / 4 + 4;
        return true;
    case MeterRange::Middle:
        low = QStringLiteral("50");
        high = QStringLiteral("110");
        barWidth = tenths <= 500 ? 4 : (tenths - 500) / 4 + 4;
        return true;
    case MeterRange::High:
        low = QStringLiteral("70");
        high = QStringLiteral("130");
        barWidth = tenths <= 700 ? 4 : (tenths - 700) / 4 + 4;
        return true;
    case MeterRange::Wide:
        low = QStringLiteral("30");
        high = QStringLiteral("130");
        // The Wide range spans 100 dB, so it grows 3 pixels per 20 tenths. For example, 1300
        // tenths gives 1000 * 3 / 20 + 4 = 154 pixels.
        barWidth = tenths <= 300 ? 4 : ((tenths - 300) * 3) / 20 + 4;
        return true;
    default:
        return false;
    }
}

PanelState DecodeLiveReply(std::span<const quint8, 32> reply, const PanelState& previous) {
    // Starting from the previous state matters: under the Off and Both codes the MAX and MIN
    // labels keep what they last showed.
    PanelState next = previous;

    // Indicators from the status flags and the memory byte.
    const quint8 status = reply[LiveReply::Status];
    next.MeterRecording = (status & LiveStatus::Recording) != 0;
    next.showREC = next.MeterRecording;
    next.maxMinMode = (status & LiveStatus::MaxMinOn) != 0;
    next.showdBA = (status & LiveStatus::AWeighting) != 0;
    next.showdBC = !next.showdBA;
    next.showFAST = (status & LiveStatus::Fast) != 0;
    next.showSLOW = !next.showFAST;
    next.showUNDER = (status & LiveStatus::Under) != 0;
    next.showOVER = (status & LiveStatus::Over) != 0;
    next.showFULL = (reply[LiveReply::Memory] & LiveStatus::MemoryFull) != 0;

    // The clock, only when its seconds have moved on.
    const quint8 seconds = reply[LiveReply::Second];
    if (seconds != previous.LastClockSecond) {
        // When any of the three clock bytes is unavailable, the digits are left as they were.
        // LastClockSecond is set to 0x02, so any later seconds byte other than 0x02 triggers a
        // redraw.
        if (seconds == LiveReply::ClockUnavailable ||
            reply[LiveReply::Minute] == LiveReply::ClockUnavailable ||
            reply[LiveReply::Hour] == LiveReply::ClockUnavailable) {
            next.LastClockSecond = ClockUnavailableSecond;
        } else {
            drawClock(reply, next.clockDigits);
            next.LastClockSecond = seconds;
        }
    }

    // The level shown: the held maximum or minimum while MAX/MIN mode shows one, else the
    // current level.
    const quint8 code = reply[LiveReply::MaxMinCode];
    next.maxMinCode = code;
    int level = levelAt(reply, LiveReply::Level);
    // The held maximum or minimum is chosen only in MAX/MIN mode. Under any other code the current
    // level is shown, and that same level drives the bar below.
    if (next.maxMinMode && code == MaxMinDisplay::Max) {
        level = levelAt(reply, LiveReply::MaxLevel);
    } else if (next.maxMinMode && code == MaxMinDisplay::Min) {
        level = levelAt(reply, LiveReply::MinLevel);
    }
    next.levelTenths = level;
    next.mainDigits = LargeDigitsForLevel(level);

    // MAX and MIN labels and their blinking.
    next.maxMinTimer = MaxMinTimerCommand::Leave;
    if (!next.maxMinMode) {
        next.showMAX = false;
        next.showMIN = false;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinDisplay::Off) {
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinDisplay::Max) {
        next.showMAX = true;
        next.showMIN = false;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinDisplay::Min) {
        next.showMAX = false;
        next.showMIN = true;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinDisplay::Both) {
        // Under Both, the labels are left to the blink timer, which sets MAX and MIN together.
        next.maxMinTimer = MaxMinTimerCommand::Start;
    }

    // Scale and bar; an unknown range code leaves both as they were.
    RangeScale(reply[LiveReply::Range], level, next.rangeLow, next.rangeHigh, next.colorBarWidth);
    return next;
}

void MaxMinTimerTick(MaxMinBlinkState& blink, PanelState* panel,
                     const std::function<void(const PanelState&)>& paint) {
    // MaxMinBusy spans the paint call, so anything waiting on it sees the tick as running until
    // the drawing ends.
    blink.MaxMinBusy = true;
    blink.MaxMinBlink = !blink.MaxMinBlink;
    if (panel != nullptr) {
        // Both labels take the same phase, so MAX and MIN blink together.
        panel->showMAX = blink.MaxMinBlink;
        panel->showMIN = blink.MaxMinBlink;
        if (paint) {
            paint(*panel);
        }
    }
    blink.MaxMinBusy = false;
}

} // namespace kor57
