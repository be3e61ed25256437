// Asking kor57-cli for help: the whole usage, one command's help, and a command that does not
// exist.
#include "cli/command_help.h"

#include "cli/cli_test_streams.h"

#include <gtest/gtest.h>
#include <optional>

namespace kor57::cli {
namespace {

using test::readAll;
using test::Streams;

// AnswerHelp returns an exit status only when it handled help; an empty optional means the
// arguments go to the command, as for an unknown command even with --help.
TEST(CliHelp, AnswersHelpAndLeavesEverythingElseToTheCommands) {
    const struct {
        QStringList arguments;
        std::optional<int> exit; // nothing: no help asked, the command runs
        const char* out;         // what standard output starts with
        const char* err;         // what standard error starts with
    } cases[] = {
        {{}, 2, "", "Usage: kor57-cli COMMAND [OPTIONS]\n"},
        {{"--help"}, 0, "Usage: kor57-cli COMMAND [OPTIONS]\n", ""},
        {{"help"}, 0, "Usage: kor57-cli COMMAND [OPTIONS]\n", ""},
        {{"stats", "--help"}, 0, "Usage:\n  stats FILE.REC --set K [--noise]\n", ""},
        {{"sets", "x.REC", "-h"}, 0, "Usage:\n  sets FILE.REC\n", ""},
        {{"help", "set-interval"}, 0, "Usage:\n  set-interval MM:SS", ""},
        {{"help", "frobnicate"}, 2, "", "kor57-cli: unknown command \"frobnicate\""},
        {{"frobnicate"}, std::nullopt, "", ""},
        {{"frobnicate", "--help"}, std::nullopt, "", ""},
        {{"sets", "x.REC"}, std::nullopt, "", ""},
    };
    // Cases that expect an empty optional also expect both streams to stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Streams streams;
        EXPECT_EQ(AnswerHelp(c.arguments, streams.out, streams.err), c.exit);
        const QString out = readAll(streams.out);
        const QString err = readAll(streams.err);
        // The same rule is applied to both streams: an empty expectation demands an empty stream;
        // otherwise the stream must begin with that text.
        for (const auto& [text, expected] : {std::pair{out, c.out}, std::pair{err, c.err}}) {
            if (*expected == '\0') {
                EXPECT_EQ(text, QString());
            } else {
                EXPECT_TRUE(text.startsWith(QString::fromUtf8(expected))) << text.toStdString();
            }
        }
    }
}

TEST(CliHelp, EachCommandsHelpTellsWhatItTakes) {
    const struct {
        const char* command;
        std::vector<const char*> says;
    } cases[] = {
        {"stats", {"--noise   then the noise statistics", "Wrong arguments exit 2"}},
        {"leq", {"leq FILE.ghf|FILE.txt|FILE.csv", "text file"}},
        {"set-interval",
         {"00:01 to 01:00", "\"Invalid Input\" (exit 2)", "what it means", "--device hid"}},
        {"erase", {"does not answer whether it records"}},
        {"export", {"holds no samples"}},
        {"sets", {"1 when it cannot be read, is empty or is not a"}},
        {"convert", {"convert IN OUT", "convert IN.ghf OUT.png", "graph files only"}},
        {"download", {"--device replay:FILE", "--record-traffic FILE"}},
    };
    // The count finds usage lines of the form "\n  COMMAND " or "\n  COMMAND\n"; convert's help
    // has two, "convert IN OUT" and "convert IN.ghf OUT.png", and each other command has one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::optional<QString> help = CommandHelp(c.command);
        ASSERT_TRUE(help);
        for (const char* words : c.says) {
            EXPECT_TRUE(help->contains(QString::fromUtf8(words))) << help->toStdString();
        }
        // One command's help, not the next one's.
        EXPECT_EQ(help->count(QStringLiteral("\n  ") + c.command + ' ') +
                      help->count(QStringLiteral("\n  ") + c.command + '\n'),
                  QString(c.command) == "convert" ? 2 : 1)
            << help->toStdString();
    }
    // A command that does not exist has no help text.
    EXPECT_FALSE(CommandHelp("frobnicate"));
}

TEST(CliHelp, UsageListsEachOptionUnderItsCommand) {
    const QString usage = UsageText();
    // at() returns the text's position, or -1 after recording a failure if the text is missing.
    const auto at = [&](const char* text) {
        const qsizetype i = usage.indexOf(QString::fromUtf8(text));
        EXPECT_GE(i, 0) << text;
        return i;
    };
    // These positions place --noise after the stats line and before the leq line, that is, under
    // stats.
    EXPECT_LT(at("\n  stats "), at("--noise   then"));
    EXPECT_LT(at("--noise   then"), at("\n  leq "));
    EXPECT_LT(at("\n  leq FILE.REC --set K | leq FILE.ghf|FILE.txt|FILE.csv"),
              at("\n  leq-measure"));
}

TEST(CliHelp, AnUnknownCommandIsOneLineThatPointsToHelp) {
    Streams streams;
    // UnknownCommand writes one line to the stream it is given and returns 2, the exit for wrong
    // arguments.
    EXPECT_EQ(UnknownCommand("stat", streams.err), 2);
    EXPECT_EQ(readAll(streams.err),
              "kor57-cli: unknown command \"stat\"; \"kor57-cli --help\" lists the commands\n");
}

} // namespace
} // namespace kor57::cli
