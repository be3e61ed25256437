#pragma once

#include "platform/clock.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace kor57 {
class MeterDevice;
}

namespace kor57::cli {

// The data logger's commands of kor57-cli. Each run* function is the whole command: it parses
// the arguments, does the work and returns the exit status; results go to `out`, messages to
// `err`. The other functions are the commands' work, for tests and for other tools.

// Exit statuses shared by the commands.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitNoData = 3;

// "download OUT.REC [DEVICE]" (cli/device_arguments.h): downloads the logger memory and
// writes it as a collection file (replacing OUT only when complete). Prints "result\tR".
// Exit 0 for the results 0, 33 and 34; 3 for 31 (no data in the meter); 1 otherwise.
int RunDownload(const QStringList& arguments, std::FILE* out, std::FILE* err);
// The download on a device; `progress` draws a progress bar on err.
int DownloadToFile(MeterDevice& device, Clock& clock, const QString& path, bool progress,
                   std::FILE* out, std::FILE* err);

// "sets FILE.REC": "result\tR", then the list's heading row and one row per set, each with the
// list's eight cells, tab-separated. Exit 0 when the file's sets were read (0, 33, 34, 35), 3
// when its memory header counts no set (31), 1 when it cannot be read, is empty or is no
// collection file (more than 4000 sets, or no memory header and no sets).
int RunSets(const QStringList& arguments, std::FILE* out, std::FILE* err);
int ListSets(const QString& path, Clock& clock, std::FILE* out, std::FILE* err);

// "export FILE.REC --set K OUT.txt|OUT.csv": set K (from 1) as the graph text file that saving
// the data logger window's graph writes after showing that set. A set without samples is
// refused (exit 1) and nothing is written.
int RunExport(const QStringList& arguments, std::FILE* out, std::FILE* err);
int ExportSet(const QString& path, int set, const QString& target, Clock& clock, std::FILE* err);

// "stats FILE.REC --set K [--noise]": the statistics export of the data logger window right
// after it showed set K; with --noise the noise statistics of the whole set and between the
// cursors follow (graph/noise_statistics.h, threshold 85 dB).
int RunStats(const QStringList& arguments, std::FILE* out, std::FILE* err);
int SetStatistics(const QString& path, int set, Clock& clock, std::FILE* out, std::FILE* err,
                  bool noise = false);

} // namespace kor57::cli
