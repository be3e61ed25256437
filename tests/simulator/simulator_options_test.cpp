/*
 * Checks the parser that turns comma-separated simulator option text into SimulatorOptions. Flags
 * stand alone and the other options take a value after '='. The parser gives back either the
 * options or an error whose message names the item at fault. Empty text gives the defaults of a
 * plain meter, and the help text must mention every option name.
 */
#include "simulator/simulator_options.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(SimulatorOptionsTest, ParsesEachOption) {
    const auto options = parseSimulatorOptions(
        "unplugged, model=XYZ,serial=AB-12,fail-every=4,fail-random=0.25,seed=9,corrupt-framing,"
        "memory-full,logger=empty,interval=60,fail-at-block=3,bad-first-block,fail-write=q");
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->unplugged);
    EXPECT_EQ(options->modelCode, QByteArray("XYZ"));
    EXPECT_EQ(options->serialNumber, QByteArray("AB-12"));
    EXPECT_EQ(options->failEvery, 4);
    EXPECT_DOUBLE_EQ(options->failProbability, 0.25);
    EXPECT_EQ(options->seed, 9u);
    EXPECT_TRUE(options->corruptFraming);
    EXPECT_TRUE(options->memoryFull);
    // logger=empty clears demoSets, which is on by default and with logger=demo.
    EXPECT_FALSE(options->demoSets);
    EXPECT_EQ(options->recordingInterval, 60);
    EXPECT_EQ(options->failAtBlock, 3);
    EXPECT_TRUE(options->badFirstBlock);
    // fail-write takes a single character, stored as its code; without the option it stays -1.
    EXPECT_EQ(options->failWriteCode, 'q');

    const auto steps = parseSimulatorOptions("fail-step=7,bad-reply=12,unplug-at=40");
    ASSERT_TRUE(steps);
    // The three step options fill one StepFaults value, which is compared as a whole.
    EXPECT_EQ(steps->stepFaults, (StepFaults{.fail = 7, .badReply = 12, .unplug = 40}));
}

TEST(SimulatorOptionsTest, EmptyTextGivesAPlainMeter) {
    const auto options = parseSimulatorOptions("");
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->unplugged);
    EXPECT_EQ(options->modelCode, QByteArray("VKT"));
    EXPECT_EQ(options->failEvery, 0);
    EXPECT_EQ(options->failProbability, 0.0);
    EXPECT_FALSE(options->corruptFraming);
    EXPECT_TRUE(options->demoSets);
    EXPECT_EQ(options->recordingInterval, 2);
    EXPECT_EQ(options->failAtBlock, 0);
    EXPECT_FALSE(options->badFirstBlock);
    EXPECT_EQ(options->failWriteCode, -1);
    EXPECT_EQ(options->stepFaults, StepFaults{});
    EXPECT_EQ(parseSimulatorOptions("logger=demo")->demoSets, true);
}

TEST(SimulatorOptionsTest, BadOptionsAreRefusedWithTheirName) {
    // The cases fix the rules: model needs exactly three characters, and fail-random lies from 0
    // to 1 and refuses nan. interval runs from 1 to 60, and fail-every, fail-at-block and
    // fail-step must be above 0. Flags refuse a value, and an empty item between commas is
    // reported as empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"bogus", "bogus"},
        {"model=XY", "model"},
        {"model=ABCD", "model"},
        {"fail-every=0", "fail-every"},
        {"fail-every=two", "fail-every"},
        {"fail-random=1.5", "fail-random"},
        {"fail-random=-0.1", "fail-random"},
        {"fail-random=nan", "fail-random"},
        {"seed=-3", "seed"},
        {"unplugged=yes", "unplugged"},
        {"seed=1,,unplugged", "empty"},
        {"serial=", "serial"},
        {"logger=full", "logger"},
        {"logger", "logger"},
        {"interval=0", "interval"},
        {"interval=61", "interval"},
        {"fail-at-block=0", "fail-at-block"},
        {"fail-at-block=", "fail-at-block"},
        {"bad-first-block=1", "bad-first-block"},
        {"fail-write=", "fail-write"},
        {"fail-write=pq", "fail-write"},
        {"fail-step=0", "fail-step"},
        {"fail-step", "fail-step"},
        {"bad-reply=x", "bad-reply"},
        {"unplug-at=-2", "unplug-at"},
    };
    for (const auto& [text, named] : cases) {
        SCOPED_TRACE(text.toStdString());
        const Result<SimulatorOptions> parsed = parseSimulatorOptions(text);
        // The Result tests false on error, and error() then carries the message.
        ASSERT_FALSE(parsed);
        const QString& error = parsed.error().message;
        EXPECT_TRUE(error.contains(named)) << error.toStdString();
    }
}

TEST(SimulatorOptionsTest, HelpListsEveryOption) {
    const QString help = simulatorOptionsHelp();
    for (const char* name :
         {"--simulate", "unplugged",
          "model=", "serial=", "fail-every=", "fail-random=", "seed=", "corrupt-framing",
          "memory-full", "logger=empty", "interval=", "fail-at-block=", "bad-first-block",
          "fail-write=", "bad-echo", "bad-clock=", "fail-step=", "bad-reply=", "unplug-at="}) {
        EXPECT_TRUE(help.contains(QLatin1String(name))) << name;
    }
}

} // namespace
} // namespace kor57
