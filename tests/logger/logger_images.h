#pragma once

// Memory images built in code: a header, records as the meter writes them, and the deviations
// a test asks for (wrong counts, missing markers, odd last addresses).

#include "link/memory_image_layout.h"
#include "logger/memory_image.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <vector>

namespace kor57::test {

// 31 December 2007, 23:59:59 as the record's BCD fields year, month, day, hour, minute, second.
constexpr std::array<quint8, 6> NewYearsEve2007{0x07, 0x12, 0x31, 0x23, 0x59, 0x59};

// One record as the meter writes it, and what a test changes about it:
//   record({650, 660}).every(2).withMode(0x03).withoutEndMarker()
struct RecordSpec {
    std::vector<int> tenths; // the samples, in tenths of a dB (the first byte's high nibble 0)
    quint8 interval = 1;
    quint8 mode = image::ModeFast | image::ModeWeightingA;
    std::array<quint8, 6> date = NewYearsEve2007;
    std::optional<qint64> storedCount; // the count written in the record; default: the samples
    bool startMarker = true;
    bool endMarker = true;

    RecordSpec& every(quint8 seconds) {
        interval = seconds;
        return *this;
    }
    RecordSpec& withMode(quint8 value) {
        mode = value;
        return *this;
    }
    RecordSpec& startingAt(std::array<quint8, 6> bcd) {
        date = bcd;
        return *this;
    }
    RecordSpec& countWritten(qint64 count) {
        storedCount = count;
        return *this;
    }
    RecordSpec& withoutStartMarker() {
        startMarker = false;
        return *this;
    }
    RecordSpec& withoutEndMarker() {
        endMarker = false;
        return *this;
    }
};

inline RecordSpec record(std::vector<int> tenths) {
    RecordSpec spec;
    spec.tenths = std::move(tenths);
    return spec;
}

class ImageBuilder {
public:
    ImageBuilder() : bytes_(image::HeaderSize, '\0') {
        bytes_[image::HeaderTagPos] = char(image::HeaderTag);
        bytes_[image::HeaderEndTagPos] = char(image::HeaderEndTag);
    }

    ImageBuilder& add(const RecordSpec& spec) {
        const qint64 p = bytes_.size();
        const qint64 count = spec.storedCount.value_or(qint64(spec.tenths.size()));
        QByteArray r(image::RecordOverhead + 2 * qsizetype(spec.tenths.size()), '\0');
        r[0] = char(spec.startMarker ? image::StartMarker0 : 0x00);
        r[1] = char(spec.startMarker ? image::StartMarker1 : 0x00);
        for (int i = 0; i < 6; ++i) {
            r[image::YearOffset + i] = char(spec.date[std::size_t(i)]);
        }
        r[image::IntervalOffset] = char(spec.interval);
        r[image::CountOffset] = char(count >> 16);
        r[image::CountOffset + 1] = char(count >> 8);
        r[image::CountOffset + 2] = char(count);
        r[image::ModeOffset] = char(spec.mode);
        qsizetype at = image::SamplesOffset;
        for (int tenths : spec.tenths) {
            r[at++] = char(image::sampleFirstByte(tenths));
            r[at++] = char(image::sampleSecondByte(tenths));
        }
        r[at] = char(spec.endMarker ? image::EndMarker0 : 0x00);
        r[at + 1] = char(spec.endMarker ? image::EndMarker1 : 0x00);
        bytes_.append(r);
        recordStarts_.push_back(p);
        return *this;
    }
    // Raw bytes after the records (a record the header does not describe, say).
    ImageBuilder& raw(const QByteArray& bytes) {
        bytes_.append(bytes);
        return *this;
    }

    // The image: the header counts `setCount` sets (default: the records written) and gives
    // `lastAddress` (default: the last byte of the last record); `tail` zero bytes follow the
    // records, as in a collection file.
    MemoryImage build(std::optional<int> setCount = std::nullopt,
                      std::optional<qint64> lastAddress = std::nullopt, int tail = 256) const {
        MemoryImage image;
        image.bytes = bytes_;
        const int n = setCount.value_or(int(recordStarts_.size()));
        image.bytes[image::SetCountPos] = char(n >> 8);
        image.bytes[image::SetCountPos + 1] = char(n);
        image.LastAddress = lastAddress.value_or(bytes_.size() - 1);
        image.bytes[image::LastAddressPos] = char(image.LastAddress >> 16);
        image.bytes[image::LastAddressPos + 1] = char(image.LastAddress >> 8);
        image.bytes[image::LastAddressPos + 2] = char(image.LastAddress);
        image.bytes.append(QByteArray(tail, '\0'));
        return image;
    }

    const std::vector<qint64>& recordStarts() const { return recordStarts_; }

private:
    QByteArray bytes_;
    std::vector<qint64> recordStarts_;
};

} // namespace kor57::test
