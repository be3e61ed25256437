// Stands in for the metrics endpoint and the message broker's publisher until they are built.
#include "station/station_exporters.h"

namespace kor57::station {

Result<std::unique_ptr<StationSink>> StartMetricsExporter(const QString&) {
    return Fail(QStringLiteral("the metrics endpoint is not built yet"));
}

Result<MqttOptions> ParseMqttAddress(const QString&) {
    return Fail(QStringLiteral("the MQTT publisher is not built yet"));
}

Result<std::unique_ptr<StationSink>> StartMqttPublisher(const MqttOptions&, Outbox&) {
    return Fail(QStringLiteral("the MQTT publisher is not built yet"));
}

} // namespace kor57::station
