#include "live/live_decoder.h"

namespace kor57 {

namespace {

// Bytes of the live reply.
constexpr int StatusByte = 1;
constexpr int MemoryByte = 2;
constexpr int RangeByte = 3;
constexpr int MaxMinCodeByte = 4;
constexpr int LevelByte = 5;
constexpr int MaxLevelByte = 11;
constexpr int MinLevelByte = 13;
constexpr int SecondsByte = 15;
constexpr int MinutesByte = 16;
constexpr int HoursByte = 17;

// Bits of the status byte.
constexpr quint8 RecordingBit = 0x01;
constexpr quint8 MaxMinModeBit = 0x04;
constexpr quint8 AWeightingBit = 0x08;
constexpr quint8 FastBit = 0x10;
constexpr quint8 UnderBit = 0x40;
constexpr quint8 OverBit = 0x80;

constexpr quint8 MemoryFullBit = 0x10;

// MAX/MIN display codes.
constexpr quint8 MaxMinNone = 0x00;
constexpr quint8 MaxMinShowMax = 0x11;
constexpr quint8 MaxMinShowMin = 0x22;
constexpr quint8 MaxMinBlinking = 0x44;

// The meter sends this in place of a clock byte while its clock is being set.
constexpr quint8 ClockUnavailable = 0x5A;
// LastClockSecond after an unavailable clock, so that the next real seconds byte redraws it.
constexpr quint8 ClockUnavailableSecond = 0x02;

int levelAt(std::span<const quint8, 32> reply, int index) {
    return (reply[index] << 8) | reply[index + 1];
}

// Draws the clock from the hours, minutes and seconds bytes. A byte that is not two BCD
// digits ends the drawing there; the places after it keep what they showed.
void drawClock(std::span<const quint8, 32> reply, std::array<int, 6>& digits) {
    const int bytes[3] = {HoursByte, MinutesByte, SecondsByte};
    for (int i = 0; i < 3; ++i) {
        const int tens = reply[bytes[i]] >> 4;
        const int units = reply[bytes[i]] & 0x0F;
        if (tens > 9 || units > 9) {
            return;
        }
        digits[2 * i] = tens;
        digits[2 * i + 1] = units;
    }
}

} // namespace

PanelState StartUpPanelState() {
    PanelState state;
    state.mainDigits = {1, 8, 8, 8};
    return state;
}

PanelState ReopenedPanelState(const PanelState& previous) {
    PanelState state;
    state.MeterRecording = previous.MeterRecording;
    state.LastClockSecond = previous.LastClockSecond;
    return state;
}

std::array<int, 4> LargeDigitsForLevel(int tenths) {
    if (tenths < 0 || tenths >= 10000) {
        return {LargeDigitMinus, LargeDigitMinus, LargeDigitMinus, LargeDigitMinus};
    }
    const int hundreds = tenths / 1000;
    return {hundreds == 0 ? LargeDigitBlank : hundreds, (tenths % 1000) / 100, (tenths % 100) / 10,
            tenths % 10};
}

bool RangeScale(quint8 rangeCode, int tenths, QString& low, QString& high, int& barWidth) {
    switch (rangeCode) {
    case 0x11:
        low = QStringLiteral("30");
        high = QStringLiteral("90");
        barWidth = tenths <= 300 ? 4 : (tenths - 300) / 4 + 4;
        return true;
    case 0x22:
        low = QStringLiteral("50");
        high = QStringLiteral("110");
        barWidth = tenths <= 500 ? 4 : (tenths - 500) / 4 + 4;
        return true;
    case 0x44:
        low = QStringLiteral("70");
        high = QStringLiteral("130");
        barWidth = tenths <= 700 ? 4 : (tenths - 700) / 4 + 4;
        return true;
    case 0x88:
        low = QStringLiteral("30");
        high = QStringLiteral("130");
        barWidth = tenths <= 300 ? 4 : ((tenths - 300) * 3) / 20 + 4;
        return true;
    default:
        return false;
    }
}

PanelState DecodeLiveReply(std::span<const quint8, 32> reply, const PanelState& previous) {
    PanelState next = previous;

    // Indicators from the status flags and the memory byte.
    const quint8 status = reply[StatusByte];
    next.MeterRecording = (status & RecordingBit) != 0;
    next.showREC = next.MeterRecording;
    next.maxMinMode = (status & MaxMinModeBit) != 0;
    next.showdBA = (status & AWeightingBit) != 0;
    next.showdBC = !next.showdBA;
    next.showFAST = (status & FastBit) != 0;
    next.showSLOW = !next.showFAST;
    next.showUNDER = (status & UnderBit) != 0;
    next.showOVER = (status & OverBit) != 0;
    next.showFULL = (reply[MemoryByte] & MemoryFullBit) != 0;

    // The clock, only when its seconds have moved on.
    const quint8 seconds = reply[SecondsByte];
    if (seconds != previous.LastClockSecond) {
        if (seconds == ClockUnavailable || reply[MinutesByte] == ClockUnavailable ||
            reply[HoursByte] == ClockUnavailable) {
            next.LastClockSecond = ClockUnavailableSecond;
        } else {
            drawClock(reply, next.clockDigits);
            next.LastClockSecond = seconds;
        }
    }

    // The level shown: the held maximum or minimum while MAX/MIN mode shows one, else the
    // current level.
    const quint8 code = reply[MaxMinCodeByte];
    next.maxMinCode = code;
    int level = levelAt(reply, LevelByte);
    if (next.maxMinMode && code == MaxMinShowMax) {
        level = levelAt(reply, MaxLevelByte);
    } else if (next.maxMinMode && code == MaxMinShowMin) {
        level = levelAt(reply, MinLevelByte);
    }
    next.levelTenths = level;
    next.mainDigits = LargeDigitsForLevel(level);

    // MAX and MIN labels and their blinking.
    next.maxMinTimer = MaxMinTimerCommand::Leave;
    if (!next.maxMinMode) {
        next.showMAX = false;
        next.showMIN = false;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinNone) {
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinShowMax) {
        next.showMAX = true;
        next.showMIN = false;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinShowMin) {
        next.showMAX = false;
        next.showMIN = true;
        next.maxMinTimer = MaxMinTimerCommand::Stop;
    } else if (code == MaxMinBlinking) {
        next.maxMinTimer = MaxMinTimerCommand::Start;
    }

    // Scale and bar; an unknown range code leaves both as they were.
    RangeScale(reply[RangeByte], level, next.rangeLow, next.rangeHigh, next.colorBarWidth);
    return next;
}

void MaxMinTimerTick(MaxMinBlinkState& blink, PanelState* panel,
                     const std::function<void(const PanelState&)>& paint) {
    blink.MaxMinBusy = true;
    blink.MaxMinBlink = !blink.MaxMinBlink;
    if (panel != nullptr) {
        panel->showMAX = blink.MaxMinBlink;
        panel->showMIN = blink.MaxMinBlink;
        if (paint) {
            paint(*panel);
        }
    }
    blink.MaxMinBusy = false;
}

} // namespace kor57
