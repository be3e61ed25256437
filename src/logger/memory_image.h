#pragma once

#include "logger/data_set_store.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QtGlobal>

namespace kor57 {

// A copy of the meter's logger memory, as a download receives it or a collection file holds it,
// with the last address in use that the parse works to. The download takes the last address
// from the meter's first reply; a file gives it in its own header (LastAddressIn).
struct MemoryImage {
    QByteArray bytes;
    qint64 LastAddress = 0;

    void clear() {
        bytes.clear();
        LastAddress = 0;
    }
};

// Bytes 11..13 of an image: the last address in use, big-endian. Bytes the image does not hold
// count as 0.
qint64 LastAddressIn(const QByteArray& bytes);

// What the parse of a memory image found.
namespace ParseResult {
constexpr int Ok = 0;                 // every record was well formed
constexpr int NoDataSets = 31;        // the header counts no data set: store unchanged
constexpr int TooManyDataSets = 32;   // the header counts more than 4000: store unchanged
constexpr int MarkerMissing = 33;     // some record lacked its start or end marker
constexpr int BeyondLastAddress = 34; // some record ran past the last address or the image
constexpr int StartNotStored = 35;    // a start date-time could not be kept
} // namespace ParseResult

// True for the results after which the store holds the image's data sets: 0, 33, 34 and 35.
bool StoreReplacedBy(int parseResult);

// Turns a memory image into the data sets of the store and returns a ParseResult.
//
// The header's set count is checked first: 0 gives NoDataSets and more than 4000 gives
// TooManyDataSets, and the store is left exactly as it was. Otherwise every record is read and
// the store is replaced by the image's sets, damaged records included, so that a partly damaged
// memory still yields its good sets:
// - a record whose count does not lead to its end marker takes the count implied by the first
//   end marker found after its header (MarkerMissing when the markers are not where they
//   belong);
// - a record that ends past the last address gives BeyondLastAddress;
// - nothing is read outside the image: a record that runs past the image's end (a header that
//   counts more sets than the image holds, a last address beyond the image, a record with
//   neither count nor marker) is cut at the image's end, with BeyondLastAddress; sets whose
//   record would start beyond the end are empty.
// A start date or time field that is not BCD takes that field of the clock's current date-time;
// fields that make no valid date-time give the current date-time for the whole start. Interval
// bytes above 60 s read as 2 s; levels outside 20..140 dB are stored as 0.0.
int ParseMemoryImage(const MemoryImage& image, Clock& clock, DataSetStore& store);

} // namespace kor57
