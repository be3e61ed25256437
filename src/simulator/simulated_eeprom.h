#pragma once

#include <QtGlobal>
#include <array>

namespace kor57 {

// The simulated meter's small non-volatile memory, reached byte by byte with the memory write
// ('W') and read ('r') commands. It holds the meter's settings and its factory calibration;
// bytes nobody wrote read 0xFF, as an erased memory does. Addresses beyond it store nothing
// and read 0xFF.
//
// Its first 32 bytes follow the layout the meter uses in its information reply and in the
// header of its logger memory: the recording interval at 0x0E..0x0F, the 94 dB calibration at
// 0x12 (signed, tenths of a dB) and the 70 dB calibration at 0x13..0x14 (1/256 dB).
class SimulatedEeprom {
public:
    static constexpr int Size = 1024;
    static constexpr int Calibration94Address = 0x12;
    static constexpr int Calibration70Address = 0x13;
    // The factory calibration: -0.5 dB at 94 dB, 26.50 (6784) at 70 dB.
    static constexpr quint8 DefaultCalibration94 = 0xFB;
    static constexpr int DefaultCalibration70 = 0x1A80;

    SimulatedEeprom();

    quint8 read(quint32 address) const;
    void write(quint32 address, quint8 value);

private:
    std::array<quint8, Size> bytes_;
};

} // namespace kor57
