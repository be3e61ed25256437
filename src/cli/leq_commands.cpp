#include "cli/leq_commands.h"

#include "chart/chart_model.h"
#include "cli/meter_devices.h"
#include "files/graph_file_points.h"
#include "files/graph_text_pipeline.h"
#include "files/graph_text_writer.h"
#include "files/save_graph.h"
#include "files/table_graph.h"
#include "leq/leq_chart.h"
#include "leq/leq_measurement.h"
#include "link/link_messages.h"
#include "logger/data_set_chart.h"
#include "logger/image_files.h"
#include "logger/memory_image.h"
#include "session/device_arguments.h"
#include "session/device_factory.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace kor57::cli {

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void printLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

void complain(std::FILE* err, const char* command, const QString& text) {
    std::fprintf(err, "kor57-cli %s: ", command);
    printLine(err, text);
}

// Reads the graph in FILE: the data logger's graph of set K of a collection file, the chart of
// a graph file, or the graph of a text file as "Output Tabular to graph" makes it. Nothing, with
// the message on err, when it cannot be read.
std::optional<ChartModel> readGraph(const QString& path, std::optional<int> set, Clock& clock,
                                    std::FILE* err) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    ChartModel chart;
    QString error;
    if (suffix == u"rec") {
        if (!set) {
            complain(err, "leq", "give --set K for a collection file");
            return std::nullopt;
        }
        MemoryImage image;
        if (!ReadCollectionFile(path, image, &error)) {
            complain(err, "leq", error);
            return std::nullopt;
        }
        DataSetStore store;
        const int result = ParseMemoryImage(image, clock, store);
        if (!StoreReplacedBy(result)) {
            complain(err, "leq", CollectionParseMessage(path, result));
            return std::nullopt;
        }
        if (*set < 1 || *set > store.size()) {
            complain(err, "leq",
                     QStringLiteral("%1 holds %2 data set(s): there is no set %3.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(store.size())
                         .arg(*set));
            return std::nullopt;
        }
        ShowDataSetInChart(store, *set - 1, chart);
        return chart;
    }
    if (set) {
        complain(err, "leq", "--set is for collection files (.REC)");
        return std::nullopt;
    }
    const GraphFileKind kind = GraphFileKindFor(path);
    if (kind == GraphFileKind::Unknown) {
        complain(err, "leq",
                 "the file must be a collection file (.REC), a graph file (.ghf) or a text file "
                 "(.txt, .csv)");
        return std::nullopt;
    }
    if (!ReadGraphOfFile(path, kind, chart, &error)) {
        complain(err, "leq", error);
        return std::nullopt;
    }
    return chart;
}

struct MeasureArguments {
    qint32 seconds = 0;
    QString logPath;
    bool simulate = false;
    QString simulatorOptions;
    QString hidSerial; // --device hid:SERIAL
};

std::optional<MeasureArguments> parseMeasureArguments(const QStringList& arguments,
                                                      QString& error) {
    MeasureArguments parsed;
    bool deviceChosen = false;
    bool durationGiven = false;
    const auto valueOf = [&](int& i, const QString& name) -> std::optional<QString> {
        const QString& a = arguments[i];
        if (a.startsWith(name + '=')) {
            return a.mid(name.size() + 1);
        }
        if (i + 1 < arguments.size()) {
            return arguments[++i];
        }
        error = name + " needs a value";
        return std::nullopt;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--duration" || a.startsWith("--duration=")) {
            const auto value = valueOf(i, "--duration");
            if (!value) {
                return std::nullopt;
            }
            bool ok = false;
            const int seconds = value->toInt(&ok);
            if (!ok || seconds < 1 || seconds > 86400) {
                error = "--duration takes whole seconds from 1 to 86400";
                return std::nullopt;
            }
            parsed.seconds = seconds;
            durationGiven = true;
        } else if (a == "--log" || a.startsWith("--log=")) {
            const auto value = valueOf(i, "--log");
            if (!value || value->isEmpty()) {
                error = "--log needs a file name";
                return std::nullopt;
            }
            parsed.logPath = *value;
        } else if (a == "--simulate" || a.startsWith("--simulate=") || a == "--device" ||
                   a.startsWith("--device=")) {
            if (deviceChosen) {
                error = "choose one device: --simulate or --device hid";
                return std::nullopt;
            }
            deviceChosen = true;
            if (a.startsWith("--simulate")) {
                parsed.simulate = true;
                parsed.simulatorOptions = a.mid(QStringLiteral("--simulate=").size());
            } else {
                qsizetype at = i;
                const bool taken = TakeHidDevice(arguments, at, parsed.hidSerial);
                i = static_cast<int>(at);
                if (!taken) {
                    error = "--device takes the value hid or hid:SERIAL";
                    return std::nullopt;
                }
            }
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (!durationGiven) {
        error = "give the duration: --duration SECONDS";
        return std::nullopt;
    }
    return parsed;
}

// A log that was asked for must be written: without it the run is not what the user wanted,
// so it does not start. A path that names a folder is refused before anything is opened; a
// missing folder is made, as the LEQ window makes its temp folder. False, with the message on
// err, when the log cannot be.
bool logPathUsable(const QString& path, std::FILE* err) {
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        complain(err, "leq-measure",
                 QStringLiteral("cannot write the log %1: it is a folder")
                     .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

QString rowLine(const LeqTableModel& table, int row) {
    QStringList cells;
    for (int c = 0; c < LeqColumnCount; ++c) {
        cells << table.cellText(row, static_cast<LeqColumn>(c));
    }
    return cells.join('\t');
}

} // namespace

namespace {

// The lines of the LEQ curve, date, time, level and LEQ tab-separated, written to a stream as
// they are worked out: pieces of the curve are made into lines on threads of their own and
// written in order while the next are worked out. However long the graph, the output takes no
// memory of its own.
class LeqCurveOutput {
public:
    explicit LeqCurveOutput(std::FILE* out)
        : lines_(
              [out](const char* data, std::size_t size) {
                  // After a refused write nothing more is tried: the output is incomplete anyway.
                  return std::fwrite(data, 1, size, out) == size;
              },
              GraphTextSeparator::Tab, GraphTextLineBuilder::LineEnd::Lf) {}

    // Works out the curve of `slots` slots of a graph whose slots without a level hold
    // nullLevel, a piece at a time, in the pieces that become the lines: fill(first, x, y)
    // sets the X values and levels of the slots from `first`, as many as the spans take or
    // are left, and returns how many, or -1 when they cannot be had (then so does this).
    template <typename Fill> bool walk(qint64 slots, float nullLevel, Fill&& fill) {
        LeqCurveWalker walker(nullLevel);
        constexpr auto kPiece = qint64(GraphTextPipeline::PiecePoints);
        for (qint64 first = 0; first < slots && !failed(); first += kPiece) {
            GraphTextPipeline::Piece& piece = lines_.piece();
            piece.x.resize(GraphTextPipeline::PiecePoints);
            piece.level0.resize(GraphTextPipeline::PiecePoints);
            piece.level1.resize(GraphTextPipeline::PiecePoints);
            const qint64 n =
                fill(first, std::span<double>(piece.x), std::span<float>(piece.level0));
            if (n < 0) {
                return false;
            }
            const auto count = std::size_t(n);
            // Slots without a point of the curve keep no time, and so make no line.
            const std::size_t held =
                walker.walkInPlace(std::span(piece.x).first(count),
                                   std::span(piece.level0).first(count), piece.level1);
            anyLevel_ = anyLevel_ || held > 0;
            for (std::size_t i = 0; i < count; ++i) {
                // A level equal to the curve chart's null value is a gap, though it counts.
                if (piece.level0[i] == kCurveNull) {
                    piece.x[i] = 0.0;
                }
            }
            piece.count = count;
            lines_.handOver();
        }
        return true;
    }
    // True when some slot held a level.
    bool anyLevel() const { return anyLevel_; }
    // True once the stream refused a write: the rest of the curve is not worth working out.
    bool failed() const { return lines_.failed(); }
    // Hands the rest to the stream; whether it arrived is for the caller of the command to
    // learn (FinishOutput), as for every command's output.
    void finish() { lines_.finish(); }

private:
    static constexpr auto kCurveNull = static_cast<float>(ChartModel::DefaultNullValue);

    bool anyLevel_ = false;
    GraphTextPipeline lines_;
};

// The curve of a graph file, read a piece at a time straight into the pieces of the output:
// the graph is never held whole, nor copied.
bool walkGraphFile(const QString& path, LeqCurveOutput& output, std::FILE* err) {
    GraphFilePoints graph;
    QString error;
    if (!graph.open(path, &error)) {
        complain(err, "leq", error);
        return false;
    }
    const qint64 points = graph.subsets() >= 1 ? graph.points() : 0;
    const bool read = output.walk(
        points, graph.nullValue(), [&](qint64 first, std::span<double> x, std::span<float> y) {
            const qint64 n = graph.readX(0, first, x, &error);
            return n < 0 || graph.readY(0, first, y, &error) != n ? qint64(-1) : n;
        });
    if (!read) {
        complain(err, "leq", error);
    }
    return read;
}

// The curve of a chart's subset 0.
void walkChart(const ChartModel& chart, LeqCurveOutput& output) {
    const std::span<const double> x = chart.subsetX(0);
    const std::span<const float> y = chart.subsetY(0);
    const auto slots = qint64(std::min(x.size(), y.size()));
    output.walk(slots, static_cast<float>(chart.nullDataValueY()),
                [&](qint64 first, std::span<double> pieceX, std::span<float> pieceY) {
                    const qint64 n = std::min(qint64(pieceX.size()), slots - first);
                    std::copy_n(x.begin() + first, n, pieceX.begin());
                    std::copy_n(y.begin() + first, n, pieceY.begin());
                    return n;
                });
}

} // namespace

int PrintLeqCurve(const QString& path, std::optional<int> set, Clock& clock, std::FILE* out,
                  std::FILE* err) {
    LeqCurveOutput output(out);
    if (!set && GraphFileKindFor(path) == GraphFileKind::GraphFile) {
        if (!walkGraphFile(path, output, err)) {
            return ExitFailed;
        }
    } else {
        const std::optional<ChartModel> source = readGraph(path, set, clock, err);
        if (!source) {
            return ExitFailed;
        }
        walkChart(*source, output);
    }
    if (!output.anyLevel()) {
        complain(err, "leq", "No data to calculate Leq !");
        return ExitFailed;
    }
    output.finish();
    return ExitOk;
}

int RunLeq(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QStringList files;
    std::optional<int> set;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--set" || a.startsWith("--set=")) {
            const QString value = a == "--set" ? (i + 1 < arguments.size() ? arguments[++i] : "")
                                               : a.mid(QStringLiteral("--set=").size());
            bool ok = false;
            const int k = value.toInt(&ok);
            if (!ok || k < 1) {
                complain(err, "leq", "--set takes the number of a data set, 1 or more");
                return ExitUsage;
            }
            set = k;
        } else if (a.startsWith("--")) {
            complain(err, "leq", "unknown option \"" + a + "\"");
            return ExitUsage;
        } else {
            files << a;
        }
    }
    if (files.size() != 1) {
        complain(err, "leq",
                 "give one file: a collection file with --set K, a graph file (.ghf) or a text "
                 "file (.txt, .csv)");
        return ExitUsage;
    }
    const bool collection = QFileInfo(files.first()).suffix().toLower() == u"rec";
    if (collection && !set) {
        complain(err, "leq", "give --set K for a collection file");
        return ExitUsage;
    }
    if (!collection && set) {
        complain(err, "leq", "--set is for collection files (.REC)");
        return ExitUsage;
    }
    SystemClock clock;
    return PrintLeqCurve(files.first(), set, clock, out, err);
}

int MeasureLeq(MeterDevice& device, Clock& clock, qint32 seconds, const QString& logPath,
               std::FILE* out, std::FILE* err) {
    if (!logPathUsable(logPath, err)) {
        return ExitFailed;
    }
    LeqTableModel table;
    LeqMeasurement measurement(clock, table);
    LinkState link;
    measurement.start(seconds, device, logPath);
    if (!logPath.isEmpty() && !measurement.logOpen()) {
        device.close();
        complain(err, "leq-measure",
                 QStringLiteral("cannot write the log %1: %2")
                     .arg(QDir::toNativeSeparators(logPath), measurement.logErrorString()));
        return ExitFailed;
    }
    // A reading every 40 ms on the clock; a late reply delays the next one.
    qint64 next = clock.tickMs();
    bool answered = false; // some reading of this run succeeded
    for (;;) {
        const LeqTick tick = measurement.tick(device, link);
        answered = answered || !tick.readFailed;
        if (!tick.logError.isEmpty()) {
            // The log was asked for: a run without it is not what the user wanted.
            measurement.end();
            device.close();
            complain(err, "leq-measure",
                     QStringLiteral("cannot write the log %1: %2")
                         .arg(QDir::toNativeSeparators(logPath), measurement.logErrorString()));
            return ExitFailed;
        }
        if (tick.secondCompleted) {
            printLine(out, rowLine(table, table.rowCount() - 1));
            std::fflush(out);
        }
        if (tick.ended) {
            device.close();
            if (tick.failed) {
                complain(err, "leq-measure",
                         LeqFailMessage + u' ' +
                             (answered ? QStringLiteral("The meter stopped answering its readings: "
                                                        "it may have been unplugged or switched "
                                                        "off.")
                                       : NoMeterAnsweredExplanation()));
                ExplainOpenProblem(device, "leq-measure", err);
                return ExitFailed;
            }
            printLine(out, QStringLiteral("LEQ\t") + measurement.leqText());
            std::fflush(out);
            return ExitOk;
        }
        next += LeqTimerIntervalMs;
        const qint64 wait = next - clock.tickMs();
        if (wait > 0) {
            clock.sleepMs(static_cast<int>(wait));
        } else {
            next = clock.tickMs();
        }
    }
}

int RunLeqMeasure(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseMeasureArguments(arguments, error);
    if (!parsed) {
        complain(err, "leq-measure", error);
        return ExitUsage;
    }
    if (!logPathUsable(parsed->logPath, err)) {
        return ExitFailed; // before the meter is opened
    }
    SystemClock clock;
    DeviceRequest request;
    request.choice = parsed->simulate ? DeviceChoice::Simulated : DeviceChoice::Hid;
    request.simulatorOptions = parsed->simulatorOptions;
    request.hidSerial = parsed->hidSerial;
    auto device = openMeterDevice(request, clock, &error);
    if (!device) {
        complain(err, "leq-measure", error);
        return ExitUsage;
    }
    return MeasureLeq(*device, clock, parsed->seconds, parsed->logPath, out, err);
}

} // namespace kor57::cli
