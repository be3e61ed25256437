#pragma once

#include "station/station_records.h"

#include <QString>
#include <memory>

namespace kor57::station {

// Serves the station's state in the Prometheus text format at http://HOST:PORT/metrics, from
// the HTTP server's own threads:
//   kor57_sound_level_decibels{weighting,response}  the last reading (one series: the meter's
//                                                   present weighting and response)
//   kor57_interval_leq_decibels                      Leq of the last completed interval
//   kor57_meter_connected                            1 while the meter answers, else 0
//   kor57_readings_total, kor57_failed_polls_total, kor57_events_total
// The levels appear with the first reading and the first interval; until then they are absent,
// not zero.
class MetricsExporter : public StationSink {
public:
    // hostPort is "HOST:PORT" ("[::1]:PORT" for an IPv6 address, ":PORT" for every address).
    static Result<std::unique_ptr<MetricsExporter>> start(const QString& hostPort);
    ~MetricsExporter() override;

    // The port the server listens on.
    int port() const;

    void reading(const StationReading& reading) override;
    void interval(const IntervalSummary& summary) override;
    void event(const NoiseEvent& event) override;
    void connection(bool connected) override;
    void failedPoll() override;

private:
    struct State;
    explicit MetricsExporter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace kor57::station
