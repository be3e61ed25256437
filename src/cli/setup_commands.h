#pragma once

#include "platform/clock.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

namespace kor57 {
class MeterDevice;
}

namespace kor57::cli {

// The logger set-up commands of kor57-cli: what the program's Data Logger Setup window and
// Erase Memory do, without a window. Each run* function is the whole command (arguments,
// device, work) and returns the exit status: 0 on success, 1 when the meter operation failed
// (the message with its status code and what it means on `err`), 2 for wrong arguments. The other
// functions are the commands' work on a device, for tests.

// "info": the logger information, one "label<TAB>value" line per field of the window.
int RunInfo(const QStringList& arguments, std::FILE* out, std::FILE* err);
int PrintMeterInformation(MeterDevice& device, std::FILE* out, std::FILE* err);

// "set-clock": the meter's clock to the computer's local time.
int RunSetClock(const QStringList& arguments, std::FILE* out, std::FILE* err);
int SetMeterClock(MeterDevice& device, Clock& clock, std::FILE* out, std::FILE* err);

// "set-interval MM:SS": the recording interval, 00:01 to 01:00. Any other interval exits 2
// with "Invalid Input" and the range, and nothing is sent to the meter.
int RunSetInterval(const QStringList& arguments, std::FILE* out, std::FILE* err);
int SetMeterInterval(MeterDevice& device, const QString& minutesColonSeconds, std::FILE* out,
                     std::FILE* err);

// "erase [--yes]": refused while the meter records, and when no live reading says that it does
// not; asks first unless --yes (on a terminal only: elsewhere --yes is needed).
int RunErase(const QStringList& arguments, std::FILE* out, std::FILE* err);
// `confirm` asks the question and returns the answer; it is not called while the meter records
// or when whether it records could not be read.
int EraseMeterMemory(MeterDevice& device, const std::function<bool()>& confirm, std::FILE* out,
                     std::FILE* err);

} // namespace kor57::cli
