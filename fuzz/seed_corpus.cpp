// Writes the seed corpus of the fuzz targets: fuzz_seed_corpus DIR makes DIR/<target>/<case>
// for every target, from the program's own writers and the simulated meter, so that each
// seed is an input the program really meets. The output is the same on every run; the
// corpus kept in fuzz/corpus/ was made with it:
//   build/fuzz/fuzz/fuzz_seed_corpus fuzz/corpus
#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "files/graph_text_writer.h"
#include "graph/chart_setup.h"
#include "leq/leq_chart.h"
#include "link/command_exchange.h"
#include "link/meter_protocol.h"
#include "link/meter_traffic.h"
#include "live/connection_supervisor.h"
#include "logger/data_set_chart.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "logger/memory_download.h"
#include "logger/memory_image.h"
#include "realtime/recording_journal.h"
#include "simulator/simulated_meter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kor57 {
namespace {

// The clock the simulated meter and the logs run on: 15 March 2023, noon.
constexpr DateTime SeedTime = 45000.5;

// Owns the output root. Any failure prints the reason to stderr and ends the run with status 1;
// seeds already written stay on disk.
class CorpusWriter {
public:
    explicit CorpusWriter(const QString& root) : root_(root) {}

    // mkpath also succeeds when the folder exists, so this can be called for every file. Writers
    // outside this class, such as WriteChartFile and WriteGraphText, get their paths here too, so
    // their folders exist before they open the file.
    QString path(const QString& target, const QString& name) {
        const QString folder = root_.filePath(target);
        if (!QDir().mkpath(folder)) {
            fail("cannot create " + folder);
        }
        return QDir(folder).filePath(name);
    }
    // Truncate makes a rerun replace an older seed of the same name. A short write counts as a
    // failure.
    void write(const QString& target, const QString& name, const QByteArray& bytes) {
        QFile file(path(target, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            fail("cannot write " + file.fileName());
        }
    }
    // Static and noreturn, so free functions and lambdas can call it without a writer, and callers
    // need no path after it.
    [[noreturn]] static void fail(const QString& why) {
        std::fprintf(stderr, "fuzz_seed_corpus: %s\n", qPrintable(why));
        std::exit(1);
    }

private:
    QDir root_;
};

// The options string goes to createSimulatedMeter as it stands. A null meter ends the run with the
// simulator's own error text, so callers never see null.
std::unique_ptr<SimulatedMeter> simulator(const QString& options, Clock& clock) {
    QString error;
    auto meter = createSimulatedMeter(options, clock, &error);
    if (!meter) {
        CorpusWriter::fail(error);
    }
    return meter;
}

// Copies BlockLength bytes from the reply's storage, whatever the exchange left there.
QByteArray bytesOf(const ReplyBuffer& reply) {
    return QByteArray(reinterpret_cast<const char*>(reply.bytes.data()), BlockLength);
}

// --- live replies: 32-byte replies back to back ---------------------------------------------

QByteArray liveReplies(const QString& options, std::initializer_list<quint8> keys, int polls) {
    // The clock starts at SeedTime and moves by MainTimerIntervalMs before each poll, so the
    // simulated meter sees time pass as under the main timer. Only polls that PollMeter reports as
    // done add a reply, so the result is replies back to back with nothing between them.
    ManualClock clock(SeedTime);
    auto meter = simulator(options, clock);
    LinkState link;
    QByteArray replies;
    const auto poll = [&] {
        clock.advanceMs(MainTimerIntervalMs);
        if (PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence)) {
            replies += bytesOf(link.MainReplyBuffer);
        }
    };
    // Poll count is 1 + keys + (polls - 1). For example, steady.bin makes 1 + 0 + 3 = 4 polls, and
    // keys.bin makes 1 + 7 + 0 = 8.
    poll();
    for (const quint8 key : keys) {
        SendKey(*meter, link.MainCommandPacket, key);
        poll();
    }
    // Starts at 1 because the first poll above already counts toward polls.
    for (int i = 1; i < polls; ++i) {
        poll();
    }
    return replies;
}

// Each seed is read by live_reply_fuzz in 32-byte steps against the panel state left by the reply
// before. The options strings are simulator options passed as they stand.
void liveReplySeeds(CorpusWriter& corpus) {
    const QString t = QStringLiteral("live_reply_fuzz");
    corpus.write(t, "steady.bin", liveReplies({}, {}, 4));
    corpus.write(
        t, "keys.bin",
        liveReplies({},
                    {MeterCommand::KeyWeighting, MeterCommand::KeyResponse, MeterCommand::KeyLevel,
                     MeterCommand::KeyMaxMin, MeterCommand::KeyMaxMin, MeterCommand::KeyMaxMin,
                     MeterCommand::KeyMaxMinOff},
                    1));
    corpus.write(t, "recording.bin", liveReplies({}, {MeterCommand::KeyRec}, 3));
    corpus.write(t, "bad_clock.bin", liveReplies("bad-clock=2", {}, 4));
    corpus.write(t, "corrupt_framing.bin", liveReplies("corrupt-framing", {}, 2));
}

// --- memory images: the last address (4 bytes, big-endian, the first 0), then the image --------

QByteArray imageSeed(const MemoryImage& image) {
    // Big-endian: byte i holds LastAddress >> 8*(3-i). An address of 0x012345 becomes 00 01 23 45.
    // Its first byte is 0, which the memory fuzzer reads as a download address in the last three
    // bytes.
    QByteArray seed(4, '\0');
    for (int i = 0; i < 4; ++i) {
        seed[i] = char(image.LastAddress >> (8 * (3 - i)));
    }
    return seed + image.bytes;
}

void memoryImageSeeds(CorpusWriter& corpus) {
    using test::ImageBuilder;
    using test::record;
    const QString t = QStringLiteral("memory_image_fuzz");
    // An interval of 60 is the top of the range the memory fuzzer accepts. The empty middle set
    // exercises a SetCount of 0.
    ImageBuilder three;
    three.add(record({650, 702, 598, 702, 610, 598}).every(2).withMode(0x03))
        .add(record(std::vector<int>{}).every(1))
        .add(record({800}).every(60).withMode(0x08));
    corpus.write(t, "three_sets.bin", imageSeed(three.build()));

    ImageBuilder damaged;
    // Each record breaks the image in a different way: a missing end marker, a missing start
    // marker, a written count of 9 for three values, and a chosen start field.
    damaged.add(record({700, 705}).withoutEndMarker())
        .add(record({710}).withoutStartMarker())
        .add(record({720, 1500, 100}).countWritten(9))
        .add(record({730}).startingAt({0x07, 0x1A, 0x31, 0x25, 0x61, 0x59}));
    corpus.write(t, "damaged_records.bin", imageSeed(damaged.build()));
    corpus.write(t, "beyond_last_address.bin", imageSeed(three.build(std::nullopt, 270, 0)));
    corpus.write(t, "no_sets.bin", imageSeed(three.build(0)));
    // A first byte other than 0: the image is a collection file, its header gives the address.
    corpus.write(t, "collection_file.bin",
                 QByteArray(4, char(0xFF)) + ImageFileBytes(damaged.build()));

    // The demo memory of the simulated meter, downloaded as the program downloads it.
    ManualClock clock(SeedTime);
    // Runs the same download the program runs. Any result other than Ok ends the run, so the seed
    // holds the LastAddress the download itself set.
    auto meter = simulator({}, clock);
    LinkState link;
    MemoryImage image;
    if (DownloadMemory(*meter, link, image) != DownloadResult::Ok) {
        CorpusWriter::fail("the simulated meter's memory did not download");
    }
    corpus.write(t, "simulator_demo.bin", imageSeed(image));
}

// --- graph files
// ----------------------------------------------------------------------------------

MemoryImage smallImage() {
    // One set of eight samples. Both the graph and text seeds are built from it through
    // dataSetChart.
    test::ImageBuilder b;
    b.add(test::record({650, 702, 598, 702, 610, 598, 655, 671}).every(2).withMode(0x03));
    return b.build();
}

// Parses into a fresh store on a clock fixed at SeedTime. The run fails unless the parse replaced
// the store. Set 0 is the image's only set.
ChartModel dataSetChart() {
    ManualClock clock(SeedTime);
    DataSetStore store;
    if (!StoreReplacedBy(ParseMemoryImage(smallImage(), clock, store))) {
        CorpusWriter::fail("the small image did not parse");
    }
    ChartModel chart;
    ShowDataSetInChart(store, 0, chart);
    return chart;
}

ChartModel leqCurve(const ChartModel& source) {
    ChartModel curve;
    // The setup is applied to the empty curve first, then FillLeqCurve fills it from the source.
    ApplyChartSetup(curve, *LeqCurveSetup(source));
    FillLeqCurve(source, curve);
    return curve;
}

void graphFileSeeds(CorpusWriter& corpus) {
    const QString t = QStringLiteral("graph_file_fuzz");
    // The seeds are written by WriteChartFile itself, so they are files the program really saves.
    const auto save = [&](const QString& name, const ChartModel& chart) {
        QString error;
        if (!WriteChartFile(corpus.path(t, name), chart, &error)) {
            CorpusWriter::fail(error);
        }
    };
    const ChartModel set = dataSetChart();
    save("data_set.ghf", set);
    save("leq_curve.ghf", leqCurve(set));

    // A copy of the data set chart. It gets two vertical cursors at points 2 and 5 of subset 0,
    // and annotations in slots 0 and 3 with slots 1 and 2 left empty.
    ChartModel marked = set;
    marked.setVertLineAnnotation(0, set.xDataII(0, 2));
    marked.setVertLineAnnotationText(0, QStringLiteral("A"));
    marked.setVertLineAnnotation(1, set.xDataII(0, 5));
    marked.setVertLineAnnotationText(1, QStringLiteral("B"));
    marked.showVertLineAnnotations = true;
    marked.setGraphAnnotation(0, {AnnotationText, set.xDataII(0, 1), 70.2, "Pump starts"});
    marked.setGraphAnnotation(3, {AnnotationCross, set.xDataII(0, 4), 61.0, {}});
    marked.showGraphAnnotations = true;
    marked.mainTitle = QStringLiteral("Workshop, east wall");
    save("marks_and_cursors.ghf", marked);
    save("empty_chart.ghf", ChartModel());

    // Files that claim more than they hold: a length field beyond the file's end, counts
    // beyond the block, and a head that fits with nothing valid after the data (what a sparse
    // file of gigabytes shows the reader at its start).
    QFile file(corpus.path(t, QStringLiteral("data_set.ghf")));
    if (!file.open(QIODevice::ReadOnly)) {
        CorpusWriter::fail(QStringLiteral("cannot read ") + file.fileName());
    }
    // The bytes just written. Every broken variant below is a patched copy of them, so each
    // differs from a good file only in its one field.
    const QByteArray good = file.readAll();
    // Takes the bytes by value and patches the copy little-endian: byte at+i gets value >> 8i. For
    // example, 0xFFFFFFF0 at 0 gives F0 FF FF FF.
    const auto u32At = [](QByteArray bytes, int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char(value >> (8 * i));
        }
        return bytes;
    };
    corpus.write(t, "length_beyond_file.ghf", u32At(good, 0, 0xFFFFFFF0u));
    // 1 << 27 is 134217728, written at offset 16.
    corpus.write(t, "points_beyond_block.ghf", u32At(good, 16, 1u << 27));
    // For example, one subset of eight points gives 4 + 24 + 1*8*12 = 124.
    const qsizetype dataEnd = 4 + 24 + qsizetype(set.subsets()) * set.points() * 12;
    QByteArray zeroTail = good;
    // Only bytes from dataEnd onward become zero. The head and data stay as written, so the head
    // still fits the file.
    std::fill(zeroTail.begin() + dataEnd, zeroTail.end(), '\0');
    corpus.write(t, "nothing_after_data.ghf", zeroTail);
}

// --- text files
// -----------------------------------------------------------------------------------

void textFileSeeds(CorpusWriter& corpus) {
    const QString t = QStringLiteral("text_file_fuzz");
    const ChartModel set = dataSetChart();
    const ChartModel curve = leqCurve(set);
    // Subset 1's levels go in only for the two-level Leq curve. Only a Failed outcome ends the
    // run; any other outcome counts as written.
    const auto save = [&](const QString& name, const ChartModel& chart, bool twoLevels,
                          GraphTextSeparator separator) {
        const GraphTextPoints points{chart.subsetX(0), chart.subsetY(0),
                                     twoLevels ? chart.subsetY(1) : std::span<const float>()};
        const GraphTextResult written =
            WriteGraphText(corpus.path(t, name), points, {1, chart.points()}, separator);
        if (written.outcome == GraphTextOutcome::Failed) {
            CorpusWriter::fail(written.error);
        }
    };
    save("data_set.txt", set, false, GraphTextSeparator::Tab);
    save("data_set.csv", set, false, GraphTextSeparator::Comma);
    save("leq_curve.txt", curve, true, GraphTextSeparator::Tab);
    // What older files and hand-made lists hold: a time with one digit after the full stop,
    // the list export's trailing separators, a line that stops the reading.
    corpus.write(t, "older_times.txt",
                 "3/5/2024\t09:05:07.5\t65.3\r\n3/5/2024\t09:05:08.0\t66.1\r\n");
    corpus.write(t, "list_export.csv",
                 "1,3/5/2024,10:15:40.125,65.3,\r\n"
                 "2,3/5/2024,10:15:40.625,66.0,\r\n");
    corpus.write(t, "no_separator.txt", "3/5/2024\t10:15:40\t65.3\r\nnotes\r\n3/5/2024\r\n");
    // Rows whose date or time cannot be read between good ones.
    static constexpr char badRows[] = "3/5/2024\t10:15:40.125\t65.3\r\n"
                                      "2/31/2024\t10:15:41.125\t66.0\r\n"
                                      "3/5/2024\t25:00:00.000\t66.1\r\n"
                                      "3/5/2024\t10:61:00.000\t66.2\r\n"
                                      "3/5/2024\t10:15:4\0.125\t66.3\r\n"
                                      "3/5/2024\t10:15:44.1250\t66.4\r\n"
                                      "3/5/2024\t10:15:45.125\t66.5\r\n";
    // The rows hold an embedded NUL. Building the QByteArray with sizeof - 1 keeps it and drops
    // only the literal's own terminator, where a plain char-pointer conversion would stop at the
    // embedded NUL.
    corpus.write(t, "bad_rows.txt", QByteArray(badRows, sizeof badRows - 1));
    // Old Mac line ends, and a lone CR inside a CR LF file.
    corpus.write(t, "cr_line_ends.txt",
                 "3/5/2024\t10:15:40.125\t65.3\r3/5/2024\t10:15:41.125\t66.0\r");
    corpus.write(t, "lone_cr.txt",
                 "3/5/2024\t10:15:40.125\t65.3\r3/5/2024\t10:15:41.125\t66.0\r\n"
                 "3/5/2024\t10:15:42.125\t66.2\r\r\n");
    // Where the decimal separator is a comma: fields separated by semicolons, and the comma
    // form whose levels split at their decimal commas.
    corpus.write(t, "semicolons.csv",
                 "15.03.2009;09:05:11.000;65,3;64,9\r\n15.03.2009;09:05:12.000;66,0;65,0\r\n");
    corpus.write(t, "decimal_commas.csv",
                 "15.03.2009, 09:05:11.000, 65,3,64,9\r\n15.03.2009, 09:05:12.000, 66,0,65,0\r\n");
}

// --- traffic logs
// -----------------------------------------------------------------------------------

template <typename Calls>
QByteArray trafficLog(const QString& options, const QString& scratch, Calls&& calls) {
    ManualClock clock(SeedTime);
    QString error;
    // The recording device wraps the simulator, so each call below goes to the simulated meter and
    // into the log.
    auto device = RecordingMeterDevice::create(simulator(options, clock), scratch, clock, &error);
    if (!device) {
        CorpusWriter::fail(error);
    }
    // The scenario gets the clock too, so it can move time between calls.
    calls(*device, clock);
    // The device is destroyed before the log is read, so the read sees the file as the device
    // leaves it.
    device.reset();
    QFile file(scratch);
    if (!file.open(QIODevice::ReadOnly)) {
        CorpusWriter::fail("cannot read " + scratch);
    }
    return file.readAll();
}

void trafficReplaySeeds(CorpusWriter& corpus) {
    const QString t = QStringLiteral("traffic_replay_fuzz");
    // Every log is recorded at the same scratch path. QTemporaryDir removes the folder and the
    // file when this function returns.
    QTemporaryDir folder;
    const QString scratch = folder.filePath(QStringLiteral("recording.log"));
    // A probe, two polls one timer interval apart, then a key press.
    corpus.write(t, "probe_and_polls.log",
                 trafficLog({}, scratch, [](MeterDevice& device, ManualClock& clock) {
                     LinkState link;
                     ProbeMeter(device, link.MainCommandPacket, link.MainReplyBuffer);
                     for (int i = 0; i < 2; ++i) {
                         clock.advanceMs(MainTimerIntervalMs);
                         PollMeter(device, link.MainCommandPacket, link.MainReplyBuffer,
                                   link.PollSequence);
                     }
                     SendKey(device, link.MainCommandPacket, MeterCommand::KeyWeighting);
                 }));
    // The information exchange, then a clock set to the scenario clock's current time, then a
    // close.
    corpus.write(t, "information_and_clock.log",
                 trafficLog({}, scratch, [](MeterDevice& device, ManualClock& clock) {
                     LinkState link;
                     QByteArray serial;
                     MeterInformationExchange(device, link.SetupReplyBuffer, serial);
                     SetClockExchange(device, link.SetupCommandPacket, link.SetupReplyBuffer,
                                      clock.now());
                     device.close();
                 }));
    corpus.write(t, "download_empty_memory.log",
                 trafficLog("logger=empty", scratch, [](MeterDevice& device, ManualClock&) {
                     LinkState link;
                     MemoryImage image;
                     DownloadMemory(device, link, image);
                 }));
    corpus.write(t, "unplugged.log",
                 trafficLog("unplugged", scratch, [](MeterDevice& device, ManualClock&) {
                     LinkState link;
                     ProbeMeter(device, link.MainCommandPacket, link.MainReplyBuffer);
                 }));
}

// --- information replies: which entries fail (1 byte), the reply, the serial number ------------

void informationReplySeeds(CorpusWriter& corpus) {
    const QString t = QStringLiteral("information_reply_fuzz");
    ManualClock clock(SeedTime);
    auto meter = simulator({}, clock);
    ReplyBuffer reply;
    QByteArray serial;
    // The seed must come from a complete exchange, so anything but Success ends the run.
    if (MeterInformationExchange(*meter, reply, serial) != StatusCode::Success) {
        CorpusWriter::fail("the simulated meter gave no information");
    }
    meter->close();
    const QByteArray answer = bytesOf(reply);
    // Layout as information_reply_fuzz reads it: a 0 byte (no device entry fails), the reply, then
    // the serial number followed by a NUL terminator.
    corpus.write(t, "simulator.bin", QByteArray(1, '\0') + answer + serial + '\0');
    // A serial of exactly the buffer's length with no terminator.
    corpus.write(t, "serial_fills_buffer.bin",
                 QByteArray(1, '\0') + answer + QByteArray(SerialNumberBufferLength, 'S'));
    // 1 << 4 is 0x10, which sets the bit FuzzMeter's read reports as failure. No serial bytes
    // follow.
    corpus.write(t, "read_fails.bin", QByteArray(1, char(1 << 4)) + answer);
    QByteArray odd = answer;
    odd[InformationReply::ClockYear + 1] = char(0x1A); // a month that is no BCD number
    odd[InformationReply::Calibration94] = char(0x9C); // -10.0 dB
    odd[InformationReply::LastAddress] = char(0xFF);   // beyond the logger memory
    corpus.write(t, "odd_fields.bin", QByteArray(1, '\0') + odd + "SN\0");
}

// Journals of a real-time recording: whole, cut by a crash in its last record, and with a
// record damaged.
void recordingJournalSeeds(CorpusWriter& corpus) {
    const QString t = "recording_journal_fuzz";
    RecordingJournalHeader header;
    header.startTime = SeedTime;
    header.rate = 0.5f;
    header.points = 2000;
    QByteArray whole = EncodeJournalHeader(header);
    for (quint32 slot = 0; slot < 6; ++slot) {
        // DateTime counts days, so 0.5 / 86400 is half a second per slot. The levels run 55.0,
        // 56.5, ... up to 62.5 at slot 5.
        const JournalSample sample{SeedTime + slot * 0.5 / 86400.0, 55.0f + float(slot) * 1.5f};
        whole += EncodeJournalRecord(slot, sample);
    }
    corpus.write(t, "six_samples.journal", whole);
    corpus.write(t, "cut_by_a_crash.journal", whole.left(whole.size() - 5));
    QByteArray damaged = whole;
    // Flips bit 0x40 in byte 3 of the third record (slot 2). The records on both sides stay
    // intact.
    damaged[JournalHeaderSize + 2 * JournalRecordSize + 3] ^= 0x40;
    corpus.write(t, "damaged_record.journal", damaged);
    corpus.write(t, "header_only.journal", EncodeJournalHeader(header));
}

} // namespace
} // namespace kor57

// Exit status is 2 for wrong usage, 1 for any failure through CorpusWriter::fail, and 0 once every
// target's seeds are written.
int main(int argc, char** argv) {
    // The texts in the seeds are the en_US ones in UTC, whatever the machine's settings.
    setenv("TZ", "UTC", 1);
    // tzset makes the C library pick up the TZ just set, before any time is formatted.
    tzset();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_corpus DIR\n");
        return 2;
    }
    // The directory argument is decoded with the local 8-bit encoding. CorpusWriter creates each
    // target folder under it as needed.
    kor57::CorpusWriter corpus(QString::fromLocal8Bit(argv[1]));
    kor57::liveReplySeeds(corpus);
    kor57::memoryImageSeeds(corpus);
    kor57::graphFileSeeds(corpus);
    kor57::textFileSeeds(corpus);
    kor57::trafficReplaySeeds(corpus);
    kor57::informationReplySeeds(corpus);
    kor57::recordingJournalSeeds(corpus);
    return 0;
}
