#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace kor57 {

// Faults at single steps of the traffic with the meter, so that every step of an operation can
// be made to fail in turn. A step is one call of open, setTimeouts, writeCommand, writeData or
// read (close, flushInput and getSerialNumber are not steps); steps are counted from 1 from the
// meter's start, and SimulatedMeter::steps() tells how many have been taken. 0 = never.
struct StepFaults {
    // That step fails: an open, a time-out setting or a write returns an error and nothing
    // reaches the meter; a read gets no reply before its time-out (the answer is lost).
    qint64 fail = 0;
    // When that step is a read, its reply arrives damaged: bytes 0, 1 and 31 are changed, so
    // that it neither echoes its command nor carries the frame of a memory block.
    qint64 badReply = 0;
    // The meter is unplugged at that step: the device closes, that step and every later one
    // fails at once, and every open fails, until the faults are set anew.
    qint64 unplug = 0;

    friend bool operator==(const StepFaults&, const StepFaults&) = default;
};

// How the simulated meter behaves: its identity and the faults it shows.
struct SimulatorOptions {
    bool unplugged = false;       // no meter on the bus: every open fails
    QByteArray modelCode = "VKT"; // the model code the probe reply carries
    QByteArray serialNumber = "SIM00057";
    int failEvery = 0;            // every k-th read fails (0 = never)
    double failProbability = 0.0; // each read fails with this probability
    quint32 seed = 57;            // seeds the room sound and the random failures
    bool corruptFraming = false;  // replies carry wrong start and end bytes
    bool memoryFull = false;      // the logger memory starts full
    bool demoSets = true;         // the logger memory starts with a few data sets
    quint8 recordingInterval = 2; // the logger's recording interval setting, in seconds
    // Download faults.
    int failAtBlock = 0;        // the k-th "p" of every transfer is not answered (0 = never)
    bool badFirstBlock = false; // the first block lacks its 4 and 5
    int failWriteCode = -1;     // writing a command with this code fails (-1 = none)
    // Set-up faults: the erase and the memory writes are answered without their command's
    // echo, and not carried out.
    bool badEcho = false;
    // Clock fault: every k-th live reply carries 0x1A, which is no BCD number, in its minutes
    // byte (0 = never).
    int badClockEvery = 0;
    // Faults at single steps of the traffic.
    StepFaults stepFaults{};
};

// Parses the text after "--simulate=": options separated by commas (see simulatorOptionsHelp).
// An empty text gives the defaults. A bad option gives a failure whose message names it.
Result<SimulatorOptions> parseSimulatorOptions(const QString& text);

// The options as the program's --help lists them.
QString simulatorOptionsHelp();

} // namespace kor57
