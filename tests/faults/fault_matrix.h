#pragma once

// The fault matrix's common part: every operation that needs the meter is first run without a
// fault while its steps are noted (each open, time-out setting, command or data write and read,
// as the simulated meter counts them); then the operation is run again once per step and fault,
// with the simulated meter failing that step, and must end as specified for that step.
//
// Here are the step recorder, the cases of a run and the status each failing step must give,
// written out from the meter protocol's tables of status codes.

#include "link/meter_device.h"
#include "link/meter_protocol.h"
#include "logger/data_set_store.h"
#include "simulator/simulated_meter.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kor57::faults {

enum class StepKind { Open, Timeouts, Command, Data, Read };

// One step of an operation as a run without faults took it.
struct Step {
    StepKind kind = StepKind::Open;
    // The code of the command written; for a read or a data block, of the command before it.
    quint8 command = 0;
    // 1 for the first step of its kind and command in the run, 2 for the second, ...
    int occurrence = 1;
    int result = 0; // what the step returned
};

// Passes every call on to the simulated meter and notes the steps while recording. The steps
// are the calls the simulated meter counts, so step i of a record is step (steps before + i + 1)
// of the meter.
class StepRecorder final : public MeterDevice {
public:
    explicit StepRecorder(SimulatedMeter& meter) : meter_(meter) {}

    SimulatedMeter& meter() { return meter_; }
    void startRecording() {
        steps_.clear();
        recording_ = true;
    }
    std::vector<Step> stopRecording() {
        recording_ = false;
        return std::exchange(steps_, {});
    }
    const std::vector<Step>& steps() const { return steps_; }

    int close() override { return meter_.close(); }
    int flushInput() override { return meter_.flushInput(); }
    int getSerialNumber(int index, std::span<char> buffer) override {
        return meter_.getSerialNumber(index, buffer);
    }
    int open(quint16 vendorId, quint16 productId) override {
        return note(StepKind::Open, 0, meter_.open(vendorId, productId));
    }
    int read(std::span<quint8> buffer) override {
        return note(StepKind::Read, lastCommand_, meter_.read(buffer));
    }
    int setTimeouts(int readMs, int writeMs) override {
        return note(StepKind::Timeouts, 0, meter_.setTimeouts(readMs, writeMs));
    }
    int writeCommand(std::span<const quint8> command) override {
        lastCommand_ = command.size() > 1 ? command[1] : 0;
        return note(StepKind::Command, lastCommand_, meter_.writeCommand(command));
    }
    int writeData(std::span<const quint8> block) override {
        return note(StepKind::Data, lastCommand_, meter_.writeData(block));
    }

private:
    int note(StepKind kind, quint8 command, int result) {
        if (recording_) {
            int occurrence = 1;
            for (const Step& s : steps_) {
                occurrence += s.kind == kind && s.command == command ? 1 : 0;
            }
            steps_.push_back({kind, command, occurrence, result});
        }
        return result;
    }

    SimulatedMeter& meter_;
    std::vector<Step> steps_;
    quint8 lastCommand_ = 0;
    bool recording_ = false;
};

// What the simulated meter does at the chosen step.
enum class Fault {
    Fails,     // the step fails once
    BadReply,  // the reply read at the step arrives damaged
    Unplugged, // the meter is unplugged at the step
};

inline StepFaults FaultAt(Fault fault, qint64 meterStep) {
    switch (fault) {
    case Fault::Fails:
        return {.fail = meterStep};
    case Fault::BadReply:
        return {.badReply = meterStep};
    case Fault::Unplugged:
        return {.unplug = meterStep};
    }
    return {};
}

// The steps of one run of op without a fault.
inline std::vector<Step> StepsOf(StepRecorder& recorder, const std::function<void()>& op) {
    recorder.startRecording();
    op();
    return recorder.stopRecording();
}

// Runs op with the fault at step i (counted from 0) of a run like the one StepsOf noted.
inline void WithFault(StepRecorder& recorder, std::size_t i, Fault fault,
                      const std::function<void()>& op) {
    SimulatedMeter& meter = recorder.meter();
    meter.setStepFaults(FaultAt(fault, meter.steps() + static_cast<qint64>(i) + 1));
    op();
    meter.setStepFaults({}); // an unplugged meter is plugged in again
}

inline QString CommandName(quint8 command) {
    return command == 0 ? QStringLiteral("?") : QStringLiteral("'%1'").arg(QChar(command));
}

// "step 7 of 23 (read after 'p' #3) fails", for the trace of every case.
inline std::string Describe(const char* operation, const std::vector<Step>& run, std::size_t i,
                            Fault fault) {
    const Step& s = run[i];
    QString what;
    switch (s.kind) {
    case StepKind::Open:
        what = QStringLiteral("open");
        break;
    case StepKind::Timeouts:
        what = QStringLiteral("time-outs");
        break;
    case StepKind::Command:
        what = QStringLiteral("write %1").arg(CommandName(s.command));
        break;
    case StepKind::Data:
        what = QStringLiteral("data block after %1").arg(CommandName(s.command));
        break;
    case StepKind::Read:
        what = QStringLiteral("read after %1").arg(CommandName(s.command));
        break;
    }
    if (s.occurrence > 1 || s.kind == StepKind::Command || s.kind == StepKind::Read) {
        what += QStringLiteral(" #%1").arg(s.occurrence);
    }
    const char* how = fault == Fault::Fails      ? "fails"
                      : fault == Fault::BadReply ? "gets a damaged reply"
                                                 : "finds the meter unplugged";
    return QStringLiteral("%1: step %2 of %3 (%4) %5")
        .arg(QLatin1String(operation))
        .arg(i + 1)
        .arg(run.size())
        .arg(what, QLatin1String(how))
        .toStdString();
}

// --- the status each failing step gives -----------------------------------------------------

// One step of an operation with a fixed sequence of steps, and its status when it fails or
// (for a read whose reply is judged) when its reply is damaged; 0 = the reply is not judged.
struct StepStatus {
    StepKind kind;
    quint8 command; // for writes, reads and data blocks
    int failed;
    int damaged = 0;
};
using StepStatusTable = std::vector<StepStatus>;

inline const StepStatusTable ClockSetSteps = {
    {StepKind::Open, 0, 201},
    {StepKind::Timeouts, 0, 202},
    {StepKind::Command, MeterCommand::ClockSet, 203},
    {StepKind::Data, MeterCommand::ClockSet, 205},
};
inline const StepStatusTable RecordingIntervalSteps = {
    {StepKind::Open, 0, 703},
    {StepKind::Timeouts, 0, 704},
    {StepKind::Command, MeterCommand::MemoryWrite, 705},
    {StepKind::Read, MeterCommand::MemoryWrite, 706, 707},
    {StepKind::Command, MeterCommand::MemoryWrite, 708},
    {StepKind::Read, MeterCommand::MemoryWrite, 709, 707},
};
inline const StepStatusTable EraseSteps = {
    {StepKind::Open, 0, 803},
    {StepKind::Timeouts, 0, 804},
    {StepKind::Command, MeterCommand::Erase, 805},
    {StepKind::Read, MeterCommand::Erase, 806, 807},
};
inline const StepStatusTable InformationSteps = {
    {StepKind::Open, 0, 903},
    {StepKind::Timeouts, 0, 904},
    {StepKind::Command, MeterCommand::Information, 905},
    {StepKind::Read, MeterCommand::Information, 906}, // any reply is taken
};
inline const StepStatusTable ByteWriteSteps = {
    {StepKind::Open, 0, 703},
    {StepKind::Timeouts, 0, 704},
    {StepKind::Command, MeterCommand::MemoryWrite, 708},
    {StepKind::Read, MeterCommand::MemoryWrite, 709, 707},
};
inline const StepStatusTable ByteReadSteps = {
    {StepKind::Open, 0, 703},
    {StepKind::Timeouts, 0, 704},
    {StepKind::Command, MeterCommand::MemoryRead, 708},
    {StepKind::Read, MeterCommand::MemoryRead, 709, 707},
};

// True when a run took the steps of the table, in its order.
inline bool FollowsTable(const std::vector<Step>& run, const StepStatusTable& table) {
    if (run.size() != table.size()) {
        return false;
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool named = run[i].kind == StepKind::Open || run[i].kind == StepKind::Timeouts;
        if (run[i].kind != table[i].kind || (!named && run[i].command != table[i].command)) {
            return false;
        }
    }
    return true;
}

// The status of a fixed-sequence operation whose step i meets the fault; nothing when the fault
// does not apply there (a damaged reply at a step that reads nothing or does not judge it).
// Once unplugged, the first step fails and ends the operation, as a single failure does.
inline std::optional<int> TableStatus(const StepStatusTable& table, std::size_t i, Fault fault) {
    if (fault == Fault::BadReply) {
        return table[i].damaged != 0 ? std::optional<int>(table[i].damaged) : std::nullopt;
    }
    return table[i].failed;
}

// The memory download: 117 open, 118 time-outs, 119 'P' write, 120 'P' read, 121 a first block
// without its frame, 123 a 'p' write, 124 a 'p' read, 125 the 'q' write; a transfer that stops
// at the k-th 'p' while fewer bytes have come (32 k) than are still to come (T - 32 k) gives 126.
// The reply to a 'p' is not judged.
inline std::optional<int> DownloadStatus(const std::vector<Step>& run, std::size_t i, Fault fault) {
    int blocks = 1;
    for (const Step& s : run) {
        blocks += s.kind == StepKind::Command && s.command == MeterCommand::DownloadNext ? 1 : 0;
    }
    const int total = blocks * BlockLength;
    const Step& s = run[i];
    const auto cutShort = [total](int k, int status) {
        return BlockLength * k < total - BlockLength * k ? 126 : status;
    };
    if (fault == Fault::BadReply) {
        if (s.kind == StepKind::Read && s.command == MeterCommand::DownloadStart) {
            return 121;
        }
        return std::nullopt;
    }
    switch (s.kind) {
    case StepKind::Open:
        return 117;
    case StepKind::Timeouts:
        return 118;
    case StepKind::Command:
        if (s.command == MeterCommand::DownloadStart) {
            return 119;
        }
        if (s.command == MeterCommand::DownloadNext) {
            return cutShort(s.occurrence, 123);
        }
        return 125;
    case StepKind::Read:
        if (s.command == MeterCommand::DownloadStart) {
            return 120;
        }
        return cutShort(s.occurrence, 124);
    case StepKind::Data:
        break;
    }
    return std::nullopt;
}

// An LEQ run: the start opens the meter and sets its time-outs without judging either, then each
// reading writes "A" and reads the reply. A failed read only counts; the run fails (and says so)
// after more than 50 failed reads, which is what a meter that never opened or that went away
// gives. A damaged reply is not judged.
struct LeqOutcome {
    bool failed = false; // ended with "LEQ fail , try to start again !!"
    int failedReads = 0; // failed reads when the run ended
};
inline std::optional<LeqOutcome> LeqRunOutcome(const std::vector<Step>& run, std::size_t i,
                                               Fault fault) {
    constexpr int FailedReadsThatEndARun = 51;
    switch (fault) {
    case Fault::BadReply:
        return std::nullopt;
    case Fault::Unplugged:
        return LeqOutcome{true, FailedReadsThatEndARun};
    case Fault::Fails:
        break;
    }
    switch (run[i].kind) {
    case StepKind::Open:
        return LeqOutcome{true, FailedReadsThatEndARun};
    case StepKind::Timeouts:
        return LeqOutcome{false, 0};
    default:
        return LeqOutcome{false, 1};
    }
}

// --- what must not change ---------------------------------------------------------------------

// The same data sets, array by array and value by value.
inline bool SameDataSets(const DataSetStore& a, const DataSetStore& b) {
    return a.SetStart == b.SetStart && a.SetInterval == b.SetInterval && a.SetCount == b.SetCount &&
           a.SetFlags == b.SetFlags && a.SetImageStart == b.SetImageStart &&
           a.SetImageEnd == b.SetImageEnd && a.SetMaxIndex == b.SetMaxIndex &&
           a.SetMinIndex == b.SetMinIndex && a.SetAverage == b.SetAverage &&
           a.SampleValue == b.SampleValue && a.SampleTime == b.SampleTime;
}

// Every file under a folder with its bytes, by path relative to the folder.
inline std::map<QString, QByteArray> FilesUnder(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(folder).relativeFilePath(path)] =
            file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

} // namespace kor57::faults
