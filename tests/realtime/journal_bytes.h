#pragma once

#include "realtime/recording_journal.h"

#include <QByteArray>
#include <vector>

namespace kor57::test {

// The bytes of a whole journal: the header, then the samples as slots 0, 1, 2, ...
inline QByteArray JournalBytes(const RecordingJournalHeader& header,
                               const std::vector<JournalSample>& samples) {
    QByteArray bytes = EncodeJournalHeader(header);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes += EncodeJournalRecord(quint32(i), samples[i]);
    }
    return bytes;
}

} // namespace kor57::test
