// The command line's --start-recording, which starts a real-time recording without the set-up
// dialog (the crash test starts the program recording with it).
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Each case's arguments are joined into one string only to label a failing expectation.
TEST(StartRecordingOption, ReadsTheSlotsAndTheInterval) {
    struct Case {
        QStringList arguments;
        bool start;
        int samples;
        std::optional<double> rate;
    };
    // Without a value, and even without the option at all, the slot count reads 2000 and the rate
    // stays empty. A lone N sets only the slots, and spaces around N and S are accepted, as the
    // last case shows.
    const Case cases[] = {
        {{"--simulate"}, false, 2000, std::nullopt},
        {{"--start-recording"}, true, 2000, std::nullopt},
        {{"--start-recording=500"}, true, 500, std::nullopt},
        {{"--simulate", "--start-recording=99999,0.5"}, true, 99999, 0.5},
        {{"--start-recording= 20 , 30 "}, true, 20, 30.0},
    };
    for (const Case& c : cases) {
        const std::string args = c.arguments.join(' ').toStdString();
        const CommandLineParse parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(parsed.ok()) << args << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.commandLine.startRecording, c.start) << args;
        EXPECT_EQ(parsed.commandLine.startRecordingSamples, c.samples) << args;
        EXPECT_EQ(parsed.commandLine.startRecordingRate, c.rate) << args;
    }
}

TEST(StartRecordingOption, RefusesWhatNoRecordingCanBe) {
    // Each value breaks one rule: N is outside 1 to 99999 or isn't a whole number, S is missing,
    // zero, negative, not finite or 86401, or there is a third field. Every refusal gives the same
    // message.
    for (const char* value : {"0", "100000", "-5", "ten", "20,", "20,0", "20,-1", "20,0,5",
                              "20,nan", "20,inf", "20,86401", "2.5"}) {
        const CommandLineParse parsed =
            parseCommandLine({"--start-recording=" + QString::fromLatin1(value)});
        EXPECT_FALSE(parsed.ok()) << value;
        EXPECT_EQ(parsed.error, "--start-recording takes N or N,S: N slots (1 to 99999) every S "
                                "seconds, for example --start-recording=2000,0.5")
            << value;
    }
    // The help text must show both the N and the S part as optional.
    EXPECT_TRUE(commandLineHelp().contains("--start-recording[=N[,S]]"));
}

} // namespace
} // namespace kor57
