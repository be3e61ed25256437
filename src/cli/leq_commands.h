#pragma once

#include "platform/clock.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace kor57 {
class MeterDevice;
}

namespace kor57::cli {

// The LEQ commands of kor57-cli. Each run* function is the whole command (arguments, work, exit
// status); results go to `out`, messages to `err`.

// "leq FILE [--set K]": the LEQ curve of a graph as "CAL Leq" computes it, one line per point
// that holds a level: date, time, level and the running LEQ up to that point, tab-separated as
// a two-level graph text file has them. FILE is a collection file (.REC, with --set K: the
// data logger's graph of set K) or a graph file (.ghf). Exit 0, 1 when the file cannot be read
// or holds no level, 2 for wrong arguments.
int RunLeq(const QStringList& arguments, std::FILE* out, std::FILE* err);
int PrintLeqCurve(const QString& path, std::optional<int> set, Clock& clock, std::FILE* out,
                  std::FILE* err);

// "leq-measure --duration SECONDS [--log FILE] [--simulate[=OPTIONS] | --device hid]": the timed
// LEQ measurement on the meter, a reading every 40 ms. Prints each completed second's row (No,
// date, time, SPL, Leq, tab-separated) as it completes, then "LEQ<TAB>" and the final LEQ.
// Exit 0; 1 after the 51st failed read, with the message on err; 2 for wrong arguments.
int RunLeqMeasure(const QStringList& arguments, std::FILE* out, std::FILE* err);
int MeasureLeq(MeterDevice& device, Clock& clock, qint32 seconds, const QString& logPath,
               std::FILE* out, std::FILE* err);

} // namespace kor57::cli
