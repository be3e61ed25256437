#pragma once

#include "station/station_exporters.h"
#include "station/station_records.h"

#include <QByteArray>
#include <memory>

namespace kor57::station {

// The JSON payloads the station publishes. Times are Unix seconds (UTC, fractional), levels dB.
//   reading:  {"time", "level", "weighting", "response", "range"}
//   interval: {"start", "seconds", "count", "leq", "lmax", "lmin", "l10", "l50", "l90",
//              "partial"}
//   event:    {"start", "end", "lmax", "leq", "sel"}
QByteArray ReadingJson(const StationReading& reading);
QByteArray IntervalJson(const IntervalSummary& summary);
QByteArray EventJson(const NoiseEvent& event);

// The topic prefix the station publishes under: the one given, else "kor57/<meter serial>".
QString MqttTopicPrefix(const MqttOptions& options);

// Publishes to an MQTT broker with libmosquitto's own network thread:
//   PREFIX/reading   every reading, QoS 0, only while the broker is connected
//   PREFIX/interval  every interval summary, QoS 1, through the outbox
//   PREFIX/event     every noise event, QoS 1, through the outbox
//   PREFIX/status    "online" on every connection, "offline" when the station stops and as the
//                    broker's last will; both retained
// Summaries and events go into the outbox first and leave it only when the broker has
// acknowledged them, so that nothing is lost while the broker is away; they are sent in the
// order they were added. The outbox is used on the station's thread only (in interval, event
// and idle); acknowledgements arriving on the network thread wait in a queue of their own.
class MqttPublisher : public StationSink {
public:
    static Result<std::unique_ptr<MqttPublisher>> start(const MqttOptions& options, Outbox& outbox);
    // Publishes "offline", waits a moment for the broker to take it, and disconnects.
    ~MqttPublisher() override;

    void reading(const StationReading& reading) override;
    void interval(const IntervalSummary& summary) override;
    void event(const NoiseEvent& event) override;
    void connection(bool connected) override;
    void failedPoll() override;
    void idle() override;

    bool isConnected() const;
    // Messages handed to the broker and not yet acknowledged.
    int inFlight() const;
    // The last failure of the outbox or of a publish, empty when there was none since the last
    // success.
    QString lastProblem() const;

private:
    struct State;
    explicit MqttPublisher(std::unique_ptr<State> state);
    void queue(const QString& topic, const QByteArray& payload);
    void pump();
    std::unique_ptr<State> state_;
};

} // namespace kor57::station
