/*
 * Tests for DecodeLiveReply, which turns a 32-byte meter reply and the previous PanelState into
 * the next PanelState. They also cover StartUpPanelState, ReopenedPanelState and MaxMinTimerTick.
 * Most tests start from makeReply and patch single bytes, so each case changes one field of a
 * known-good reply. Some fields depend on the state passed in, such as the last clock second and
 * the MAX/MIN labels, so several tests feed one call's result into the next call.
 */
#include "live/live_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <random>
#include <utility>

namespace kor57 {
namespace {

using Reply = std::array<quint8, 32>;

// A well-framed live reply: FAST, A weighting, range 30-130, level 65.4 dB, clock 12:34:56.
Reply makeReply() {
    // Bytes 0 and 31 frame the reply. The status byte 0x18 is the dBA bit 0x08 plus the FAST bit
    // 0x10 from the flag table below. Range code 0x88 selects 30-130. The level is stored
    // big-endian in tenths, so 654 gives 0x02, 0x8E. Bytes 15, 16 and 17 hold seconds, minutes and
    // hours as two decimal nibbles.
    Reply r{};
    r[0] = 0x02;
    r[1] = 0x18;
    r[3] = 0x88;
    r[5] = 654 >> 8;
    r[6] = 654 & 0xFF;
    r[15] = 0x56;
    r[16] = 0x34;
    r[17] = 0x12;
    r[31] = 0x03;
    return r;
}

// Writes a 16-bit level in tenths big-endian into two bytes, for example 1012 becomes 0x03 at
// index and 0xF4 at index + 1.
void setLevel(Reply& r, int index, int tenths) {
    r[index] = static_cast<quint8>(tenths >> 8);
    r[index + 1] = static_cast<quint8>(tenths & 0xFF);
}

// Status bits map to the indicators: 0x01 sets REC and MeterRecording, 0x08 picks dBA over dBC,
// 0x10 picks FAST over SLOW, 0x40 sets UNDER and 0x80 sets OVER. Bit 0x10 of byte 2 sets FULL.
TEST(DecodeLiveReply, StatusFlagsSetTheIndicators) {
    struct Case {
        quint8 status;
        quint8 memory;
        bool rec, full, dBA, fast, under, over;
    };
    const Case cases[] = {
        {0x00, 0x00, false, false, false, false, false, false},
        {0x01, 0x00, true, false, false, false, false, false},
        {0x08, 0x00, false, false, true, false, false, false},
        {0x10, 0x00, false, false, false, true, false, false},
        {0x40, 0x00, false, false, false, false, true, false},
        {0x80, 0x00, false, false, false, false, false, true},
        {0x00, 0x10, false, true, false, false, false, false},
        // Bits that mean nothing here change nothing.
        {0x22, 0xEF, false, false, false, false, false, false},
        {0xFF, 0xFF, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "status " << int(c.status) << " memory " << int(c.memory));
        Reply r = makeReply();
        r[1] = c.status;
        r[2] = c.memory;
        // Each case decodes against a default state, so no indicator can carry over from an
        // earlier case.
        const PanelState s = DecodeLiveReply(r, PanelState{});
        EXPECT_EQ(s.showREC, c.rec);
        EXPECT_EQ(s.MeterRecording, c.rec);
        EXPECT_EQ(s.showFULL, c.full);
        EXPECT_EQ(s.showdBA, c.dBA);
        EXPECT_EQ(s.showdBC, !c.dBA);
        EXPECT_EQ(s.showFAST, c.fast);
        EXPECT_EQ(s.showSLOW, !c.fast);
        EXPECT_EQ(s.showUNDER, c.under);
        EXPECT_EQ(s.showOVER, c.over);
    }
}

// MeterRecording is rewritten from every reply, so carrying s into the second call must still
// clear it.
TEST(DecodeLiveReply, RecordingFlagFollowsEveryReply) {
    Reply r = makeReply();
    r[1] |= 0x01;
    PanelState s = DecodeLiveReply(r, PanelState{});
    EXPECT_TRUE(s.MeterRecording);
    r[1] &= ~0x01;
    s = DecodeLiveReply(r, s);
    EXPECT_FALSE(s.MeterRecording);
    EXPECT_FALSE(s.showREC);
}

using Clock = std::array<int, 6>;
// Image index of an undrawn clock digit; a default PanelState starts with all six clock digits at
// this value.
constexpr int E = NoDigitImage;

// The clock is redrawn only when the seconds byte differs from LastClockSecond. The value 0x5A in
// any time byte keeps the digits and sets the marker 0x02. An hours byte with a nibble above 9
// draws nothing. Bad minutes draw only the hours. Bad seconds draw hours and minutes but are still
// stored as the last second.
TEST(DecodeLiveReply, ClockRules) {
    struct Case {
        const char* what;
        quint8 lastSecond;
        Clock before;
        quint8 hours, minutes, seconds;
        Clock after;
        quint8 lastSecondAfter;
    };
    // The old clock reads 09:59:58, so every digit the reply would draw differs from the one it
    // replaces.
    const Clock old{0, 9, 5, 9, 5, 8};
    const Case cases[] = {
        {"new second draws hh mm ss", 0x58, old, 0x12, 0x34, 0x56, {1, 2, 3, 4, 5, 6}, 0x56},
        {"first reply against the start value",
         0x00,
         {E, E, E, E, E, E},
         0x23,
         0x59,
         0x59,
         {2, 3, 5, 9, 5, 9},
         0x59},
        {"same second: hours and minutes are not looked at", 0x56, old, 0x12, 0x34, 0x56, old,
         0x56},
        {"seconds 0x5A keeps the clock", 0x58, old, 0x12, 0x34, 0x5A, old, 0x02},
        {"minutes 0x5A keeps the clock", 0x58, old, 0x12, 0x5A, 0x56, old, 0x02},
        {"hours 0x5A keeps the clock", 0x58, old, 0x5A, 0x34, 0x56, old, 0x02},
        {"hours with a nibble above 9 draw nothing", 0x58, old, 0x3B, 0x34, 0x56, old, 0x56},
        {"hours with a high nibble above 9 draw nothing", 0x58, old, 0xA1, 0x34, 0x56, old, 0x56},
        {"bad minutes keep minutes and seconds",
         0x58,
         old,
         0x12,
         0x3F,
         0x56,
         {1, 2, 5, 9, 5, 8},
         0x56},
        {"bad seconds keep only the seconds",
         0x58,
         old,
         0x12,
         0x34,
         0xC0,
         {1, 2, 3, 4, 5, 8},
         0xC0},
        {"midnight", 0x59, old, 0x00, 0x00, 0x00, {0, 0, 0, 0, 0, 0}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = makeReply();
        r[15] = c.seconds;
        r[16] = c.minutes;
        r[17] = c.hours;
        // Only the last second and the digits are set, so the clock rules alone decide the result.
        PanelState before;
        before.LastClockSecond = c.lastSecond;
        before.clockDigits = c.before;
        const PanelState s = DecodeLiveReply(r, before);
        EXPECT_EQ(s.clockDigits, c.after);
        EXPECT_EQ(s.LastClockSecond, c.lastSecondAfter);
    }
}

// After an unavailable second the marker is 0x02. A later reply with seconds 0x02 counts as the
// same second and draws nothing; 0x03 differs and draws 12:34:03 from makeReply's hours and
// minutes.
TEST(DecodeLiveReply, ClockComesBackAfterAnUnavailableSecond) {
    Reply r = makeReply();
    r[15] = 0x5A;
    PanelState s = DecodeLiveReply(r, PanelState{});
    EXPECT_EQ(s.LastClockSecond, 0x02);
    EXPECT_EQ(s.clockDigits, (Clock{E, E, E, E, E, E}));

    // Seconds 0x02 match the marker and are not drawn; the next second is.
    r[15] = 0x02;
    s = DecodeLiveReply(r, s);
    EXPECT_EQ(s.clockDigits, (Clock{E, E, E, E, E, E}));
    r[15] = 0x03;
    s = DecodeLiveReply(r, s);
    EXPECT_EQ(s.clockDigits, (Clock{1, 2, 3, 4, 0, 3}));
}

// Levels below 1000 tenths blank the first digit, so 945 shows as blank, 9, 4, 5. Levels of 10000
// and above show four minus signs. levelTenths always keeps the raw value.
TEST(DecodeLiveReply, LargeDigitsOfTheLevel) {
    using Digits = std::array<int, 4>;
    const int B = LargeDigitBlank;
    const int M = LargeDigitMinus;
    const std::pair<int, Digits> cases[] = {
        {0, {B, 0, 0, 0}},    {50, {B, 0, 5, 0}},    {945, {B, 9, 4, 5}},
        {999, {B, 9, 9, 9}},  {1000, {1, 0, 0, 0}},  {1234, {1, 2, 3, 4}},
        {9999, {9, 9, 9, 9}}, {10000, {M, M, M, M}}, {65535, {M, M, M, M}},
    };
    for (const auto& [tenths, digits] : cases) {
        SCOPED_TRACE(tenths);
        Reply r = makeReply();
        setLevel(r, 5, tenths);
        const PanelState s = DecodeLiveReply(r, PanelState{});
        EXPECT_EQ(s.mainDigits, digits);
        EXPECT_EQ(s.levelTenths, tenths);
    }
}

// Bit 0x04 of the status byte (0x1C against 0x18) turns max/min mode on. In that mode code 0x11
// shows the held maximum from bytes 11-12, 0x22 shows the held minimum from bytes 13-14, and any
// other code shows the current level. Outside the mode the code is ignored.
TEST(DecodeLiveReply, LevelShownFollowsMaxMinMode) {
    struct Case {
        bool mode;
        quint8 code;
        int shown;
    };
    // Current 65.4, held maximum 101.2, held minimum 40.7.
    const Case cases[] = {
        {false, 0x11, 654}, {false, 0x22, 654}, {true, 0x00, 654}, {true, 0x11, 1012},
        {true, 0x22, 407},  {true, 0x44, 654},  {true, 0x33, 654},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << int(c.code));
        Reply r = makeReply();
        r[1] = c.mode ? 0x1C : 0x18;
        r[4] = c.code;
        setLevel(r, 11, 1012);
        setLevel(r, 13, 407);
        const PanelState s = DecodeLiveReply(r, PanelState{});
        EXPECT_EQ(s.levelTenths, c.shown);
        // The digits must come from the same level that levelTenths reports.
        EXPECT_EQ(s.mainDigits, LargeDigitsForLevel(c.shown));
    }
}

// Outside max/min mode both labels go off and the timer gets Stop. Inside it, 0x11 lights only MAX
// and 0x22 only MIN. 0x00 keeps both labels with Stop, 0x44 keeps them with Start, and any other
// code keeps them with Leave.
TEST(DecodeLiveReply, MaxMinLabelsAndBlinkTimer) {
    using T = MaxMinTimerCommand;
    struct Case {
        bool mode;
        quint8 code;
        bool maxBefore, minBefore;
        bool maxAfter, minAfter;
        T timer;
    };
    const Case cases[] = {
        {false, 0x11, true, true, false, false, T::Stop},
        {false, 0x44, true, false, false, false, T::Stop},
        {true, 0x00, true, false, true, false, T::Stop},
        {true, 0x00, false, true, false, true, T::Stop},
        {true, 0x11, false, true, true, false, T::Stop},
        {true, 0x22, true, false, false, true, T::Stop},
        {true, 0x44, true, true, true, true, T::Start},
        {true, 0x44, false, false, false, false, T::Start},
        {true, 0x12, true, false, true, false, T::Leave},
        {true, 0xFF, false, true, false, true, T::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << int(c.code));
        Reply r = makeReply();
        r[1] = c.mode ? 0x1C : 0x18;
        r[4] = c.code;
        PanelState before;
        before.showMAX = c.maxBefore;
        before.showMIN = c.minBefore;
        // Because the previous command is Start, a Stop or Leave result can only come from the
        // reply.
        before.maxMinTimer = T::Start;
        const PanelState s = DecodeLiveReply(r, before);
        EXPECT_EQ(s.showMAX, c.maxAfter);
        EXPECT_EQ(s.showMIN, c.minAfter);
        EXPECT_EQ(s.maxMinTimer, c.timer);
        EXPECT_EQ(s.maxMinMode, c.mode);
        EXPECT_EQ(s.maxMinCode, c.code);
    }
}

// The expected widths equal 4 plus 150 pixels across the range span, counted from the low end and
// truncated. For example 32.0 dB on 30-130 gives 4 + 20 * 150 / 1000 = 7. Levels below the low end
// stay at 4, and there is no upper limit: 65535 gives 9789.
TEST(DecodeLiveReply, RangeLabelsAndBarWidth) {
    struct Case {
        quint8 range;
        int tenths;
        const char* low;
        const char* high;
        int width;
    };
    const Case cases[] = {
        {0x11, 0, "30", "90", 4},         {0x11, 300, "30", "90", 4},
        {0x11, 301, "30", "90", 4},       {0x11, 304, "30", "90", 5},
        {0x11, 900, "30", "90", 154},     {0x11, 1000, "30", "90", 179},
        {0x22, 500, "50", "110", 4},      {0x22, 504, "50", "110", 5},
        {0x22, 1100, "50", "110", 154},   {0x44, 700, "70", "130", 4},
        {0x44, 1300, "70", "130", 154},   {0x88, 300, "30", "130", 4},
        {0x88, 320, "30", "130", 7},      {0x88, 1300, "30", "130", 154},
        {0x88, 65535, "30", "130", 9789},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << int(c.range) << " level " << c.tenths);
        Reply r = makeReply();
        r[3] = c.range;
        setLevel(r, 5, c.tenths);
        // The placeholder values differ from any real label or width, so every expectation must
        // come from the reply.
        PanelState before;
        before.rangeLow = QStringLiteral("x");
        before.rangeHigh = QStringLiteral("y");
        before.colorBarWidth = -7;
        const PanelState s = DecodeLiveReply(r, before);
        EXPECT_EQ(s.rangeLow, QString::fromLatin1(c.low));
        EXPECT_EQ(s.rangeHigh, QString::fromLatin1(c.high));
        EXPECT_EQ(s.colorBarWidth, c.width);
    }
}

// Only 0x11, 0x22, 0x44 and 0x88 are range codes; any other byte keeps the previous labels and bar
// width even though the level has changed.
TEST(DecodeLiveReply, UnknownRangeCodeLeavesScaleAndBar) {
    for (const quint8 range : {0x00, 0x12, 0x33, 0x80, 0xFF}) {
        SCOPED_TRACE(int(range));
        Reply r = makeReply();
        r[3] = range;
        PanelState before;
        before.rangeLow = QStringLiteral("50");
        before.rangeHigh = QStringLiteral("110");
        before.colorBarWidth = 77;
        const PanelState s = DecodeLiveReply(r, before);
        EXPECT_EQ(s.rangeLow, QStringLiteral("50"));
        EXPECT_EQ(s.rangeHigh, QStringLiteral("110"));
        EXPECT_EQ(s.colorBarWidth, 77);
    }
}

// In max/min mode with code 0x11 the bar uses the held 90.0 dB, which is the top of 30-90 and
// gives 154. The current 30.0 dB would give 4.
TEST(DecodeLiveReply, BarFollowsTheHeldLevelInMaxMinMode) {
    Reply r = makeReply();
    r[1] = 0x1C;
    r[3] = 0x11;
    r[4] = 0x11;
    setLevel(r, 5, 300);
    setLevel(r, 11, 900);
    EXPECT_EQ(DecodeLiveReply(r, PanelState{}).colorBarWidth, 154);
}

// The fixed seed makes the 20000 random replies repeat on every run. The state is carried from one
// reply to the next, and every byte, including the framing bytes, is random. Each result must
// still index valid images, keep the bar at 4 or more and keep the level within 16 bits.
TEST(DecodeLiveReply, AnyReplyGivesImagesWithinTheirTables) {
    std::mt19937 random(57);
    std::uniform_int_distribution<int> byte(0, 255);
    PanelState state;
    for (int i = 0; i < 20000; ++i) {
        Reply r;
        for (quint8& b : r) {
            b = static_cast<quint8>(byte(random));
        }
        state = DecodeLiveReply(r, state);
        for (int d : state.mainDigits) {
            ASSERT_GE(d, 0);
            ASSERT_LT(d, LargeDigitImageCount);
        }
        for (int d : state.clockDigits) {
            ASSERT_GE(d, NoDigitImage);
            ASSERT_LT(d, SmallDigitImageCount);
        }
        ASSERT_GE(state.colorBarWidth, 4);
        ASSERT_GE(state.levelTenths, 0);
        ASSERT_LE(state.levelTenths, 65535);
    }
}

// The start-up face shows 1888. Reopening a decoded state keeps only MeterRecording and
// LastClockSecond and resets every other field to its default, including max/min mode and the MAX
// label set by code 0x11.
TEST(PanelStates, StartUpAndReopened) {
    EXPECT_EQ(StartUpPanelState().mainDigits, (std::array<int, 4>{1, 8, 8, 8}));

    Reply r = makeReply();
    r[1] = 0x01 | 0x04;
    r[4] = 0x11;
    const PanelState decoded = DecodeLiveReply(r, PanelState{});
    const PanelState reopened = ReopenedPanelState(decoded);
    PanelState expected;
    expected.MeterRecording = true;
    expected.LastClockSecond = 0x56;
    EXPECT_EQ(reopened, expected);
}

// Each tick flips MaxMinBlink, sets both labels to the new phase and paints once with MaxMinBusy
// raised. The flag drops again once painting ends. Starting with only MAX lit, the first tick
// lights both labels.
TEST(MaxMinTimerTick, BlinksBothLabelsTogether) {
    MaxMinBlinkState blink;
    PanelState panel;
    panel.showMAX = true;
    int painted = 0;
    bool busyWhilePainting = false;
    const auto paint = [&](const PanelState& s) {
        ++painted;
        busyWhilePainting = blink.MaxMinBusy;
        EXPECT_EQ(s.showMAX, s.showMIN);
    };

    MaxMinTimerTick(blink, &panel, paint);
    EXPECT_TRUE(blink.MaxMinBlink);
    EXPECT_TRUE(panel.showMAX && panel.showMIN);
    EXPECT_TRUE(busyWhilePainting);
    EXPECT_FALSE(blink.MaxMinBusy);

    MaxMinTimerTick(blink, &panel, paint);
    EXPECT_FALSE(blink.MaxMinBlink);
    EXPECT_FALSE(panel.showMAX || panel.showMIN);
    EXPECT_EQ(painted, 2);
}

TEST(MaxMinTimerTick, WithoutAPanelOnlyThePhaseTurns) {
    MaxMinBlinkState blink;
    // With no panel there is nothing to paint, so the phase flips and the busy flag is not left
    // raised.
    MaxMinTimerTick(blink, nullptr);
    EXPECT_TRUE(blink.MaxMinBlink);
    EXPECT_FALSE(blink.MaxMinBusy);
    MaxMinTimerTick(blink, nullptr);
    EXPECT_FALSE(blink.MaxMinBlink);
}

} // namespace
} // namespace kor57
