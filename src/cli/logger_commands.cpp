/*
 * Carries out the download, sets, export and stats commands. Each Run function parses its
 * arguments with parseArguments, checks how many file names and which options it got, makes a
 * SystemClock and hands over to a worker that takes the Clock. Collection files are read by
 * readSets, which parses the memory image into a DataSetStore; findSet turns a set number counted
 * from 1 into an index. A download checks its output path first, then fetches the meter's memory,
 * parses it and writes the file only when the parse gives a store. download and sets always print
 * a "result" line to out before any message goes to err.
 */
#include "cli/logger_commands.h"

#include "chart/chart_model.h"
#include "cli/meter_devices.h"
#include "cli/output_path.h"
#include "files/graph_text_writer.h"
#include "files/save_graph.h"
#include "graph/noise_statistics.h"
#include "link/command_packet.h"
#include "link/link_messages.h"
#include "link/memory_image_layout.h"
#include "logger/data_set_chart.h"
#include "logger/data_set_list_model.h"
#include "logger/image_files.h"
#include "logger/memory_download.h"
#include "platform/terminal.h"
#include "session/device_arguments.h"
#include "session/device_factory.h"

#include <QDir>
#include <optional>

namespace kor57::cli {

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

void printLine(std::FILE* stream, const QString& text) {
    print(stream, text);
    std::fputc('\n', stream);
}

// Every message of these commands is one line on err, prefixed with "kor57-cli" and the command's
// name.
void complain(std::FILE* err, const char* command, const QString& text) {
    std::fprintf(err, "kor57-cli %s: ", command);
    printLine(err, text);
}

// The arguments of one command: the names it takes in order, an optional set number, and the
// device choice of the download.
struct CommandArguments {
    // Every argument not taken as an option and not starting with "--", in the order given;
    // parseArguments does not count them, each caller does.
    QStringList files;
    std::optional<int> set;
    // Filled by TakeDeviceArgument when the command takes a device.
    DeviceRequest device;
    bool noise = false; // stats: the noise statistics after the export's lines
};

// takesSet, takesDevice and takesNoise switch options on; an option that is switched off falls
// through to the unknown-option branch, so --set given to download is refused as unknown. Nothing
// comes back only when error has been set.
std::optional<CommandArguments> parseArguments(const QStringList& arguments, bool takesSet,
                                               bool takesDevice, QString& error,
                                               bool takesNoise = false) {
    CommandArguments parsed;
    bool deviceChosen = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Fresh for each argument: a non-empty value means TakeDeviceArgument took the argument
        // but found it wrong.
        QString deviceError;
        if (takesDevice &&
            TakeDeviceArgument(arguments, i, parsed.device, deviceChosen, deviceError)) {
            if (!deviceError.isEmpty()) {
                error = deviceError;
                return std::nullopt;
            }
        } else if (takesSet && (a == "--set" || a.startsWith("--set="))) {
            QString value;
            if (a == "--set") {
                // A --set at the end gives an empty value, which toInt refuses, so it is reported
                // like a bad number; a repeated --set keeps the last.
                value = i + 1 < arguments.size() ? arguments[++i] : QString();
            } else {
                value = a.mid(QStringLiteral("--set=").size());
            }
            bool ok = false;
            const int k = value.toInt(&ok);
            // "--set=2" gives 2, while "0", "-1" and "two" are refused.
            if (!ok || k < 1) {
                error = "--set takes the number of a data set, 1 or more";
                return std::nullopt;
            }
            parsed.set = k;
        } else if (takesNoise && a == "--noise") {
            parsed.noise = true;
        } else if (a.startsWith("--")) {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        } else {
            parsed.files << a;
        }
    }
    return parsed;
}

// A collection file read and parsed: the parse result, and whether the file begins as the
// meter's memory does (the header block's 4 and 5 that every download checks).
struct ReadSets {
    // The ParseMemoryImage code for the file.
    int result = 0;
    bool memoryHeader = false;
};

// Reads a collection file and parses it, as opening it in the program does. Nothing (with the
// message on err) when the file cannot be read or is empty.
std::optional<ReadSets> readSets(const QString& path, Clock& clock, DataSetStore& store,
                                 const char* command, std::FILE* err) {
    MemoryImage image;
    QString error;
    if (!ReadCollectionFile(path, image, &error)) {
        complain(err, command, error);
        return std::nullopt;
    }
    ReadSets read;
    // The tags are only read when the image holds at least HeaderSize bytes, so a short file
    // counts as having no memory header.
    read.memoryHeader = image.bytes.size() >= image::HeaderSize &&
                        quint8(image.bytes[image::HeaderTagPos]) == image::HeaderTag &&
                        quint8(image.bytes[image::HeaderEndTagPos]) == image::HeaderEndTag;
    read.result = ParseMemoryImage(image, clock, store);
    return read;
}

// A file that gave no data sets is no collection file when it counts more sets than any meter
// records, or does not begin as the meter's memory does (a graph or text file given by
// mistake); only a memory header that counts no set is a collection that holds no data.
bool notACollection(const ReadSets& read) {
    // A parse that finds no sets cannot by itself tell an empty collection from some other file;
    // the header check separates them.
    return read.result == ParseResult::TooManyDataSets ||
           (read.result == ParseResult::NoDataSets && !read.memoryHeader);
}

QString noSetsMessage(const QString& path, const ReadSets& read) {
    // Only the headerless case has its own text; every other result is described by
    // CollectionParseMessage.
    if (read.result == ParseResult::NoDataSets && !read.memoryHeader) {
        return QStringLiteral("The file %1 is not a data set collection file: it does not begin "
                              "as the meter's memory does. Collection files are written by "
                              "\"kor57-cli download\" and by saving the data logger's data sets.")
            .arg(QDir::toNativeSeparators(path));
    }
    return CollectionParseMessage(path, read.result);
}

// Reads the file and finds set k (from 1): its index, or nothing with the message on err.
std::optional<int> findSet(const QString& path, int set, Clock& clock, DataSetStore& store,
                           const char* command, std::FILE* err) {
    const std::optional<ReadSets> read = readSets(path, clock, store, command, err);
    if (!read) {
        return std::nullopt;
    }
    if (!StoreReplacedBy(read->result)) {
        complain(err, command, noSetsMessage(path, *read));
        return std::nullopt;
    }
    // Example: a store of 3 sets with set 4 asked gives "holds 3 data set(s): there is no set 4.";
    // set 1 gives index 0.
    if (set < 1 || set > store.size()) {
        complain(err, command,
                 QStringLiteral("%1 holds %2 data set(s): there is no set %3.")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(store.size())
                     .arg(set));
        return std::nullopt;
    }
    return set - 1;
}

// A download takes minutes on a full memory and the meter's time with it: an output that
// cannot be written is refused before the meter is asked for anything.
bool downloadTargetUsable(const QString& path, std::FILE* err) {
    // An empty problem means the path can be written.
    const QString problem = OutputPathProblem(path);
    if (!problem.isEmpty()) {
        complain(err, "download",
                 QStringLiteral("The file %1 could not be written: %2.")
                     .arg(QDir::toNativeSeparators(path), problem));
    }
    return problem.isEmpty();
}

// The program's message after a download, with what its result means.
QString downloadFailure(const QString& message, int result) {
    // This result gets its own text with the MaxDataSets limit; every other result is explained by
    // WithStatusExplanation.
    if (result == ParseResult::TooManyDataSets) {
        return message + QStringLiteral(". The meter's memory counts more than %1 data sets, which "
                                        "no meter records: its memory is damaged, and nothing "
                                        "was written.")
                             .arg(image::MaxDataSets);
    }
    return WithStatusExplanation(message, result);
}

void drawProgress(std::FILE* err, int received, int total) {
    constexpr int Width = 40;
    // The product is taken in 64 bits before dividing. Example: 512 of 2048 bytes gives
    // 512*40/2048 = 10 '#' and 30 spaces; a total of 0 gives an empty bar. The leading \r redraws
    // the bar in place on each call.
    const int filled = total > 0 ? int(qint64(received) * Width / total) : 0;
    std::fprintf(err, "\rData Retriving Progress [%s%s] %d/%d bytes",
                 QByteArray(filled, '#').constData(), QByteArray(Width - filled, ' ').constData(),
                 received, total);
    std::fflush(err);
}

} // namespace

// The order matters: the target is checked before the meter is asked, the memory is parsed before
// anything is written, the result line comes before the messages, and the device is closed before
// the exit status is chosen.
int DownloadToFile(MeterDevice& device, Clock& clock, const QString& path, bool progress,
                   std::FILE* out, std::FILE* err) {
    if (!downloadTargetUsable(path, err)) {
        return ExitFailed;
    }
    LinkState link;
    MemoryImage image;
    bool drawn = false;
    DownloadProgress onProgress;
    if (progress) {
        // drawn records that the bar was drawn, so that a newline ends the bar's line before the
        // result line or any message.
        onProgress = [&](int received, int total) {
            drawProgress(err, received, total);
            drawn = true;
        };
    }
    int result = DownloadMemory(device, link, image, onProgress);
    if (drawn) {
        std::fputc('\n', err);
    }
    QString writeError;
    if (result == DownloadResult::Ok) {
        DataSetStore store;
        // result now holds a ParseResult code in place of the DownloadResult one; the store only
        // tests the image and is then dropped.
        result = ParseMemoryImage(image, clock, store);
        if (StoreReplacedBy(result)) {
            // An empty string means the file was written.
            writeError = WriteCollectionFile(path, image);
        }
    }
    // Printed for every outcome and flushed before the messages on err.
    printLine(out, QStringLiteral("result\t%1").arg(result));
    std::fflush(out);

    const std::optional<QString> message = LoadResultMessage(result);
    if (message) {
        complain(err, "download", downloadFailure(*message, result));
        ExplainOpenProblem(device, "download", err);
        // AbandonLoad is called for every failure except NoDataSets.
        if (result != ParseResult::NoDataSets) {
            AbandonLoad(device, link);
        }
    }
    device.close();
    // A failed write is reported after the device is closed and gives ExitFailed even when the
    // download itself succeeded.
    if (!writeError.isEmpty()) {
        complain(err, "download", writeError);
        return ExitFailed;
    }
    if (LoadSucceeded(result)) {
        return ExitOk;
    }
    // A memory that holds no set gives ExitNoData rather than ExitFailed.
    return result == ParseResult::NoDataSets ? ExitNoData : ExitFailed;
}

int RunDownload(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseArguments(arguments, false, true, error);
    // error is set here only when the parse succeeded, and parseArguments sets it whenever it
    // fails, so an empty error means parsed holds a value.
    if (parsed && parsed->files.size() != 1) {
        error = "give the collection file to write, for example memory.REC";
    }
    if (!error.isEmpty()) {
        complain(err, "download", error);
        return ExitUsage;
    }
    // Checked here too, before the meter is opened, so a bad path never opens a device; a device
    // that cannot be opened is a usage error.
    if (!downloadTargetUsable(parsed->files.first(), err)) {
        return ExitFailed;
    }
    SystemClock clock;
    auto device = openMeterDevice(parsed->device, clock, &error);
    if (!device) {
        complain(err, "download", error);
        return ExitUsage;
    }
    // The bar is drawn only when err is a terminal.
    return WithTrafficLogStatus(
        DownloadToFile(*device, clock, parsed->files.first(), IsTerminal(err), out, err), *device,
        "download", err);
}

int ListSets(const QString& path, Clock& clock, std::FILE* out, std::FILE* err) {
    DataSetStore store;
    const std::optional<ReadSets> read = readSets(path, clock, store, "sets", err);
    if (!read) {
        return ExitFailed;
    }
    // The result line comes first, even when the file holds no set.
    printLine(out, QStringLiteral("result\t%1").arg(read->result));
    if (!StoreReplacedBy(read->result)) {
        complain(err, "sets", noSetsMessage(path, *read));
        // A file that is not a collection fails with ExitFailed; a real collection with no sets
        // gives ExitNoData.
        return notACollection(*read) ? ExitFailed : ExitNoData;
    }
    // One heading line, then one tab-separated line per set, in store order.
    printLine(out, DataSetListHeadings().join('\t'));
    for (int k = 0; k < store.size(); ++k) {
        printLine(out, DataSetRowTexts(store, k).join('\t'));
    }
    return ExitOk;
}

int RunSets(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    const auto parsed = parseArguments(arguments, false, false, error);
    if (parsed && parsed->files.size() != 1) {
        error = "give one collection file";
    }
    if (!error.isEmpty()) {
        complain(err, "sets", error);
        return ExitUsage;
    }
    SystemClock clock;
    return ListSets(parsed->files.first(), clock, out, err);
}

int ExportSet(const QString& path, int set, const QString& target, Clock& clock, std::FILE* err) {
    // The kind is checked before the collection is read, so a .ghf target is a usage error (exit
    // 2), not a failed read.
    const GraphFileKind kind = GraphFileKindFor(target);
    if (kind != GraphFileKind::TabText && kind != GraphFileKind::CommaText) {
        complain(err, "export", "the file to write must end in .txt or .csv");
        return ExitUsage;
    }
    DataSetStore store;
    const std::optional<int> k = findSet(path, set, clock, store, "export", err);
    if (!k) {
        return ExitFailed;
    }
    if (store.SetCount[*k] == 0) {
        // An empty file would look like a set exported whole; nothing is written instead.
        complain(err, "export",
                 QStringLiteral("set %1 of %2 holds no samples: nothing was written to %3.")
                     .arg(set)
                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target)));
        return ExitFailed;
    }
    // The set goes to the writer straight from the store; no chart is set up for it.
    const LevelSeries samples[] = {store.series(*k)};
    // The range {1, samples[0].size()} goes with the one series in samples.
    const GraphTextResult written = WriteGraphText(
        target, GraphTextPointsOf(samples), {1, samples[0].size()},
        kind == GraphFileKind::TabText ? GraphTextSeparator::Tab : GraphTextSeparator::Comma);
    if (written.outcome == GraphTextOutcome::Failed) {
        complain(err, "export", written.error);
        return ExitFailed;
    }
    return ExitOk;
}

int RunExport(const QStringList& arguments, std::FILE* /*out*/, std::FILE* err) {
    QString error;
    const auto parsed = parseArguments(arguments, true, false, error);
    // Needs exactly the collection file and the target, in that order, and --set.
    if (parsed && (parsed->files.size() != 2 || !parsed->set)) {
        error = "give the collection file, --set K and the file to write";
    }
    if (!error.isEmpty()) {
        complain(err, "export", error);
        return ExitUsage;
    }
    SystemClock clock;
    return ExportSet(parsed->files[0], *parsed->set, parsed->files[1], clock, err);
}

int SetStatistics(const QString& path, int set, Clock& clock, std::FILE* out, std::FILE* err,
                  bool noise) {
    DataSetStore store;
    const std::optional<int> k = findSet(path, set, clock, store, "stats", err);
    if (!k) {
        return ExitFailed;
    }
    ChartModel chart;
    // The statistics come from the chart and the display that ShowDataSetInChart sets up for the
    // set, as the program shows it.
    const std::optional<DataSetDisplay> display = ShowDataSetInChart(store, *k, chart);
    print(out, BuildStatisticExport(DataSetStatisticFields(chart, *display)));
    if (noise) {
        // The whole set, then the stretch between the cursors as the window stands them.
        NoiseStatisticsCalculator calculator;
        const auto x = chart.subsetX(0);
        const auto y = chart.subsetY(0);
        const float null = float(chart.nullDataValueY());
        const NoiseStatistics whole = calculator.computeAll(x, y, DefaultNoiseThresholdDb, null);
        NoiseStatistics between;
        // With no slider range, between stays a default NoiseStatistics. min and max put the
        // cursors in order: slider values 80 and 20 give the stretch from 20 to 80.
        if (display->sliderMaximum > 0) {
            between =
                calculator.compute(x, y, std::min(display->sliderValue1, display->sliderValue2),
                                   std::max(display->sliderValue1, display->sliderValue2),
                                   DefaultNoiseThresholdDb, null);
        }
        print(out, BuildNoiseStatisticExport(whole, between));
    }
    return ExitOk;
}

int RunStats(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    // Only stats accepts --noise.
    const auto parsed = parseArguments(arguments, true, false, error, true);
    if (parsed && (parsed->files.size() != 1 || !parsed->set)) {
        error = "give the collection file and --set K";
    }
    if (!error.isEmpty()) {
        complain(err, "stats", error);
        return ExitUsage;
    }
    SystemClock clock;
    return SetStatistics(parsed->files.first(), *parsed->set, clock, out, err, parsed->noise);
}

} // namespace kor57::cli
