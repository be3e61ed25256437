/*
 * Carries out the convert command: RunConvert sorts its arguments into two file names and
 * ConvertOptions, and ConvertFile chooses a path from the kinds that the two extensions give. A
 * graph file going to text is streamed by WriteGraphFileAsText without a ChartModel. Every other
 * pair is read into a ChartModel through ReadGraphOfFile, then written with WriteChartFile or
 * WriteGraphText. Every refusal goes through fail.
 */
#include "cli/convert_command.h"

#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/logger_commands.h"
#include "files/graph_file_points.h"
#include "files/graph_text_writer.h"
#include "files/save_graph.h"
#include "files/table_graph.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace kor57::cli {

namespace {

// Prints text as one line prefixed with the command's name and returns status unchanged, so
// callers can return it directly; the date note below uses it only to print and drops the status.
int fail(std::FILE* err, int status, const QString& text) {
    std::fputs(QStringLiteral("kor57-cli convert: %1\n").arg(text).toUtf8().constData(), err);
    return status;
}

} // namespace

int ConvertFile(const QString& input, const QString& output, std::FILE* err,
                ConvertOptions options) {
    const GraphFileKind from = GraphFileKindFor(input);
    const GraphFileKind to = GraphFileKindFor(output);
    if (from == GraphFileKind::Unknown) {
        return fail(
            err, ExitUsage,
            QStringLiteral("\"%1\": the file to read must end in .ghf, .txt or .csv").arg(input));
    }
    if (to == GraphFileKind::Unknown) {
        return fail(err, ExitUsage,
                    QStringLiteral("\"%1\": the file to write must end in %2")
                        .arg(output, QString::fromLatin1(ConvertOutputKinds)));
    }
    // Replacing the input while it is being read would leave only what was read of it.
    std::error_code sameError;
    // The error_code overload does not throw: when it reports an error, as when the output does
    // not exist yet, it returns false and the conversion goes on.
    if (std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(input).toStdString()),
                                    std::filesystem::path(QFile::encodeName(output).toStdString()),
                                    sameError)) {
        return fail(err, ExitFailed,
                    QStringLiteral("\"%1\" and \"%2\" are the same file: write to another file")
                        .arg(QDir::toNativeSeparators(input), QDir::toNativeSeparators(output)));
    }
    // Only a graph file going to text takes this path; a graph file going to a graph file, and
    // every text input, go through the ChartModel below.
    if (from == GraphFileKind::GraphFile && to != GraphFileKind::GraphFile) {
        // Point by point, without holding the graph.
        const GraphTextResult written = WriteGraphFileAsText(
            input, output,
            to == GraphFileKind::TabText ? GraphTextSeparator::Tab : GraphTextSeparator::Comma);
        if (written.outcome == GraphTextOutcome::Failed) {
            return fail(err, ExitFailed, written.error);
        }
        return ExitOk;
    }
    ChartModel chart;
    QString error;
    UnreadableRows unreadable;
    QString dateNote;
    ListReadOutcome outcome = ListReadOutcome::Complete;
    if (!ReadGraphOfFile(input, from, chart, &error, &unreadable,
                         {options.dateOrder, &dateNote, &outcome})) {
        // A first date that reads both ways is a usage error (exit 2) whose message names the
        // option, not a failed read.
        if (outcome == ListReadOutcome::DateOrderUnknown) {
            return fail(err, ExitUsage,
                        error + QStringLiteral(" Give --date-order DMY or --date-order MDY."));
        }
        return fail(err, ExitFailed, error);
    }
    if (!dateNote.isEmpty()) {
        // The note is only information: it is printed in the same prefixed form, and the status
        // handed back is ignored.
        fail(err, ExitOk, dateNote);
    }
    if (unreadable.count > 0) {
        const QString what =
            QStringLiteral("\"%1\": %2")
                .arg(QDir::toNativeSeparators(input), UnreadableRowsMessage(unreadable));
        // Without --skip-bad-rows, any unreadable row stops the conversion before the output is
        // written, so an existing OUT is left as it was.
        if (!options.skipBadRows) {
            return fail(err, ExitFailed,
                        what + QStringLiteral(". Nothing was written; --skip-bad-rows converts "
                                              "the other rows."));
        }
        std::fputs(QStringLiteral("kor57-cli convert: %1; they were left out.\n")
                       .arg(what)
                       .toUtf8()
                       .constData(),
                   err);
    }
    if (to == GraphFileKind::GraphFile) {
        if (!WriteChartFile(output, chart, &error)) {
            return fail(err, ExitFailed, error);
        }
        return ExitOk;
    }
    const GraphTextResult written = WriteGraphText(
        output, GraphTextPointsOf(chart.allSeries()), {1, chart.points()},
        to == GraphFileKind::TabText ? GraphTextSeparator::Tab : GraphTextSeparator::Comma);
    if (written.outcome == GraphTextOutcome::Failed) {
        return fail(err, ExitFailed, written.error);
    }
    return ExitOk;
}

std::optional<DateOrder> ParseDateOrder(const QString& text) {
    // Case is ignored, so "dmy" and "Dmy" both give DayMonthYear; any other text, including an
    // empty one, gives nothing.
    if (text.compare(u"DMY", Qt::CaseInsensitive) == 0) {
        return DateOrder::DayMonthYear;
    }
    if (text.compare(u"MDY", Qt::CaseInsensitive) == 0) {
        return DateOrder::MonthDayYear;
    }
    return std::nullopt;
}

int RunConvert(const QStringList& arguments, std::FILE* /*out*/, std::FILE* err) {
    QStringList files;
    ConvertOptions options;
    // Options may come before, between or after the two file names; a later --date-order replaces
    // an earlier one.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--skip-bad-rows")) {
            options.skipBadRows = true;
        } else if (a == u"--date-order" || a.startsWith(u"--date-order=")) {
            // The spaced form takes the next argument whatever it is: "--date-order a.csv" uses
            // a.csv as the value and fails, and a --date-order at the end gives an empty value,
            // which fails too.
            const QString value = a == u"--date-order"
                                      ? (i + 1 < arguments.size() ? arguments[++i] : QString())
                                      : a.mid(QStringLiteral("--date-order=").size());
            options.dateOrder = ParseDateOrder(value);
            if (!options.dateOrder) {
                return fail(err, ExitUsage,
                            QStringLiteral("--date-order takes DMY (day first) or MDY (month "
                                           "first)"));
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            return fail(err, ExitUsage, QStringLiteral("unknown option \"%1\"").arg(a));
        } else {
            files.append(a);
        }
    }
    // Example: ["in.csv", "--date-order", "dmy", "out.ghf"] leaves the files in.csv and out.ghf
    // with DayMonthYear; one name or three is a usage error.
    if (files.size() != 2) {
        return fail(err, ExitUsage, QStringLiteral("give the file to read and the file to write"));
    }
    return ConvertFile(files[0], files[1], err, options);
}

} // namespace kor57::cli
