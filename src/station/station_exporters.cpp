/*
 * Starts the metrics exporter and the MQTT publisher and hands each back as an owned StationSink,
 * so the caller can hold either through the common sink interface. It also parses broker address
 * text into MqttOptions. Each start function passes the concrete start's failure on unchanged. On
 * success it moves the concrete unique_ptr into a StationSink one. ParseMqttAddress checks the
 * shape first, then the port range, then the optional prefix, and stops at the first problem.
 */
#include "station/station_exporters.h"

#include "station/metrics_exporter.h"
#include "station/mqtt_publisher.h"

#include <QRegularExpression>

namespace kor57::station {

Result<std::unique_ptr<StationSink>> StartMetricsExporter(const QString& hostPort) {
    Result<std::unique_ptr<MetricsExporter>> exporter = MetricsExporter::start(hostPort);
    if (!exporter) {
        return Fail(exporter.error());
    }
    // The concrete unique_ptr is moved out of the result and converted to the base-class pointer,
    // so ownership passes to the caller.
    return std::unique_ptr<StationSink>(std::move(*exporter));
}

Result<MqttOptions> ParseMqttAddress(const QString& text) {
    // HOST:PORT[/PREFIX], the host as a name, an IPv4 address or an IPv6 address in brackets.
    static const QRegularExpression pattern(
        R"(^(\[[0-9A-Fa-f:.]+\]|[^:/\[\]\s]+):(\d{1,5})(?:/(.*))?$)");
    // The regex needs the port because group 2 is not optional. For example, "[::1]:1883/site/"
    // matches with group 1 "[::1]", group 2 "1883" and group 3 "site/".
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return Fail(
            QStringLiteral("The MQTT broker address \"%1\" is not HOST:PORT[/PREFIX].").arg(text));
    }
    MqttOptions options;
    options.host = match.captured(1);
    if (options.host.startsWith('[')) {
        // This drops the enclosing brackets of an IPv6 host, so "[::1]" becomes "::1".
        options.host = options.host.mid(1, options.host.size() - 2);
    }
    options.port = match.captured(2).toInt();
    // The regex admits up to five digits, so "0" and "99999" both match and are refused here.
    if (options.port < 1 || options.port > 65535) {
        return Fail(
            QStringLiteral("The MQTT port %1 is not between 1 and 65535.").arg(match.captured(2)));
    }
    // "host:1883/" captures an empty group 3, and it is refused below. "host:1883" captures no
    // group 3, which leaves the prefix empty.
    if (match.hasCaptured(3)) {
        QString prefix = match.captured(3);
        // This strips trailing slashes, so "site//" becomes "site".
        while (prefix.endsWith('/')) {
            prefix.chop(1);
        }
        if (prefix.isEmpty()) {
            return Fail(QStringLiteral("The MQTT topic prefix after the port is empty."));
        }
        if (prefix.contains('+') || prefix.contains('#') || prefix.contains(QChar(0))) {
            return Fail(QStringLiteral("The MQTT topic prefix \"%1\" holds a wildcard (+ or #).")
                            .arg(prefix));
        }
        options.prefix = prefix;
    }
    return options;
}

Result<std::unique_ptr<StationSink>> StartMqttPublisher(const MqttOptions& options,
                                                        Outbox& outbox) {
    Result<std::unique_ptr<MqttPublisher>> publisher = MqttPublisher::start(options, outbox);
    if (!publisher) {
        return Fail(publisher.error());
    }
    return std::unique_ptr<StationSink>(std::move(*publisher));
}

} // namespace kor57::station
