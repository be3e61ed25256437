/*
 * Exposes the station's readings, intervals, events, meter connection and failed polls as
 * Prometheus metrics over HTTP. start checks the address, builds State with its registry and
 * metric families, starts the HTTP server and registers the registry with it. The StationSink
 * methods then update the gauges and counters in State, which the server reads on its own threads
 * at each scrape. The level and interval series are added only when there is a value and removed
 * when theirs would be stale, so they stay absent rather than zero.
 */
#include "station/metrics_exporter.h"

#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <QRegularExpression>
#include <exception>

namespace kor57::station {

namespace {

// "HOST:PORT", "[V6]:PORT" or ":PORT" as the HTTP server's listening address ("PORT" alone
// listens on every address).
Result<std::string> listeningAddress(const QString& hostPort) {
    // The host is either a bracketed IPv6 literal or text without colons, brackets or spaces
    // (possibly empty), followed by 1 to 5 port digits; "localhost:9100" matches, while a bare
    // "::1:9100" does not, because an unbracketed host cannot hold a colon.
    static const QRegularExpression pattern(R"(^(\[[0-9A-Fa-f:.]+\]|[^:\[\]\s]*):(\d{1,5})$)");
    const QRegularExpressionMatch match = pattern.match(hostPort.trimmed());
    if (!match.hasMatch()) {
        return Fail(QStringLiteral("The metrics address \"%1\" is not HOST:PORT.").arg(hostPort));
    }
    const QString host = match.captured(1);
    const int port = match.captured(2).toInt();
    // The pattern admits "0" and "99999", so the range is checked here: "host:70000" fails.
    if (port < 1 || port > 65535) {
        return Fail(QStringLiteral("The metrics port %1 is not between 1 and 65535.")
                        .arg(match.captured(2)));
    }
    if (host.isEmpty()) {
        // The port is rewritten through toInt, so ":09100" becomes "9100".
        return QString::number(port).toStdString();
    }
    if (host.startsWith('[')) {
        // The HTTP server takes IPv6 addresses with a leading '+'.
        return ("+" + host + ":" + QString::number(port)).toStdString();
    }
    return (host + ":" + QString::number(port)).toStdString();
}

} // namespace

struct MetricsExporter::State {
    std::shared_ptr<prometheus::Registry> registry = std::make_shared<prometheus::Registry>();
    // The registry is declared first so that it exists before these initialisers register their
    // families in it; the references point into that registry, which lives as long as State.
    prometheus::Family<prometheus::Gauge>& level =
        prometheus::BuildGauge()
            .Name("kor57_sound_level_decibels")
            .Help("The last sound level the meter gave, in dB")
            .Register(*registry);
    prometheus::Family<prometheus::Gauge>& intervalLeq =
        prometheus::BuildGauge()
            .Name("kor57_interval_leq_decibels")
            .Help("The equivalent continuous level of the last completed interval, in dB")
            .Register(*registry);
    // Add({}) creates the single unlabelled series at once, so these three show 0 from the start,
    // unlike the level gauges.
    prometheus::Gauge& connected = prometheus::BuildGauge()
                                       .Name("kor57_meter_connected")
                                       .Help("1 while the meter answers, 0 while it is lost")
                                       .Register(*registry)
                                       .Add({});
    prometheus::Counter& readings = prometheus::BuildCounter()
                                        .Name("kor57_readings_total")
                                        .Help("Readings taken from the meter")
                                        .Register(*registry)
                                        .Add({});
    prometheus::Counter& failedPolls = prometheus::BuildCounter()
                                           .Name("kor57_failed_polls_total")
                                           .Help("Polls of the meter without a usable reply")
                                           .Register(*registry)
                                           .Add({});
    prometheus::Counter& events = prometheus::BuildCounter()
                                      .Name("kor57_events_total")
                                      .Help("Noise events above the threshold")
                                      .Register(*registry)
                                      .Add({});
    // The series of the present weighting and response, and the one of the last interval.
    prometheus::Gauge* levelSeries = nullptr;
    // The labels of levelSeries, compared on each reading to notice a switch of weighting or
    // response.
    QString levelWeighting;
    QString levelResponse;
    prometheus::Gauge* intervalSeries = nullptr;
    // Declared last: destroyed first, so that no request reads the registry while it goes.
    std::unique_ptr<prometheus::Exposer> exposer;
};

Result<std::unique_ptr<MetricsExporter>> MetricsExporter::start(const QString& hostPort) {
    const Result<std::string> address = listeningAddress(hostPort);
    if (!address) {
        return Fail(address.error());
    }
    auto state = std::make_unique<State>();
    try {
        // The second argument is the number of serving threads. A bind failure throws and becomes
        // a failure here, and the half-built state is discarded.
        state->exposer = std::make_unique<prometheus::Exposer>(*address, 1);
    } catch (const std::exception& e) {
        return Fail(QStringLiteral("Cannot serve the metrics at %1 (is the port in use?): %2")
                        .arg(hostPort, QString::fromLocal8Bit(e.what())));
    }
    // Until this registration the server has nothing to show.
    state->exposer->RegisterCollectable(state->registry);
    return std::unique_ptr<MetricsExporter>(new MetricsExporter(std::move(state)));
}

MetricsExporter::MetricsExporter(std::unique_ptr<State> state) : state_(std::move(state)) {}

MetricsExporter::~MetricsExporter() = default;

int MetricsExporter::port() const {
    // 0 when the server reports no listening port.
    const std::vector<int> ports = state_->exposer->GetListeningPorts();
    return ports.empty() ? 0 : ports.front();
}

void MetricsExporter::reading(const StationReading& reading) {
    State& s = *state_;
    // A null levelSeries means this is the first reading, and its series is created here.
    if (s.levelSeries == nullptr || reading.weighting != s.levelWeighting ||
        reading.response != s.levelResponse) {
        // The meter was switched: the old series would otherwise keep its last level for ever.
        if (s.levelSeries != nullptr) {
            // The old series is removed before the new one is added, so at most one labelled level
            // series exists at a time.
            s.level.Remove(s.levelSeries);
        }
        s.levelSeries = &s.level.Add({{"weighting", reading.weighting.toStdString()},
                                      {"response", reading.response.toStdString()}});
        s.levelWeighting = reading.weighting;
        s.levelResponse = reading.response;
    }
    s.levelSeries->Set(reading.level);
    s.readings.Increment();
}

void MetricsExporter::interval(const IntervalSummary& summary) {
    State& s = *state_;
    if (summary.count <= 0) {
        // An interval without readings has no level: show none rather than the one before.
        if (s.intervalSeries != nullptr) {
            s.intervalLeq.Remove(s.intervalSeries);
            s.intervalSeries = nullptr;
        }
        return;
    }
    if (s.intervalSeries == nullptr) {
        // Created on the first non-empty interval and then reused, with each summary overwriting
        // its value.
        s.intervalSeries = &s.intervalLeq.Add({});
    }
    s.intervalSeries->Set(summary.leq);
}

void MetricsExporter::event(const NoiseEvent&) {
    // The event's contents are not exported; only the count grows.
    state_->events.Increment();
}

void MetricsExporter::connection(bool connected) {
    state_->connected.Set(connected ? 1.0 : 0.0);
}

void MetricsExporter::failedPoll() {
    state_->failedPolls.Increment();
}

} // namespace kor57::station
