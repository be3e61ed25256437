// The cost per reading of the station's engines: the metrics update and the MQTT publish (a
// real mosquitto broker on 127.0.0.1), and an interval summary through the outbox.
#include "station/metrics_exporter.h"
#include "station/mqtt_publisher.h"
#include "station_engines/engine_servers.h"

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

void BM_MqttReading(benchmark::State& state) {
    Broker b;
    if (!b.problem.isEmpty()) {
        state.SkipWithError(b.problem.toStdString().c_str());
        return;
    }
    BenchOutbox outbox;
    auto publisher = MqttPublisher::start({"127.0.0.1", b.broker.port(), "bench", "SN"}, outbox);
    if (!publisher || !kor57::test::WaitUntil([&] { return (*publisher)->isConnected(); },
                                              std::chrono::seconds(10))) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        (*publisher)->reading(sampleReading(i++));
    }
}
BENCHMARK(BM_MqttReading);

void BM_MqttIntervalThroughOutbox(benchmark::State& state) {
    Broker b;
    if (!b.problem.isEmpty()) {
        state.SkipWithError(b.problem.toStdString().c_str());
        return;
    }
    BenchOutbox outbox;
    auto publisher = MqttPublisher::start({"127.0.0.1", b.broker.port(), "bench", "SN"}, outbox);
    if (!publisher || !kor57::test::WaitUntil([&] { return (*publisher)->isConnected(); },
                                              std::chrono::seconds(10))) {
        state.SkipWithError("no connection to the broker");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        (*publisher)->interval({double(i++), 60, 120, 61, 70, 50, 65, 60, 55, false});
    }
}
BENCHMARK(BM_MqttIntervalThroughOutbox);

} // namespace
