#pragma once

#include <QStringList>
#include <cstdio>

namespace kor57 {
class MeterDevice;
}

namespace kor57::cli {

// "devices": the meters attached on USB, one line per meter, tab-separated: the serial number
// (what --device hid:SERIAL takes), the system's device path, and "ready" or "no permission"
// (this user may not open it; the udev rule is then named on err). Exit 0, also when none is
// attached (a note on err); 1 when the USB library cannot start; 2 for wrong arguments.
int RunDevices(const QStringList& arguments, std::FILE* out, std::FILE* err);

// After a meter operation failed: why the meter could not be opened, when the device knows
// more than that no meter answered (a refused permission, several meters), as one line
// "kor57-cli COMMAND: ..." on err. Nothing otherwise.
void ExplainOpenProblem(const MeterDevice& device, const char* command, std::FILE* err);

} // namespace kor57::cli
