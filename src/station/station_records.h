#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace kor57::station {

// What a noise monitoring station records. Times are Unix seconds (UTC, fractional); levels are
// in dB as the meter gives them.

struct StationReading {
    double time = 0.0;
    double level = 0.0;
    QString weighting; // "A" or "C"
    QString response;  // "FAST" or "SLOW"
    QString range;     // as the panel shows it: "30-80"
};

// One interval of the station's summary, aligned to whole multiples of its length in local time.
struct IntervalSummary {
    double start = 0.0;
    double seconds = 0.0;
    int count = 0;
    double leq = 0.0;
    double lmax = 0.0;
    double lmin = 0.0;
    double l10 = 0.0;
    double l50 = 0.0;
    double l90 = 0.0;
    bool partial = false; // the station started or stopped inside it, or the meter was lost
};

// A stretch without readings, and why ("meter lost", "station stopped").
struct StationGap {
    double start = 0.0;
    double end = 0.0;
    QString reason;
};

// A stretch where the level stayed at or above the threshold long enough.
struct NoiseEvent {
    double start = 0.0;
    double end = 0.0;
    double lmax = 0.0;
    double leq = 0.0;
    double sel = 0.0; // Leq + 10 log10(duration in seconds)
};

// Receives what the station records, in the order it happens. The database, the metrics
// endpoint and the message broker are sinks.
class StationSink {
public:
    virtual ~StationSink() = default;
    virtual void reading(const StationReading& reading) = 0;
    virtual void interval(const IntervalSummary& summary) = 0;
    virtual void event(const NoiseEvent& event) = 0;
    virtual void connection(bool connected) = 0;
    // A failed poll of the meter (no reply, a damaged reply).
    virtual void failedPoll() = 0;
    // Called on every turn of the station's loop, so that a sink can do its own work (send what
    // waits, answer a connection) without a thread of the station's.
    virtual void idle() {}
};

// Messages that must reach a broker, kept in the station's database until the broker has
// acknowledged them, and sent in the order they were added.
struct OutboxMessage {
    qint64 id = 0;
    QString topic;
    QByteArray payload;
};

class Outbox {
public:
    virtual ~Outbox() = default;
    virtual Result<qint64> add(const QString& topic, const QByteArray& payload) = 0;
    // The oldest messages not yet acknowledged, at most limit of them, oldest first.
    virtual Result<std::vector<OutboxMessage>> pending(int limit) = 0;
    virtual Result<void> acknowledge(qint64 id) = 0;
};

} // namespace kor57::station
