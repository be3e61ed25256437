// The station and report commands' arguments, and a short station run as the tool runs it.
#include "station/station_command.h"

#include "cli/cli_test_streams.h"
#include "station_fixtures.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kor57::station {
namespace {

// Each case must exit 2, write nothing to standard output and start its error with the tool and
// command name; the expected text is only searched for, so a shorter entry checks just the start
// of a longer message.
TEST(StationCommand, WrongArgumentsExit2AndSayWhatIsWrong) {
    const struct {
        const char* command;
        QStringList arguments;
        const char* says;
    } cases[] = {
        {"station", {"--period", "39"}, "--period takes milliseconds, 40 to 60000"},
        {"station", {"--period", "60001"}, "--period takes milliseconds"},
        {"station", {"--period"}, "--period takes milliseconds"},
        {"station", {"--interval", "0"}, "--interval takes whole seconds, 1 to 86400"},
        {"station", {"--interval=86401"}, "--interval takes whole seconds"},
        {"station", {"--interval", "1.5"}, "--interval takes whole seconds"},
        {"station", {"--threshold", "loud"}, "--threshold takes a level in dB"},
        {"station", {"--min-event", "2"}, "--min-event needs --threshold"},
        {"station", {"--threshold", "70", "--min-event", "0"}, "--min-event takes seconds"},
        {"station", {"--duration", "-1"}, "--duration takes seconds"},
        {"station", {"--metrics", "localhost"}, "--metrics takes HOST:PORT"},
        {"station", {"--metrics", "localhost:70000"}, "--metrics takes HOST:PORT"},
        {"station", {"--db"}, "--db needs a file name"},
        {"station", {"--device", "replay:x.log"}, "the station reads a live meter"},
        {"station", {"--simulate", "--device", "hid"}, ""},
        {"station", {"--loud"}, "unknown option \"--loud\""},
        {"report", {}, "--day YYYY-MM-DD is needed"},
        {"report", {"--day", "2024-02-30"}, "--day takes a date YYYY-MM-DD"},
        {"report", {"--day", "12.6.2024"}, "--day takes a date"},
        {"report", {"--day", "2024-06-12", "--week"}, "unknown option \"--week\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QString(c.command) + ' ' + c.arguments.join(' ')).toStdString());
        test::Streams streams;
        // Only "station" and "report" occur in the table, so any command other than "station" goes
        // to the report runner.
        const int status = QString(c.command) == "station"
                               ? RunStationCommand(c.arguments, streams.out, streams.err)
                               : RunReportCommand(c.arguments, streams.out, streams.err);
        EXPECT_EQ(status, 2);
        const QString err = test::readAll(streams.err);
        // The prefix is "kor57-cli station: " or "kor57-cli report: ", followed by the message.
        EXPECT_TRUE(err.startsWith(QString("kor57-cli ") + c.command + ": ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(test::readAll(streams.out), QString());
    }
}

// The report only reads: a missing path and a file that is not a station database both end with
// exit 1 and a message saying which.
TEST(StationCommand, ReportOfAFileThatHoldsNoStationDatabaseExits1) {
    QTemporaryDir folder;
    QFile text(folder.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {folder.filePath("missing.sqlite"), "there is no such file"},
        {folder.filePath("notes.txt"), "is not a station database"},
    };
    for (const auto& c : cases) {
        test::Streams streams;
        EXPECT_EQ(
            RunReportCommand({"--db", c.path, "--day", "2024-06-12"}, streams.out, streams.err), 1);
        EXPECT_TRUE(test::readAll(streams.err).contains(c.says));
    }
    // Asking for a missing file must not create it.
    EXPECT_FALSE(QFile::exists(folder.filePath("missing.sqlite")));
}

// The tool itself: a short run prints its intervals and a SIGTERM ends it with exit 0 after
// closing the last one.
TEST(StationCommand, TheToolRunsAStationAndStopsCleanlyOnSigterm) {
    QTemporaryDir folder;
    // The "sub" folder does not exist yet, so the run has to make it before the queries below can
    // read the database there.
    const QString path = folder.filePath("sub/station.sqlite");
    QProcess station;
    // With --threshold 0, every level counts as loud, and --min-event 0.1 is shorter than any
    // stretch, so the whole run is one event.
    station.start(KOR57_CLI, {"station", "--db", path, "--simulate", "--period", "100",
                              "--interval", "1", "--threshold", "0", "--min-event", "0.1"});
    ASSERT_TRUE(station.waitForStarted(10'000));
    // Waits (bounded) until the first interval line is out, then asks it to stop.
    QByteArray out;
    // Collects output until a newline arrives; if 30 seconds pass with no output, the loop ends
    // and the assert below fails.
    while (!out.contains('\n') && station.waitForReadyRead(30'000)) {
        out += station.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains('\n'));
    // On Unix, terminate sends SIGTERM, which the tool must handle by closing the open interval
    // and exiting 0.
    station.terminate();
    ASSERT_TRUE(station.waitForFinished(30'000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.readAllStandardError().toStdString();
    out += station.readAllStandardOutput();
    // Each non-empty line is one interval, so there must be as many lines as interval_summary
    // rows, each with four tab-separated fields.
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    const double summaries = test::queryNumber(path, "SELECT count(*) FROM interval_summary");
    EXPECT_EQ(lines.size(), summaries);
    for (const QString& line : lines) {
        EXPECT_EQ(line.count('\t'), 3) << line.toStdString();
    }
    // The last interval was closed as partial; an event at 0 dB runs until the stop.
    EXPECT_EQ(test::queryNumber(path, "SELECT partial FROM interval_summary ORDER BY start DESC "
                                      "LIMIT 1"),
              1.0);
    EXPECT_EQ(test::queryNumber(path, "SELECT count(*) FROM event"), 1.0);
    // Each reading falls in exactly one summary, including the partial last one, so the two totals
    // match.
    EXPECT_EQ(test::queryNumber(path, "SELECT count(*) FROM reading"),
              test::queryNumber(path, "SELECT sum(count) FROM interval_summary"));
}

} // namespace
} // namespace kor57::station
