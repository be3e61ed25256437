#include "logger/memory_image.h"

#include "link/memory_image_layout.h"
#include "platform/date_time.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <span>

namespace kor57 {

namespace {

// Reads of the image by position; a position outside it reads as 0, which is no marker byte,
// no valid BCD month and no count.
class ImageBytes {
public:
    explicit ImageBytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const quint8*>(bytes.constData())), size_(bytes.size()) {}

    qint64 size() const { return size_; }
    const quint8* data() const { return data_; }
    quint8 at(qint64 pos) const { return pos >= 0 && pos < size_ ? data_[pos] : quint8(0); }
    qint64 uint16At(qint64 pos) const { return qint64(at(pos)) << 8 | at(pos + 1); }
    qint64 uint24At(qint64 pos) const {
        return qint64(at(pos)) << 16 | qint64(at(pos + 1)) << 8 | at(pos + 2);
    }
    bool endMarkerAt(qint64 pos) const {
        return at(pos) == image::EndMarker0 && at(pos + 1) == image::EndMarker1;
    }

private:
    const quint8* data_;
    qint64 size_;
};

// Finds the first end marker at pos, pos + 2, pos + 4, ... no further than the last address
// (and with both its bytes inside the image). Records follow one another, so the searches start
// further on each time and all at the same parity; the last search's outcome answers every later
// search that starts before the marker it found, and a search that found nothing answers all
// later ones. The whole parse thus scans the image about once, whatever its records say.
class EndMarkerSearch {
public:
    EndMarkerSearch(const ImageBytes& bytes, qint64 lastAddress)
        : bytes_(bytes), limit_(std::min(lastAddress, bytes.size() - 2)) {}

    // The position of the marker's first byte, or -1.
    qint64 from(qint64 pos) {
        if (searched_ && pos >= lastFrom_ && (pos - lastFrom_) % 2 == 0 &&
            (found_ < 0 || found_ >= pos)) {
            return found_;
        }
        searched_ = true;
        lastFrom_ = pos;
        found_ = -1;
        for (qint64 q = pos; q <= limit_; q += 2) {
            if (bytes_.endMarkerAt(q)) {
                found_ = q;
                break;
            }
        }
        return found_;
    }

private:
    const ImageBytes& bytes_;
    qint64 limit_;
    bool searched_ = false;
    qint64 lastFrom_ = 0;
    qint64 found_ = -1;
};

// The start of the record at p: its BCD date and time fields, each field that is not BCD taken
// from the current date-time, or the current date-time when the fields make no valid date-time.
DateTime recordStart(const ImageBytes& bytes, qint64 p, DateTime now) {
    const QDateTime current = fromDateTime(now);
    const auto field = [&](int offset, int currentValue) {
        const std::optional<int> value = image::fromBcd(bytes.at(p + offset));
        return value ? *value : currentValue;
    };
    const std::optional<int> year = image::fromBcd(bytes.at(p + image::YearOffset));
    const QDate date(year ? 2000 + *year : current.date().year(),
                     field(image::MonthOffset, current.date().month()),
                     field(image::DayOffset, current.date().day()));
    const QTime time(field(image::HourOffset, current.time().hour()),
                     field(image::MinuteOffset, current.time().minute()),
                     field(image::SecondOffset, current.time().second()));
    if (!date.isValid() || !time.isValid()) {
        return now;
    }
    return combineDateTime(date, time);
}

// The samples, maximum, minimum and mean of one set, written to the store's per-sample arrays
// from `offset` on (the arrays are already long enough) and appended to its per-set arrays.
void storeSamples(const ImageBytes& bytes, int k, qint64 offset, DataSetStore& store) {
    const qint32 count = store.SetCount[k];
    float max = -99999.0f;
    float min = 99999.0f;
    qint32 maxIndex = 0;
    qint32 minIndex = 0;
    double sum = 0.0;
    if (count > 0) {
        // The parse has cut every record at the image's end: all samples lie inside it.
        const quint8* samples = bytes.data() + store.SetImageStart[k] + image::SamplesOffset;
        float* values = store.SampleValue.data() + offset;
        for (qint32 i = 0; i < count; ++i) {
            const int tenths = image::sampleTenths(samples[2 * i], samples[2 * i + 1]);
            const float v = (tenths < image::MinValidTenths || tenths > image::MaxValidTenths)
                                ? 0.0f
                                : static_cast<float>(tenths * 0.1);
            values[i] = v;
            sum += v;
            // Strict comparisons: the first of equal values wins.
            if (v > max) {
                max = v;
                maxIndex = i;
            }
            if (v < min) {
                min = v;
                minIndex = i;
            }
        }
        FillSampleTimes(store.SetStart[k], store.SetInterval[k],
                        std::span<DateTime>(store.SampleTime.data() + offset, std::size_t(count)));
    }
    store.SetMaxIndex.push_back(maxIndex);
    store.SetMinIndex.push_back(minIndex);
    store.SetAverage.push_back(count != 0 ? sum / count : 0.0);
}

} // namespace

qint64 LastAddressIn(const QByteArray& bytes) {
    return ImageBytes(bytes).uint24At(image::LastAddressPos);
}

bool StoreReplacedBy(int parseResult) {
    return parseResult == ParseResult::Ok || parseResult == ParseResult::MarkerMissing ||
           parseResult == ParseResult::BeyondLastAddress ||
           parseResult == ParseResult::StartNotStored;
}

int ParseMemoryImage(const MemoryImage& image, Clock& clock, DataSetStore& store) {
    const ImageBytes bytes(image.bytes);
    const qint64 lastAddress = image.LastAddress;
    const qint64 setCount = bytes.uint16At(image::SetCountPos);
    if (setCount == 0) {
        return ParseResult::NoDataSets;
    }
    if (setCount > image::MaxDataSets) {
        return ParseResult::TooManyDataSets;
    }

    // From here on the image replaces the store's sets. The arrays keep their memory, so that
    // a new image of a similar size needs no new allocation.
    DataSetStore& sets = store;
    sets.clear();
    const auto n = static_cast<std::size_t>(setCount);
    sets.SetStart.reserve(n);
    sets.SetInterval.reserve(n);
    sets.SetCount.reserve(n);
    sets.SetFlags.reserve(n);
    sets.SetImageStart.reserve(n);
    sets.SetImageEnd.reserve(n);

    int result = ParseResult::Ok;
    EndMarkerSearch endMarker(bytes, lastAddress);
    qint64 p = image::FirstRecordPos;
    for (qint64 i = 0; i < setCount; ++i) {
        qint64 count = bytes.uint24At(p + image::CountOffset);
        // e: the position of the end marker's last byte.
        qint64 e = p + image::SamplesOffset + 1 + 2 * count;
        if (!(e <= lastAddress && bytes.endMarkerAt(e - 1))) {
            // The count does not lead to the marker: the first marker after the header ends
            // the record. Without one, the count stands.
            if (const qint64 q = endMarker.from(p + image::SamplesOffset); q >= 0) {
                e = q + 1;
                count = std::max<qint64>(0, (e - p - image::SamplesOffset - 1) / 2);
            }
        }
        // A record running past the image's end keeps the samples the image holds.
        bool cut = false;
        if (e > bytes.size() - 1) {
            const qint64 room = bytes.size() - p - image::SamplesOffset;
            count = std::min(count, room > 0 ? room / 2 : 0);
            e = p + image::SamplesOffset + 1 + 2 * count;
            cut = true;
        }
        sets.SetCount.push_back(static_cast<qint32>(count));
        sets.SetImageStart.push_back(static_cast<qint32>(p));
        sets.SetImageEnd.push_back(static_cast<qint32>(e));

        if (bytes.at(p) != image::StartMarker0 || bytes.at(p + 1) != image::StartMarker1 ||
            !bytes.endMarkerAt(e - 1)) {
            result = ParseResult::MarkerMissing;
        }
        if (e > lastAddress || cut) {
            result = ParseResult::BeyondLastAddress;
        }

        sets.SetStart.push_back(recordStart(bytes, p, clock.now()));

        qint32 interval = bytes.at(p + image::IntervalOffset);
        if (interval > image::MaxRecordInterval) {
            interval = image::FallbackInterval;
        }
        sets.SetInterval.push_back(interval);
        sets.SetFlags.push_back(bytes.at(p + image::ModeOffset));
        p = e + 1;
    }

    qint64 total = 0;
    for (qint32 count : sets.SetCount) {
        total += count;
    }
    sets.SampleValue.resize(static_cast<std::size_t>(total));
    sets.SampleTime.resize(static_cast<std::size_t>(total));
    sets.SetMaxIndex.reserve(n);
    sets.SetMinIndex.reserve(n);
    sets.SetAverage.reserve(n);
    qint64 offset = 0;
    for (int k = 0; k < sets.size(); ++k) {
        storeSamples(bytes, k, offset, sets);
        offset += sets.SetCount[k];
    }
    return result;
}

} // namespace kor57
