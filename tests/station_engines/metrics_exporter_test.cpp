/*
 * Tests the exporter that StartMetricsExporter returns. Each test feeds the StationSink connection
 * changes, readings, failed polls, intervals and events, then scrapes /metrics over plain HTTP
 * with test::HttpGet and reads single series out of the text with sample. The first test checks
 * values, metric types and that stale series drop out. The second checks that a busy port or a
 * malformed address is refused with a message. The last starts a real Prometheus that scrapes the
 * exporter every second and reads the level back through its query API.
 */
#include "station/metrics_exporter.h"
#include "station/station_exporters.h"
#include "station_engines/engine_servers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kor57;
using namespace kor57::station;
using kor57::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

QString address(int port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// The value of the series named exactly so (with its labels) in a scrape, or NaN.
double sample(const QByteArray& scrape, const QString& series) {
    for (const QByteArray& line : scrape.split('\n')) {
        // The name must be followed directly by a space, so a labelled series only matches when
        // its labels are written exactly as they appear in the scrape; for example
        // "kor57_readings_total 2" gives mid(21), which is "2", which is 2.0.
        if (line.startsWith(series.toUtf8() + ' ')) {
            return line.mid(series.size() + 1).trimmed().toDouble();
        }
    }
    // NaN compares unequal to everything, so an absent series fails any EXPECT_EQ, even one
    // against 0.
    return std::nan("");
}

TEST(MetricsExporter, ServesTheStationsState) {
    const int port = test::FreePort();
    Result<std::unique_ptr<StationSink>> sink = StartMetricsExporter(address(port));
    ASSERT_TRUE(sink) << sink.error().message.toStdString();
    StationSink& exporter = **sink;

    // Before any call, the counters and the connected gauge must already be present with 0.
    QByteArray scrape = test::HttpGet(port, "/metrics");
    EXPECT_EQ(sample(scrape, "kor57_meter_connected"), 0);
    EXPECT_EQ(sample(scrape, "kor57_readings_total"), 0);
    // No level before the first reading and interval: absent, not zero.
    EXPECT_FALSE(scrape.contains("kor57_sound_level_decibels{"));
    // The leading newline makes only a sample line match, not the "# TYPE" or "# HELP" lines that
    // also carry the name followed by a space.
    EXPECT_FALSE(scrape.contains("\nkor57_interval_leq_decibels "));

    exporter.connection(true);
    exporter.reading({1.0, 61.0, "A", "FAST", "30-80"});
    exporter.reading({1.5, 63.4, "A", "FAST", "30-80"});
    exporter.failedPoll();
    // Fields run start 0, 60 seconds, count 2, leq 62.4 and so on, so the leq gauge must read
    // 62.4.
    exporter.interval({0, 60, 2, 62.4, 63.4, 61.0, 63.4, 62.0, 61.0, false});
    exporter.event({1.0, 2.0, 63.4, 62.0, 62.0});
    scrape = test::HttpGet(port, "/metrics");
    // The level is the last reading (63.4), not the first or the highest; the failed poll is
    // counted apart from the two readings.
    const std::pair<const char*, double> expected[] = {
        {R"(kor57_sound_level_decibels{response="FAST",weighting="A"})", 63.4},
        {"kor57_interval_leq_decibels", 62.4},
        {"kor57_meter_connected", 1},
        {"kor57_readings_total", 2},
        {"kor57_failed_polls_total", 1},
        {"kor57_events_total", 1},
    };
    for (const auto& [series, value] : expected) {
        EXPECT_EQ(sample(scrape, series), value) << series << "\n" << scrape.toStdString();
    }
    EXPECT_TRUE(scrape.contains("# TYPE kor57_readings_total counter"));
    EXPECT_TRUE(scrape.contains("# TYPE kor57_sound_level_decibels gauge"));

    // The meter switched to C SLOW: the A FAST series goes rather than keeping a stale level.
    exporter.reading({2.0, 70.0, "C", "SLOW", "50-100"});
    exporter.connection(false);
    // An interval without readings has no level.
    exporter.interval({60, 60, 0, 0, 0, 0, 0, 0, 0, true});
    scrape = test::HttpGet(port, "/metrics");
    EXPECT_EQ(sample(scrape, R"(kor57_sound_level_decibels{response="SLOW",weighting="C"})"), 70);
    EXPECT_FALSE(scrape.contains(R"(weighting="A")")) << scrape.toStdString();
    EXPECT_FALSE(scrape.contains("\nkor57_interval_leq_decibels "));
    EXPECT_EQ(sample(scrape, "kor57_meter_connected"), 0);
}

TEST(MetricsExporter, ABusyPortOrABadAddressIsAClearFailure) {
    const int busyPort = test::FreePort();
    Result<std::unique_ptr<StationSink>> first = StartMetricsExporter(address(busyPort));
    ASSERT_TRUE(first) << first.error().message.toStdString();
    // A second exporter on the same address must fail, and its message must name that address.
    const Result<std::unique_ptr<StationSink>> second = StartMetricsExporter(address(busyPort));
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().message.contains(address(busyPort)))
        << second.error().message.toStdString();

    // These are, in order: empty, no port, empty port, port 0, port above 65535, a named port, and
    // an extra colon.
    for (const char* text : {"", "127.0.0.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000",
                             "127.0.0.1:http", "a:b:1"}) {
        const Result<std::unique_ptr<StationSink>> sink = StartMetricsExporter(text);
        ASSERT_FALSE(sink) << text;
        EXPECT_FALSE(sink.error().message.isEmpty());
    }
}

TEST(MetricsExporter, APrometheusServerScrapesTheLastLevel) {
    const int exporterPort = test::FreePort();
    Result<std::unique_ptr<StationSink>> sink = StartMetricsExporter(address(exporterPort));
    ASSERT_TRUE(sink) << sink.error().message.toStdString();
    (*sink)->connection(true);
    (*sink)->reading({1.0, 58.0, "A", "FAST", "30-80"});
    (*sink)->reading({1.5, 64.2, "A", "FAST", "30-80"});

    test::PrometheusServer prometheus;
    const QString problem = prometheus.start(exporterPort);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    QJsonArray result;
    // Prometheus returns an empty result until it has stored a scrape, so this polls its instant
    // query for up to 30 seconds.
    const bool scraped = WaitUntil(
        [&] {
            const QByteArray body =
                test::HttpGet(prometheus.port(), "/api/v1/query?query=kor57_sound_level_decibels");
            result = QJsonDocument::fromJson(body)
                         .object()
                         .value("data")
                         .toObject()
                         .value("result")
                         .toArray();
            return !result.isEmpty();
        },
        30s);
    ASSERT_TRUE(scraped) << "Prometheus never returned the level";
    ASSERT_EQ(result.size(), 1);
    const QJsonObject series = result.first().toObject();
    EXPECT_EQ(series.value("metric").toObject().value("weighting").toString(), "A");
    EXPECT_EQ(series.value("metric").toObject().value("response").toString(), "FAST");
    // An instant-vector value is [timestamp, "text"]; element 1 is the sample as a string, and it
    // must be the later reading, 64.2.
    EXPECT_EQ(series.value("value").toArray().at(1).toString().toDouble(), 64.2);
}

} // namespace
