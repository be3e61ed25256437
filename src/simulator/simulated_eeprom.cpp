/*
 * Holds the simulated memory in a fixed array pre-filled with 0xFF. Reads and writes beyond Size
 * leave it untouched, and such reads give 0xFF.
 */
#include "simulator/simulated_eeprom.h"

#include "link/memory_image_layout.h"

namespace kor57 {

SimulatedEeprom::SimulatedEeprom() {
    bytes_.fill(0xFF);
    // Zeroing the high interval byte makes the pair read 2.
    bytes_[image::IntervalHighPos] = 0x00;
    bytes_[image::IntervalPos] = 2;
    bytes_[Calibration94Address] = DefaultCalibration94;
    writeBigEndian16(bytes_, Calibration70Address, DefaultCalibration70);
}

quint8 SimulatedEeprom::read(quint32 address) const {
    return address < Size ? bytes_[address] : quint8{0xFF};
}

void SimulatedEeprom::write(quint32 address, quint8 value) {
    if (address < Size) {
        bytes_[address] = value;
    }
}

} // namespace kor57
