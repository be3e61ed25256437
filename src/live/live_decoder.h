#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <span>

namespace kor57 {

// Image indexes of the large LCD digits ("LCD0" .. "LCD15"): 0-9 are the digits, 10 is the
// blank digit, 11 a minus sign (shown in all four places for a level the display cannot hold),
// 12-15 the letters E, H, L and P.
constexpr int LargeDigitBlank = 10;
constexpr int LargeDigitMinus = 11;
constexpr int LargeDigitImageCount = 16;
// Image indexes of the small clock digits ("LCDS0" .. "LCDS9").
constexpr int SmallDigitImageCount = 10;
// An image place that shows nothing at all (a freshly made panel shows no digits).
constexpr int NoDigitImage = -1;

// Width in pixels of the level bar as the panel is first drawn.
constexpr int ColorBarFullWidth = 156;

// What a decoded reply asks of the MAX/MIN blink timer.
enum class MaxMinTimerCommand {
    Leave, // keep it as it is
    Start, // start it unless it is already running
    Stop,
};

// Everything the control panel shows of the meter, plus the decoder's memory between replies.
// A default-made state is the panel as it is first built: no digits, "dBA", "FAST",
// scale 30..130, full bar, every other indicator hidden.
struct PanelState {
    // Indicators of the meter's display.
    bool showREC = false;   // lblREC: the meter is recording
    bool showFULL = false;  // lblFULL: the logger memory is full
    bool showdBA = true;    // lbldBA
    bool showdBC = false;   // lbldBC
    bool showFAST = true;   // lblFAST
    bool showSLOW = false;  // lblSLOW
    bool showUNDER = false; // imgUNDER: level below the range
    bool showOVER = false;  // imgOVER: level above the range
    bool showMAX = false;   // lblMAX
    bool showMIN = false;   // lblMIN

    // Large digits MainD1..MainD4 and the clock digits LCDT3..LCDT8 (hh mm ss), as image
    // indexes; NoDigitImage for an empty place.
    std::array<int, 4> mainDigits{NoDigitImage, NoDigitImage, NoDigitImage, NoDigitImage};
    std::array<int, 6> clockDigits{NoDigitImage, NoDigitImage, NoDigitImage,
                                   NoDigitImage, NoDigitImage, NoDigitImage};

    // Scale ends of the level bar and the bar's width in pixels. The width is not limited:
    // a level above the range gives a bar longer than the scale.
    QString rangeLow = QStringLiteral("30");
    QString rangeHigh = QStringLiteral("130");
    int colorBarWidth = ColorBarFullWidth;

    // Kept between replies: the recording flag of the last reply, and the seconds byte of the
    // last clock drawn (the clock is redrawn only when the seconds byte changes).
    bool MeterRecording = false;
    quint8 LastClockSecond = 0;

    // Results of the last decoded reply.
    bool maxMinMode = false; // MAX/MIN mode on
    quint8 maxMinCode = 0;   // the MAX/MIN display code (0x00, 0x11, 0x22, 0x44, ...)
    int levelTenths = 0;     // the level shown, in tenths of a dB, for the real-time recording
    MaxMinTimerCommand maxMinTimer = MaxMinTimerCommand::Leave;

    bool operator==(const PanelState&) const = default;
};

// The state drawn when the program first shows its main window: the large digits read 1888.
PanelState StartUpPanelState();

// A new panel opened while the program runs: its display is as first built, while the
// decoder's memory (MeterRecording, LastClockSecond) carries on.
PanelState ReopenedPanelState(const PanelState& previous);

// Decodes one live reply (32 bytes, framed by 0x02 and 0x03) against the panel's previous
// state and returns the next state. Every byte value is accepted; the reply is never read
// beyond its 32 bytes and no image index leaves its table.
PanelState DecodeLiveReply(std::span<const quint8, 32> reply, const PanelState& previous);

// The four large digit images for a level in tenths of a dB: a blank first digit for levels
// under 100 dB, a fixed decimal point before the last digit. Levels of 10000 tenths and more
// do not fit and show four minus signs.
std::array<int, 4> LargeDigitsForLevel(int tenths);

// Scale ends and bar width for a range code; returns false (and leaves the outputs alone) for
// an unknown code.
bool RangeScale(quint8 rangeCode, int tenths, QString& low, QString& high, int& barWidth);

// Blinking of MAX and MIN while the meter shows its MAX/MIN code 0x44.
struct MaxMinBlinkState {
    bool MaxMinBlink = false;
    bool MaxMinBusy = false; // true while a tick is handled; closing the panel waits for it
};

// One tick of the MAX/MIN blink timer. panel is the control panel's state, or null when no
// panel is open (the tick then only turns the phase). paint, when given, draws the changed
// state; it runs while MaxMinBusy is true.
void MaxMinTimerTick(MaxMinBlinkState& blink, PanelState* panel,
                     const std::function<void(const PanelState&)>& paint = {});

} // namespace kor57
