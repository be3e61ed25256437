#pragma once

#include "session/device_factory.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace kor57 {

// The device options of the commands that talk to a meter:
//   --simulate[=OPTIONS]   --device hid   --device hid:SERIAL   --device replay:FILE
//   --device=VALUE
//   --record-traffic FILE  --record-traffic=FILE
// Takes the option at arguments[i] (moving i past a value that follows it) into request.
// Returns false when arguments[i] is none of them; sets error when it is one but wrong, or a
// second device choice (chosen tells whether one was made before).
bool TakeDeviceArgument(const QStringList& arguments, int& i, DeviceRequest& request, bool& chosen,
                        QString& error);

// The exit status of a command that talked to device: status, or 1 with the message on err when
// the traffic log asked for could not be written (a run without its log is not what was asked).
int WithTrafficLogStatus(int status, const MeterDevice& device, const char* command,
                         std::FILE* err);

// Takes "--device hid", "--device hid:SERIAL" or their "--device=VALUE" forms at arguments[i]
// (moving i past a value that follows), for the commands that talk to the meter itself, not a
// log: serial receives SERIAL, empty for plain hid. False when the value is neither.
bool TakeHidDevice(const QStringList& arguments, qsizetype& i, QString& serial);

} // namespace kor57
