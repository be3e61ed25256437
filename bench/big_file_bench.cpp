// Ten million rows: a half-second log of two months as a tab-separated text file (about 300 MB,
// written under en_GB), its graph file, and what the command-line tool and the list window do
// with them, each beside the plain work it should stay near:
//
//   convert big.txt big.ghf     against reading the file's lines with QFile
//   reading the list            against reading the file's lines with QFile
//   graphing the list           against building the same points directly
//   leq big.ghf                 against writing the same output bytes, already formatted
//   convert big.ghf big.txt     against writing the same text bytes, already formatted
//   a first row in another form how long until the refusal
//   Cancel while reading the list how long from the click until the reading stops
//
// Each case runs in a child process of its own, so that its peak memory is its own: the counter
// peak_MB is the child's highest resident set (VmHWM, reset when the case starts) above what it
// held before, and B_per_row the same per row; cpu_ms is the child's user and system time for
// the work, steadier than the wall-clock time on a busy machine. The files are made once per run in
// a temporary folder and removed at its end. KOR57_BENCH_ROWS sets another number of rows.
#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/convert_command.h"
#include "cli/leq_commands.h"
#include "files/chunked_save_file.h"
#include "files/graph_text_writer.h"
#include "files/list_table.h"
#include "files/table_graph.h"
#include "graph/chart_setup.h"
#include "platform/clock.h"
#include "platform/overlapped_writer.h"
#include "platform/replacing_file.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kor57;

qint64 rows() {
    static const qint64 n = [] {
        const char* text = std::getenv("KOR57_BENCH_ROWS");
        const qint64 value = text != nullptr ? std::atoll(text) : 0;
        return value > 0 ? value : qint64(10'000'000);
    }();
    return n;
}

// A point every half second from 13 December 2026, 09:05:07.250, levels 40.0 .. 129.9 dB.
double pointX(qint64 i) {
    return 46369.0 + 0.378556 + double(i) * 0.5 / SecondsPerDay;
}
float pointLevel(qint64 i) {
    return static_cast<float>(400 + (i * 37) % 900) / 10.0f;
}

// --- measuring in a child process ----------------------------------------------------------------

qint64 statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atoll(line.c_str() + prefix.size());
        }
    }
    return 0;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Measured {
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system time of the work
    double peakBytes = 0.0;
    int status = 0;
    double cancelSeconds = 0.0; // for a case that cancels: from the request to the return
};

// Set by a case's work in the child: the time from a cancel request to the work returning.
double cancelSeconds = 0.0;

// Runs prepare (untimed) and then work (timed) in a child; the peak counts from after prepare.
Measured inChild(const std::function<void()>& prepare, const std::function<int()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::abort();
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        prepare();
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // the high-water mark starts again from the present resident set
        }
        const qint64 before = statusKb("VmRSS");
        const double cpuBefore = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        Measured m;
        m.status = work();
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.cpuSeconds = cpuSeconds() - cpuBefore;
        m.peakBytes = double(statusKb("VmHWM") - before) * 1024.0;
        m.cancelSeconds = cancelSeconds;
        const bool sent = write(pipeEnds[1], &m, sizeof m) == sizeof m;
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measured m;
    const bool received = read(pipeEnds[0], &m, sizeof m) == sizeof m;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received) {
        m.status = -1;
    }
    return m;
}

void report(benchmark::State& state, const Measured& m) {
    state.SetIterationTime(m.seconds);
    state.counters["cpu_ms"] = m.cpuSeconds * 1e3;
    state.counters["peak_MB"] = m.peakBytes / 1e6;
    state.counters["B_per_row"] = m.peakBytes / double(rows());
    state.counters["exit"] = m.status;
    if (m.cancelSeconds > 0.0) {
        state.counters["cancel_ms"] = m.cancelSeconds * 1e3;
    }
}

const struct Files& files();

// The files are made (once) before the first case forks, so that no case pays for them.
void run(benchmark::State& state, const std::function<void()>& prepare,
         const std::function<int()>& work) {
    files();
    for (auto _ : state) {
        report(state, inChild(prepare, work));
    }
}
void run(benchmark::State& state, const std::function<int()>& work) {
    run(
        state, [] {}, work);
}

// --- the files
// ------------------------------------------------------------------------------------

void useEnglishUk() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

struct Files {
    QTemporaryDir dir;
    QString text = dir.filePath("big.txt");
    QString graph = dir.filePath("big.ghf");
    QString otherForm = dir.filePath("bad-first-row.txt"); // month 13 in the first date
    QString leqOutput = dir.filePath("leq.txt");           // what leq prints, for the baseline
    QString scratch = dir.filePath("out");

    Files() {
        // Made in children so that this process stays small for the cases it forks.
        auto make = [](const std::function<void()>& what) { inChild(what, [] { return 0; }); };
        make([this] {
            useEnglishUk();
            std::vector<double> x(static_cast<size_t>(rows()));
            std::vector<float> level(static_cast<size_t>(rows()));
            for (qint64 i = 0; i < rows(); ++i) {
                x[size_t(i)] = pointX(i);
                level[size_t(i)] = pointLevel(i);
            }
            WriteGraphText(text, {x, level, {}}, {1, rows()}, GraphTextSeparator::Tab);
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            // Month-first dates, the first of them a month 13: no form of date reads it.
            WriteGraphText(otherForm, {x, level, {}}, {1, rows()}, GraphTextSeparator::Tab);
            QFile first(otherForm);
            first.open(QIODevice::ReadWrite);
            first.write("13");
        });
        make([this] {
            useEnglishUk();
            cli::ConvertFile(text, graph, stderr);
        });
        make([this] {
            useEnglishUk();
            std::FILE* out = std::fopen(leqOutput.toLocal8Bit().constData(), "wb");
            SystemClock clock;
            cli::PrintLeqCurve(graph, std::nullopt, clock, out, stderr);
            std::fclose(out);
        });
        // Onto the disk before any case: a case that writes would otherwise wait for these
        // gigabytes to be written back while it writes its own.
        ::sync();
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// --- baselines
// ------------------------------------------------------------------------------------

void ReadLinesWithQFile(benchmark::State& state) {
    run(state, [] {
        QFile file(files().text);
        file.open(QIODevice::ReadOnly);
        char line[4096];
        qint64 lines = 0;
        while (!file.atEnd()) {
            lines += file.readLine(line, sizeof line) > 0 ? 1 : 0;
        }
        return lines == rows() ? 0 : 1;
    });
}

// Each writing case writes a file of a name no file has: replacing the last case's file would
// cost it the freeing of that one.
void newOutput(const QString& path) {
    QFile::remove(path);
}

// Writes bytes read beforehand in chunks of the size the program writes, the way it writes them: a
// text file through the save every text writer writes its chunks to (a temporary file, forced onto
// the disk, then put in place), the output of a command with fwrite to a stream opened as the
// case's own is.
QByteArray bytesOf(const QString& path) {
    QFile source(path);
    source.open(QIODevice::ReadOnly);
    return source.readAll();
}

void WritePreformattedText(benchmark::State& state) {
    QByteArray bytes;
    run(
        state,
        [&] {
            bytes = bytesOf(files().text);
            newOutput(files().scratch + ".txt");
        },
        [&] {
            ReplacingFile file(files().scratch + ".txt");
            file.open();
            for (qsizetype at = 0; at < bytes.size(); at += ChunkedSaveFile::ChunkBytes) {
                file.write(QByteArrayView(bytes).sliced(
                    at, std::min(ChunkedSaveFile::ChunkBytes, bytes.size() - at)));
            }
            return file.commit() ? 0 : 1;
        });
}

void WritePreformattedLeqLines(benchmark::State& state) {
    QByteArray bytes;
    run(
        state,
        [&] {
            bytes = bytesOf(files().leqOutput);
            newOutput(files().scratch + "-leq.txt");
        },
        [&] {
            std::FILE* out =
                std::fopen((files().scratch + "-leq.txt").toLocal8Bit().constData(), "wb");
            constexpr auto kChunk = qsizetype(OverlappedWriter::DefaultChunkBytes);
            bool written = true;
            for (qsizetype at = 0; at < bytes.size() && written; at += kChunk) {
                const auto size = size_t(std::min(kChunk, bytes.size() - at));
                written = std::fwrite(bytes.constData() + at, 1, size, out) == size;
            }
            return std::fclose(out) == 0 && written ? 0 : 1;
        });
}

void BuildPointsDirectly(benchmark::State& state) {
    std::vector<double> x;
    std::vector<float> level;
    run(
        state,
        [&] {
            x.resize(size_t(rows()));
            level.resize(size_t(rows()));
            for (qint64 i = 0; i < rows(); ++i) {
                x[size_t(i)] = pointX(i);
                level[size_t(i)] = pointLevel(i);
            }
        },
        [&] {
            ChartModel chart;
            const ChartSetupArguments setup{1, 130.0f, 30.0f, x.back(), x.front(), int(rows())};
            PrepareChart(chart, setup, QString());
            for (int i = 0; i < int(rows()); ++i) {
                chart.setXDataII(0, i, x[size_t(i)]);
                chart.setYData(0, i, level[size_t(i)]);
            }
            benchmark::DoNotOptimize(chart.yData(0, int(rows()) - 1));
            return 0;
        });
}

// --- the program
// ----------------------------------------------------------------------------------

void ConvertTextToGraphFile(benchmark::State& state) {
    const auto prepare = [] {
        useEnglishUk();
        newOutput(files().scratch + ".ghf");
    };
    run(state, prepare,
        [] { return cli::ConvertFile(files().text, files().scratch + ".ghf", stderr); });
}

void ReadTextIntoList(benchmark::State& state) {
    run(state, useEnglishUk, [] {
        ListTableModel table;
        const ListReadResult result = ReadListFile(files().text, table);
        return result.rows == rows() ? 0 : 1;
    });
}

// The list window's Cancel: the window lets events run (and so sees a click on Cancel) every
// 50 ms of reading. The click comes 150 ms into the reading (well before its end) just after
// events ran, the worst moment: it is seen the next time they run, and the reading then stops.
// cancel_ms is the time from the click to the reading's return.
void CancelReadingTheList(benchmark::State& state) {
    run(state, useEnglishUk, [] {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::time_point events = start;
        std::optional<Clock::time_point> click;
        bool cancel = false;
        ListReadProgress progress;
        progress.cancelRequested = &cancel;
        progress.lineRead = [&](qint64 rowsRead) {
            if (rowsRead % 1024 != 0 || Clock::now() - events < std::chrono::milliseconds(50)) {
                return;
            }
            events = Clock::now();
            if (click) {
                cancel = true;
            } else if (events - start >= std::chrono::milliseconds(150)) {
                click = events;
            }
        };
        ListTableModel table;
        const ListReadResult result = ReadListFile(files().text, table, progress);
        if (click) {
            cancelSeconds = std::chrono::duration<double>(Clock::now() - *click).count();
        }
        return result.outcome == ListReadOutcome::Cancelled ? 0 : 1;
    });
}

void GraphList(benchmark::State& state) {
    std::optional<ListTableModel> table;
    run(
        state,
        [&] {
            useEnglishUk();
            table.emplace();
            ReadListFile(files().text, *table);
        },
        [&] {
            ChartModel chart;
            return GraphListTable(*table, chart, QString()) ? 0 : 1;
        });
}

void LeqOfGraphFile(benchmark::State& state) {
    const auto prepare = [] {
        useEnglishUk();
        newOutput(files().scratch + "-leq.txt");
    };
    run(state, prepare, [] {
        std::FILE* out = std::fopen((files().scratch + "-leq.txt").toLocal8Bit().constData(), "wb");
        SystemClock clock;
        const int status = cli::PrintLeqCurve(files().graph, std::nullopt, clock, out, stderr);
        return std::fclose(out) == 0 ? status : 1;
    });
}

void ConvertGraphFileToText(benchmark::State& state) {
    const auto prepare = [] {
        useEnglishUk();
        newOutput(files().scratch + ".txt");
    };
    run(state, prepare,
        [] { return cli::ConvertFile(files().graph, files().scratch + ".txt", stderr); });
}

// Expected to exit 1: the date of the first row reads in no form.
void RefuseUnreadableFirstRow(benchmark::State& state) {
    std::FILE* quiet = std::fopen("/dev/null", "w");
    run(state, useEnglishUk,
        [quiet] { return cli::ConvertFile(files().otherForm, files().scratch + ".ghf", quiet); });
    std::fclose(quiet);
}

} // namespace

#define BIG_FILE_CASE(name)                                                                        \
    BENCHMARK(name)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)

BIG_FILE_CASE(ReadLinesWithQFile);
BIG_FILE_CASE(ConvertTextToGraphFile);
BIG_FILE_CASE(ReadTextIntoList);
BIG_FILE_CASE(CancelReadingTheList);
BIG_FILE_CASE(BuildPointsDirectly);
BIG_FILE_CASE(GraphList);
BIG_FILE_CASE(WritePreformattedLeqLines);
BIG_FILE_CASE(LeqOfGraphFile);
BIG_FILE_CASE(WritePreformattedText);
BIG_FILE_CASE(ConvertGraphFileToText);
BIG_FILE_CASE(RefuseUnreadableFirstRow);
