/*
 * Tests the station's MQTT side: ParseMqttAddress and MqttTopicPrefix on plain texts, the JSON
 * payload writers against QJsonDocument's own output, and MqttPublisher against a real mosquitto
 * broker. The MqttBroker fixture starts that broker for each test and gives the publisher a
 * MemoryOutbox. Its drive helper calls publisher.idle() on every poll from the test thread while
 * waiting for a condition. A test::MqttSubscriber on the broker's port records what arrives, and
 * startsArrived reduces interval payloads to their distinct start times. The broker tests pause,
 * kill and restart the broker to check that summaries in flight or queued in the outbox all
 * arrive, in order.
 */
#include "station/mqtt_publisher.h"
#include "station/station_exporters.h"
#include "station_engines/engine_servers.h"
#include "station_engines/memory_outbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <gtest/gtest.h>

using namespace kor57;
using namespace kor57::station;
using kor57::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

TEST(MqttAddress, ParsesHostPortAndPrefix) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* prefix;
    };
    // Spaces around the text are trimmed and a trailing slash after a prefix is dropped; a
    // bracketed IPv6 host comes back without its brackets.
    const Case cases[] = {
        {"broker.local:1883", "broker.local", 1883, ""},
        {"127.0.0.1:8883/site/north", "127.0.0.1", 8883, "site/north"},
        {"[::1]:1883/a", "::1", 1883, "a"},
        {" host:1/p/ ", "host", 1, "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<MqttOptions> options = ParseMqttAddress(c.text);
        ASSERT_TRUE(options) << options.error().message.toStdString();
        EXPECT_EQ(options->host, c.host);
        EXPECT_EQ(options->port, c.port);
        EXPECT_EQ(options->prefix, c.prefix);
    }
}

TEST(MqttAddress, RefusesWhatIsNotHostPortPrefix) {
    // These refuse a missing host or port, a non-numeric port, ports outside 1..65535, an empty
    // prefix after the slash, the wildcards + and # in the prefix, a space in the host, and an
    // unclosed bracket.
    for (const char* text :
         {"", "host", "host:", ":1883", "host:port", "host:0", "host:65536", "host:123456",
          "host:1883/", "host:1883/a/+/b", "host:1883/#", "a b:1883", "[::1:1883"}) {
        SCOPED_TRACE(text);
        const Result<MqttOptions> options = ParseMqttAddress(text);
        ASSERT_FALSE(options);
        EXPECT_FALSE(options.error().message.isEmpty());
    }
}

TEST(MqttTopics, DefaultPrefixIsTheMeterSerialAsOneLevel) {
    const struct {
        const char* prefix;
        const char* serial;
        const char* expected;
    } cases[] = {
        {"", "A123", "kor57/A123"},
        {"", "a/b+c#", "kor57/a_b_c_"},
        {"", "", "kor57/unknown"},
        {"site/1", "A123", "site/1"},
    };
    // With no prefix, the serial becomes one topic level: "/", "+" and "#" turn into "_", and an
    // empty serial gives "unknown"; a given prefix is used as it stands and the serial is ignored.
    for (const auto& c : cases) {
        MqttOptions options;
        options.prefix = c.prefix;
        options.meterSerial = c.serial;
        EXPECT_EQ(MqttTopicPrefix(options), c.expected) << c.serial;
    }
}

// A reading's payload is written directly; it must be what a JSON document of it would be,
// byte for byte, for whatever numbers and texts a reading holds.
TEST(MqttPayloads, AReadingIsWrittenAsItsJsonDocumentWouldBe) {
    // The levels span both zeros, tiny, huge and subnormal values, and negatives; the times
    // include fractions; the texts include a null QString, a quote, a backslash, a newline, a
    // non-ASCII letter and a control byte, so number formatting and escaping are both exercised.
    const double levels[] = {0.0,  -0.0, 30.0,  55.5,   63.4,   129.9,
                             1e-7, 1e21, 1e300, 5e-324, -12.25, 123456789.123};
    const double times[] = {0.0,       1700000000.0, 1700000000.25, 1700000000.123, 4102444800.999,
                            1e15 + 0.5};
    const std::array<QString, 3> texts[] = {{"A", "FAST", "30-80"},      {"C", "SLOW", "50-130"},
                                            {QString(), "", "30-80"},    {"A\"", "FAST", "30-80"},
                                            {"A", "F\\", "30-80"},       {"A", "FAST", "30\n80"},
                                            {"A", "FAST", "30\u00e980"}, {"A", "FAST", "x\x7f"}};
    for (const double level : levels) {
        for (const double time : times) {
            for (const auto& [weighting, response, range] : texts) {
                const StationReading reading{time, level, weighting, response, range};
                const QByteArray document = QJsonDocument(QJsonObject{{"time", time},
                                                                      {"level", level},
                                                                      {"weighting", weighting},
                                                                      {"response", response},
                                                                      {"range", range}})
                                                .toJson(QJsonDocument::Compact);
                // Comparing as std::string makes a failure print both byte sequences in full.
                EXPECT_EQ(ReadingJson(reading).toStdString(), document.toStdString());
            }
        }
    }
}

TEST(MqttPayloads, CarryEveryFieldUnderItsName) {
    const QJsonObject reading =
        QJsonDocument::fromJson(ReadingJson({1700000000.25, 63.4, "A", "FAST", "30-80"})).object();
    EXPECT_EQ(reading.value("time").toDouble(), 1700000000.25);
    EXPECT_EQ(reading.value("level").toDouble(), 63.4);
    EXPECT_EQ(reading.value("weighting").toString(), "A");
    EXPECT_EQ(reading.value("response").toString(), "FAST");
    EXPECT_EQ(reading.value("range").toString(), "30-80");
    // The size checks catch any extra key that the per-name checks would miss; the same holds for
    // 10 and 5 below.
    EXPECT_EQ(reading.size(), 5);

    const QJsonObject summary =
        QJsonDocument::fromJson(
            IntervalJson({60.0, 60.0, 120, 61.5, 70.1, 50.2, 65.3, 60.4, 55.6, true}))
            .object();
    const std::pair<const char*, double> numbers[] = {
        {"start", 60.0}, {"seconds", 60.0}, {"count", 120}, {"leq", 61.5}, {"lmax", 70.1},
        {"lmin", 50.2},  {"l10", 65.3},     {"l50", 60.4},  {"l90", 55.6}};
    for (const auto& [name, value] : numbers) {
        EXPECT_EQ(summary.value(name).toDouble(), value) << name;
    }
    EXPECT_TRUE(summary.value("partial").toBool());
    EXPECT_EQ(summary.size(), 10);

    const QJsonObject event =
        QJsonDocument::fromJson(EventJson({10.0, 12.5, 88.0, 85.0, 89.0})).object();
    EXPECT_EQ(event.value("start").toDouble(), 10.0);
    EXPECT_EQ(event.value("end").toDouble(), 12.5);
    EXPECT_EQ(event.value("lmax").toDouble(), 88.0);
    EXPECT_EQ(event.value("leq").toDouble(), 85.0);
    EXPECT_EQ(event.value("sel").toDouble(), 89.0);
    EXPECT_EQ(event.size(), 5);
}

// Only the start differs between the summaries built here, so the start alone tells them apart on
// arrival.
IntervalSummary summaryStarting(double start) {
    IntervalSummary s;
    s.start = start;
    s.seconds = 1;
    s.count = 2;
    s.leq = 60;
    return s;
}

// The starts of the summaries that arrived, each once, in the order they first arrived (the
// broker may deliver a message twice at QoS 1).
std::vector<double> startsArrived(test::MqttSubscriber& subscriber, const std::string& topic) {
    std::vector<double> starts;
    for (const QByteArray& payload : subscriber.payloadsOf(topic)) {
        const double start = QJsonDocument::fromJson(payload).object().value("start").toDouble();
        // A linear search keeps first-arrival order; for example, payload starts 0, 1, 1, 2 give
        // {0, 1, 2}.
        if (std::find(starts.begin(), starts.end(), start) == starts.end()) {
            starts.push_back(start);
        }
    }
    return starts;
}

// Half-open: range(0, 8) is 0 through 7.
std::vector<double> range(int from, int to) {
    std::vector<double> values;
    for (int i = from; i < to; ++i) {
        values.push_back(i);
    }
    return values;
}

// Each test gets a fresh broker on its own free port and an empty outbox; publishers are locals of
// the test body, so they are destroyed before outbox_.
class MqttBroker : public ::testing::Test {
protected:
    void SetUp() override {
        const QString problem = broker_.start();
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    std::unique_ptr<MqttPublisher> startPublisher() {
        MqttOptions options;
        options.host = "127.0.0.1";
        options.port = broker_.port();
        options.meterSerial = "SN42";
        Result<std::unique_ptr<MqttPublisher>> publisher = MqttPublisher::start(options, outbox_);
        // ASSERT cannot be used in a function that returns a value, so this records the failure
        // and returns nullptr for the caller's ASSERT_TRUE.
        EXPECT_TRUE(publisher) << publisher.error().message.toStdString();
        return publisher ? std::move(*publisher) : nullptr;
    }

    // Lets the publisher work until the condition holds, for a few seconds at most.
    bool drive(MqttPublisher& publisher, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = 10s) {
        return WaitUntil(condition, limit, [&] { publisher.idle(); });
    }

    test::MosquittoBroker broker_;
    test::MemoryOutbox outbox_;
};

TEST_F(MqttBroker, PublishesReadingsSummariesEventsAndStatus) {
    // The subscriber is in place before the publisher starts, so the "online" status is received
    // when it is sent.
    test::MqttSubscriber subscriber(broker_.port(), "kor57/SN42/#");
    ASSERT_TRUE(WaitUntil([&] { return subscriber.subscribed(); }, 10s));
    auto publisher = startPublisher();
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(drive(*publisher, [&] { return publisher->isConnected(); }));
    ASSERT_TRUE(WaitUntil([&] { return !subscriber.payloadsOf("kor57/SN42/status").empty(); }, 5s));
    EXPECT_EQ(subscriber.payloadsOf("kor57/SN42/status").back(), "online");

    publisher->reading({100.5, 63.4, "A", "FAST", "30-80"});
    publisher->interval(summaryStarting(60));
    publisher->event({101.0, 103.0, 90.0, 88.0, 91.0});
    publisher->interval(summaryStarting(120));
    // At least two intervals are awaited because QoS 1 may repeat one; an empty outbox means every
    // message was acknowledged.
    EXPECT_TRUE(drive(*publisher,
                      [&] {
                          return subscriber.payloadsOf("kor57/SN42/interval").size() >= 2 &&
                                 !subscriber.payloadsOf("kor57/SN42/reading").empty() &&
                                 !subscriber.payloadsOf("kor57/SN42/event").empty() &&
                                 outbox_.size() == 0;
                      }))
        << "outbox holds " << outbox_.size();
    EXPECT_EQ(subscriber.payloadsOf("kor57/SN42/reading").front(),
              ReadingJson({100.5, 63.4, "A", "FAST", "30-80"}));
    EXPECT_EQ(subscriber.payloadsOf("kor57/SN42/event").front(),
              EventJson({101.0, 103.0, 90.0, 88.0, 91.0}));
    EXPECT_EQ(startsArrived(subscriber, "kor57/SN42/interval"), (std::vector<double>{60, 120}));

    // Destroying the publisher must leave "offline" as the status.
    publisher.reset(); // the station stops
    EXPECT_TRUE(WaitUntil(
        [&] { return subscriber.payloadsOf("kor57/SN42/status").back() == "offline"; }, 5s));
    // Retained: a client that comes later learns the station's state at once.
    test::MqttSubscriber later(broker_.port(), "kor57/SN42/status");
    ASSERT_TRUE(WaitUntil([&] { return !later.messages().empty(); }, 5s));
    EXPECT_TRUE(later.messages().front().retained);
    EXPECT_EQ(later.messages().front().payload, "offline");
}

TEST_F(MqttBroker, SummariesInFlightAndWhileTheBrokerIsAwayAllArriveInOrder) {
    // A session of its own on the broker, so that what comes while it reconnects waits for it.
    test::MqttSubscriber subscriber(broker_.port(), "kor57/SN42/interval", "kor57-test-listener");
    ASSERT_TRUE(WaitUntil([&] { return subscriber.subscribed(); }, 10s));
    auto publisher = startPublisher();
    ASSERT_TRUE(publisher);
    ASSERT_TRUE(drive(*publisher, [&] { return publisher->isConnected(); }));
    const std::string topic = "kor57/SN42/interval";

    for (int i = 0; i < 3; ++i) {
        publisher->interval(summaryStarting(i));
    }
    ASSERT_TRUE(drive(*publisher, [&] {
        return startsArrived(subscriber, topic).size() == 3 && outbox_.size() == 0;
    }));

    // The broker hangs: two summaries go out and are never acknowledged; then it dies.
    ASSERT_TRUE(broker_.process().pause());
    publisher->interval(summaryStarting(3));
    publisher->interval(summaryStarting(4));
    EXPECT_EQ(publisher->inFlight(), 2);
    // killHard sends SIGKILL without SIGCONT, unlike stop, so the paused broker never gets to
    // acknowledge.
    broker_.process().killHard();
    ASSERT_TRUE(drive(*publisher, [&] { return !publisher->isConnected(); }));

    // While it is away the summaries wait in the outbox.
    for (int i = 5; i < 8; ++i) {
        publisher->interval(summaryStarting(i));
        publisher->idle();
    }
    // There are 5: the two unacknowledged ones stay in the outbox, because only acknowledge
    // removes a message, plus the three added while the broker was away.
    EXPECT_EQ(outbox_.size(), 5);

    // The restart reuses the same port and folder, so the publisher reconnects and the saved
    // session returns.
    const QString problem = broker_.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(drive(
        *publisher,
        [&] { return startsArrived(subscriber, topic).size() == 8 && outbox_.size() == 0; }, 20s))
        << "outbox holds " << outbox_.size();
    // The two resent summaries must come before the three that waited, giving 0 through 7 in
    // order.
    EXPECT_EQ(startsArrived(subscriber, topic), range(0, 8));
}

TEST_F(MqttBroker, AStationStartedBeforeItsBrokerSendsWhenTheBrokerComes) {
    // This stops the broker that SetUp started; its port and folder are kept for the later start.
    broker_.process().stop();
    auto publisher = startPublisher();
    ASSERT_TRUE(publisher);
    publisher->interval(summaryStarting(0));
    publisher->interval(summaryStarting(1));
    // With no broker the publisher starts anyway, and both summaries wait in the outbox.
    EXPECT_FALSE(publisher->isConnected());
    EXPECT_EQ(outbox_.size(), 2);

    const QString problem = broker_.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    test::MqttSubscriber subscriber(broker_.port(), "kor57/SN42/interval", "kor57-test-late");
    // The subscription is awaited before the publisher is driven, so the queued summaries are sent
    // to a listener that is already there.
    ASSERT_TRUE(WaitUntil([&] { return subscriber.subscribed(); }, 10s));
    EXPECT_TRUE(drive(
        *publisher, [&] { return startsArrived(subscriber, "kor57/SN42/interval").size() == 2; },
        20s));
    EXPECT_EQ(startsArrived(subscriber, "kor57/SN42/interval"), range(0, 2));
}

} // namespace
