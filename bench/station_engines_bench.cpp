// The cost per reading of the station's engines: the metrics update and the MQTT publish (a
// real mosquitto broker on 127.0.0.1), and an interval summary through the outbox; and the
// station's whole cost per reading with them (database, summary, events, metrics, MQTT).
#include "station/interval_aggregator.h"
#include "station/metrics_exporter.h"
#include "station/mqtt_publisher.h"
#include "station/station_database.h"
#include "station_engines/engine_servers.h"
#include "station_feed.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kor57;
using namespace kor57::station;

namespace {

// An outbox in memory, as the station's database keeps one.
class BenchOutbox : public Outbox {
public:
    Result<qint64> add(const QString& topic, const QByteArray& payload) override {
        messages_.push_back({++lastId_, topic, payload});
        return lastId_;
    }
    Result<std::vector<OutboxMessage>> pending(int limit) override {
        return std::vector<OutboxMessage>(
            messages_.begin(), messages_.begin() + std::min<qsizetype>(limit, messages_.size()));
    }
    Result<void> acknowledge(qint64 id) override {
        std::erase_if(messages_, [id](const OutboxMessage& m) { return m.id == id; });
        return {};
    }

private:
    std::vector<OutboxMessage> messages_;
    qint64 lastId_ = 0;
};

StationReading sampleReading(int i) {
    return {1700000000.0 + i * 0.5, 55.0 + (i % 200) * 0.1, "A", "FAST", "30-80"};
}

void BM_MetricsReading(benchmark::State& state) {
    auto exporter =
        MetricsExporter::start(QStringLiteral("127.0.0.1:%1").arg(kor57::test::FreePort()));
    if (!exporter) {
        state.SkipWithError(exporter.error().message.toStdString().c_str());
        return;
    }
    int i = 0;
    for (auto _ : state) {
        (*exporter)->reading(sampleReading(i++));
    }
}
BENCHMARK(BM_MetricsReading);

struct Broker {
    kor57::test::MosquittoBroker broker;
    QString problem = broker.start();
};

// A publisher connected to the broker, or the benchmark skipped with the reason.
std::unique_ptr<MqttPublisher> connectedPublisher(benchmark::State& state, const Broker& b,
                                                  Outbox& outbox) {
    if (!b.problem.isEmpty()) {
        state.SkipWithError(b.problem.toStdString().c_str());
        return nullptr;
    }
    auto publisher = MqttPublisher::start({"127.0.0.1", b.broker.port(), "bench", "SN"}, outbox);
    if (!publisher || !kor57::test::WaitUntil([&] { return (*publisher)->isConnected(); },
                                              std::chrono::seconds(10))) {
        state.SkipWithError("no connection to the broker");
        return nullptr;
    }
    return std::move(*publisher);
}

void BM_MqttReading(benchmark::State& state) {
    Broker b;
    BenchOutbox outbox;
    const auto publisher = connectedPublisher(state, b, outbox);
    if (!publisher) {
        return;
    }
    int i = 0;
    for (auto _ : state) {
        publisher->reading(sampleReading(i++));
    }
}
BENCHMARK(BM_MqttReading);

void BM_MqttIntervalThroughOutbox(benchmark::State& state) {
    Broker b;
    BenchOutbox outbox;
    const auto publisher = connectedPublisher(state, b, outbox);
    if (!publisher) {
        return;
    }
    int i = 0;
    for (auto _ : state) {
        publisher->interval({double(i++), 60, 120, 61, 70, 50, 65, 60, 55, false});
    }
}
BENCHMARK(BM_MqttIntervalThroughOutbox);

// Everything the station does with a reading, at 2 readings a second: the database (gathered,
// handed to its writer once a second; its outbox the publisher's), the interval summary, the
// event detector, the metrics and the MQTT publish to a real broker. On the station's thread;
// with paced, the writer commits each hand-over (synced, on disk) before the next second, as
// at the real pace, and the CPU time is the whole process's (the writer's thread and the MQTT
// client's network thread included).
void stationWithEngines(benchmark::State& state, bool paced) {
    Broker b;
    QTemporaryDir folder(QStringLiteral("/var/tmp/kor57-bench-XXXXXX"));
    ManualClock clock;
    auto database = StationDatabase::open(folder.filePath("station.sqlite"), clock);
    auto metrics =
        MetricsExporter::start(QStringLiteral("127.0.0.1:%1").arg(kor57::test::FreePort()));
    if (!database || !metrics) {
        state.SkipWithError("no database or no metrics");
        return;
    }
    auto publisher = connectedPublisher(state, b, **database);
    if (!publisher) {
        return;
    }
    bench::FeedReadings(state, clock, **database,
                        {database->get(), metrics->get(), publisher.get()}, paced);
    publisher.reset();
}
void StationCostPerReadingWithEngines(benchmark::State& state) {
    stationWithEngines(state, false);
}
BENCHMARK(StationCostPerReadingWithEngines);
void StationCostPerReadingWithEnginesAllThreads(benchmark::State& state) {
    stationWithEngines(state, true);
}
BENCHMARK(StationCostPerReadingWithEnginesAllThreads)->MeasureProcessCPUTime();

} // namespace
