#include "station/mqtt_publisher.h"

#include <mosquitto.h>
#include <netdb.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace kor57::station {

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Messages handed to libmosquitto and not yet acknowledged, at most: its own default window.
constexpr int kWindow = 20;
constexpr int kKeepAliveSeconds = 30;
const QByteArray kOnline = "online";
const QByteArray kOffline = "offline";

QString mosquittoProblem(int rc) {
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

namespace {

// Appends text as a JSON string when it needs no escape; false when it does.
bool appendPlainString(QByteArray& json, const QString& text) {
    json += '"';
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == '"' || c == '\\') {
            return false;
        }
        json += char(c.unicode());
    }
    json += '"';
    return true;
}

// A finite number as a JSON document writes it: a whole number that a 64-bit integer holds
// in its digits, any other at its shortest.
void appendNumber(QByteArray& json, double value) {
    constexpr double TwoTo63 = 9223372036854775808.0;
    if (value == std::trunc(value) && value >= -TwoTo63 && value < TwoTo63) {
        json += QByteArray::number(static_cast<qint64>(value));
    } else {
        json += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    }
}

} // namespace

// A reading goes out with every poll: written directly, as QJsonDocument writes it (the keys
// in order, numbers at their shortest), without building a document. A level or text it would
// write otherwise (not finite, a character to escape) takes the document's way.
QByteArray ReadingJson(const StationReading& reading) {
    if (std::isfinite(reading.time) && std::isfinite(reading.level)) {
        QByteArray json;
        json.reserve(96);
        json += "{\"level\":";
        appendNumber(json, reading.level);
        json += ",\"range\":";
        bool plain = appendPlainString(json, reading.range);
        json += ",\"response\":";
        plain = plain && appendPlainString(json, reading.response);
        json += ",\"time\":";
        appendNumber(json, reading.time);
        json += ",\"weighting\":";
        plain = plain && appendPlainString(json, reading.weighting);
        json += '}';
        if (plain) {
            return json;
        }
    }
    return compact({{"time", reading.time},
                    {"level", reading.level},
                    {"weighting", reading.weighting},
                    {"response", reading.response},
                    {"range", reading.range}});
}

QByteArray IntervalJson(const IntervalSummary& summary) {
    return compact({{"start", summary.start},
                    {"seconds", summary.seconds},
                    {"count", summary.count},
                    {"leq", summary.leq},
                    {"lmax", summary.lmax},
                    {"lmin", summary.lmin},
                    {"l10", summary.l10},
                    {"l50", summary.l50},
                    {"l90", summary.l90},
                    {"partial", summary.partial}});
}

QByteArray EventJson(const NoiseEvent& event) {
    return compact({{"start", event.start},
                    {"end", event.end},
                    {"lmax", event.lmax},
                    {"leq", event.leq},
                    {"sel", event.sel}});
}

QString MqttTopicPrefix(const MqttOptions& options) {
    if (!options.prefix.isEmpty()) {
        return options.prefix;
    }
    // A serial is one level of the topic: no separator and no wildcard in it.
    QString serial = options.meterSerial.trimmed();
    for (QChar& c : serial) {
        if (c == '/' || c == '+' || c == '#' || c.isSpace() || c.isNull()) {
            c = '_';
        }
    }
    return QStringLiteral("kor57/") + (serial.isEmpty() ? QStringLiteral("unknown") : serial);
}

struct MqttPublisher::State {
    explicit State(Outbox& box) : outbox(box) {}

    Outbox& outbox;
    mosquitto* mosq = nullptr;
    std::string readingTopic;
    std::string statusTopic;
    QString intervalTopic;
    QString eventTopic;
    std::atomic<bool> connected{false};
    std::atomic<int> connections{0};

    // Filled on the network thread, emptied on the station's.
    std::mutex ackMutex;
    std::condition_variable ackArrived;
    std::vector<int> ackedMids;

    // The station's thread only.
    struct Handed {
        qint64 id = 0;
        int connection = 0; // the connection it was handed over on
    };
    std::map<int, Handed> inFlight; // message id of the broker link -> outbox message
    std::set<qint64> inFlightIds;
    // When this thread first saw the present connection.
    int connectionSeen = 0;
    std::chrono::steady_clock::time_point connectionSeenAt;
    bool outboxMayHoldMore = true; // messages of an earlier run may wait there
    QString lastProblem;

    static void onConnect(mosquitto* mosq, void* self, int rc) {
        auto* state = static_cast<State*>(self);
        if (rc != 0) {
            return;
        }
        ++state->connections;
        state->connected = true;
        mosquitto_publish(mosq, nullptr, state->statusTopic.c_str(), int(kOnline.size()),
                          kOnline.constData(), 1, true);
    }

    static void onDisconnect(mosquitto*, void* self, int) {
        static_cast<State*>(self)->connected = false;
    }

    static void onPublish(mosquitto*, void* self, int mid) {
        auto* state = static_cast<State*>(self);
        {
            const std::lock_guard lock(state->ackMutex);
            state->ackedMids.push_back(mid);
        }
        state->ackArrived.notify_all();
    }

    std::vector<int> takeAcks() {
        const std::lock_guard lock(ackMutex);
        return std::exchange(ackedMids, {});
    }

    // Removes what the broker acknowledged from the outbox; returns the acknowledged ids of
    // the link that were not outbox messages (status, readings).
    std::vector<int> settleAcks() {
        std::vector<int> others;
        for (const int mid : takeAcks()) {
            const auto it = inFlight.find(mid);
            if (it == inFlight.end()) {
                others.push_back(mid);
                continue;
            }
            const Result<void> done = outbox.acknowledge(it->second.id);
            if (!done) {
                // It goes out again after a restart: once more rather than never.
                lastProblem = done.error().message;
            }
            inFlightIds.erase(it->second.id);
            inFlight.erase(it);
            outboxMayHoldMore = true;
        }
        return others;
    }
};

Result<std::unique_ptr<MqttPublisher>> MqttPublisher::start(const MqttOptions& options,
                                                            Outbox& outbox) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });

    if (options.host.isEmpty()) {
        return Fail(QStringLiteral("The MQTT broker address has no host."));
    }
    if (options.port < 1 || options.port > 65535) {
        return Fail(
            QStringLiteral("The MQTT port %1 is not between 1 and 65535.").arg(options.port));
    }
    const QString prefix = MqttTopicPrefix(options);
    auto state = std::make_unique<State>(outbox);
    state->readingTopic = (prefix + "/reading").toStdString();
    state->statusTopic = (prefix + "/status").toStdString();
    state->intervalTopic = prefix + "/interval";
    state->eventTopic = prefix + "/event";
    if (mosquitto_sub_topic_check(state->statusTopic.c_str()) != MOSQ_ERR_SUCCESS ||
        prefix.contains('+') || prefix.contains('#')) {
        return Fail(
            QStringLiteral("The MQTT topic prefix \"%1\" is not a valid topic.").arg(prefix));
    }

    // A clean session under a name of the broker's choosing: what must arrive is in the
    // outbox, not in the broker's memory of this client.
    state->mosq = mosquitto_new(nullptr, true, state.get());
    if (state->mosq == nullptr) {
        return Fail(QStringLiteral("Cannot make an MQTT client: out of memory."));
    }
    auto publisher = std::unique_ptr<MqttPublisher>(new MqttPublisher(std::move(state)));
    State& s = *publisher->state_;
    mosquitto_connect_callback_set(s.mosq, &State::onConnect);
    mosquitto_disconnect_callback_set(s.mosq, &State::onDisconnect);
    mosquitto_publish_callback_set(s.mosq, &State::onPublish);
    mosquitto_reconnect_delay_set(s.mosq, 1, 8, true);
    int rc = mosquitto_will_set(s.mosq, s.statusTopic.c_str(), int(kOffline.size()),
                                kOffline.constData(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        return Fail(QStringLiteral("Cannot set the MQTT last will: %1").arg(mosquittoProblem(rc)));
    }
    const std::string host = options.host.toStdString();
    // The network thread gives up for good on a name it cannot look up, so a wrong name is
    // told now; a broker that does not answer yet is tried again and again.
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.c_str(), nullptr, nullptr, &found);
    if (lookup != 0) {
        return Fail(QStringLiteral("Cannot find the MQTT broker %1: %2")
                        .arg(options.host, QString::fromLocal8Bit(gai_strerror(lookup))));
    }
    freeaddrinfo(found);
    // The thread first: a first connection that fails is then retried by it, where with the
    // connection first the thread would never try again.
    rc = mosquitto_loop_start(s.mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        return Fail(
            QStringLiteral("Cannot start the MQTT network thread: %1").arg(mosquittoProblem(rc)));
    }
    rc = mosquitto_connect_async(s.mosq, host.c_str(), options.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        return Fail(QStringLiteral("Cannot connect to the MQTT broker %1:%2: %3")
                        .arg(options.host)
                        .arg(options.port)
                        .arg(mosquittoProblem(rc)));
    }
    return publisher;
}

MqttPublisher::MqttPublisher(std::unique_ptr<State> state) : state_(std::move(state)) {}

MqttPublisher::~MqttPublisher() {
    State& s = *state_;
    if (s.mosq == nullptr) {
        return;
    }
    int offlineMid = -1;
    if (s.connected) {
        pump();
        if (mosquitto_publish(s.mosq, &offlineMid, s.statusTopic.c_str(), int(kOffline.size()),
                              kOffline.constData(), 1, true) != MOSQ_ERR_SUCCESS) {
            offlineMid = -1;
        }
    }
    // A moment for the broker to acknowledge what is on its way, so that it is neither lost
    // nor sent twice.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool offlineTaken = offlineMid < 0;
    while (s.connected && (!offlineTaken || !s.inFlight.empty())) {
        for (const int mid : s.settleAcks()) {
            offlineTaken = offlineTaken || mid == offlineMid;
        }
        if (offlineTaken && s.inFlight.empty()) {
            break;
        }
        std::unique_lock lock(s.ackMutex);
        if (!s.ackArrived.wait_until(lock, deadline, [&] { return !s.ackedMids.empty(); })) {
            break;
        }
    }
    mosquitto_disconnect(s.mosq);
    mosquitto_loop_stop(s.mosq, false);
    mosquitto_destroy(s.mosq);
}

void MqttPublisher::reading(const StationReading& reading) {
    State& s = *state_;
    if (s.connected) {
        const QByteArray payload = ReadingJson(reading);
        mosquitto_publish(s.mosq, nullptr, s.readingTopic.c_str(), int(payload.size()),
                          payload.constData(), 0, false);
    }
    pump();
}

void MqttPublisher::interval(const IntervalSummary& summary) {
    queue(state_->intervalTopic, IntervalJson(summary));
}

void MqttPublisher::event(const NoiseEvent& event) {
    queue(state_->eventTopic, EventJson(event));
}

void MqttPublisher::connection(bool) {
    pump();
}

void MqttPublisher::failedPoll() {
    pump();
}

void MqttPublisher::idle() {
    pump();
}

bool MqttPublisher::isConnected() const {
    return state_->connected;
}

int MqttPublisher::inFlight() const {
    return int(state_->inFlight.size());
}

QString MqttPublisher::lastProblem() const {
    return state_->lastProblem;
}

void MqttPublisher::queue(const QString& topic, const QByteArray& payload) {
    State& s = *state_;
    const Result<qint64> added = s.outbox.add(topic, payload);
    if (!added) {
        s.lastProblem = added.error().message;
    }
    s.outboxMayHoldMore = true;
    pump();
}

void MqttPublisher::pump() {
    State& s = *state_;
    s.settleAcks();
    if (!s.connected || !s.outboxMayHoldMore || int(s.inFlight.size()) >= kWindow) {
        return;
    }
    // After a reconnection the client sends again, itself, what was handed over before; what
    // comes after waits for those, so that the order holds. Should they never be acknowledged,
    // they are sent again from the outbox after a while: twice rather than never.
    const int connection = s.connections;
    const auto now = std::chrono::steady_clock::now();
    if (connection != s.connectionSeen) {
        s.connectionSeen = connection;
        s.connectionSeenAt = now;
    }
    const bool earlierPending = std::any_of(s.inFlight.begin(), s.inFlight.end(), [&](auto& e) {
        return e.second.connection != connection;
    });
    if (earlierPending) {
        if (now - s.connectionSeenAt < std::chrono::seconds(60)) {
            return;
        }
        s.inFlight.clear();
        s.inFlightIds.clear();
    }
    const int wanted = kWindow + int(s.inFlight.size());
    Result<std::vector<OutboxMessage>> pending = s.outbox.pending(wanted);
    if (!pending) {
        s.lastProblem = pending.error().message;
        return;
    }
    for (const OutboxMessage& message : *pending) {
        if (int(s.inFlight.size()) >= kWindow) {
            return;
        }
        if (s.inFlightIds.count(message.id) != 0) {
            continue;
        }
        int mid = 0;
        const std::string topic = message.topic.toStdString();
        const int rc = mosquitto_publish(s.mosq, &mid, topic.c_str(), int(message.payload.size()),
                                         message.payload.constData(), 1, false);
        // With the link just lost the message still waits in the client, which sends it again
        // when the broker is back.
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN && rc != MOSQ_ERR_CONN_LOST) {
            s.lastProblem =
                QStringLiteral("Cannot publish to %1: %2").arg(message.topic, mosquittoProblem(rc));
            return; // the next one waits, so that the order holds
        }
        s.inFlight[mid] = {message.id, connection};
        s.inFlightIds.insert(message.id);
    }
    s.lastProblem.clear();
    if (int(pending->size()) < wanted) {
        s.outboxMayHoldMore = false;
    }
}

} // namespace kor57::station
