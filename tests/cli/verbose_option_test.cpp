#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    environment.remove("QT_MESSAGE_PATTERN");
    tool.setProcessEnvironment(environment);
    tool.start(KOR57_CLI, arguments);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.readAllStandardOutput(), tool.readAllStandardError(), tool.exitCode()};
}

QList<QByteArray> withoutClock(const QByteArray& out) {
    QList<QByteArray> lines = out.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.startsWith("Meter Time:"); });
    return lines;
}

// --verbose, before or after the command's own options, logs every exchange with the meter on
// standard error and leaves standard output as it is without it.
TEST(VerboseOption, LogsTheExchangesOnStandardErrorOnly) {
    const ToolRun plain = runTool({"info", "--simulate"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains("kor57.link")) << plain.err.toStdString();
    for (const QStringList& arguments : {QStringList{"--verbose", "info", "--simulate"},
                                         QStringList{"info", "--simulate", "--verbose"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun verbose = runTool(arguments);
        EXPECT_EQ(verbose.exitCode, 0) << verbose.err.toStdString();
        // The same lines but for the meter's clock, which runs on between the runs.
        EXPECT_EQ(withoutClock(verbose.out), withoutClock(plain.out));
        EXPECT_TRUE(verbose.err.contains("kor57.link: information: command 02 59"))
            << verbose.err.toStdString();
        EXPECT_TRUE(verbose.err.contains(", status 0")) << verbose.err.toStdString();
    }
}

} // namespace
