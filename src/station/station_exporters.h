#pragma once

#include "station/station_records.h"

#include <QString>
#include <memory>

namespace kor57::station {

// Serves the Prometheus text format at http://HOST:PORT/metrics. hostPort is "HOST:PORT".
Result<std::unique_ptr<StationSink>> StartMetricsExporter(const QString& hostPort);

struct MqttOptions {
    QString host;
    int port = 1883;
    QString prefix; // empty: "kor57/<meter serial>"
    QString meterSerial;
};

// Parses "HOST:PORT[/PREFIX]".
Result<MqttOptions> ParseMqttAddress(const QString& text);

// Publishes readings (QoS 0), interval summaries and events (QoS 1, through the outbox) and the
// station's status (retained, "offline" as the last will).
Result<std::unique_ptr<StationSink>> StartMqttPublisher(const MqttOptions& options, Outbox& outbox);

} // namespace kor57::station
