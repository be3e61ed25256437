#pragma once

// Real servers for the tests of the station's engines: a mosquitto broker and a Prometheus
// server, each started on 127.0.0.1 on a free port with its files in a temporary folder, every
// wait bounded, and stopped at the end.

#include <mosquitto.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kor57::test {

// Polls the condition until it holds or the time is up; true when it holds.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                      const std::function<void()>& meanwhile = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (meanwhile) {
            meanwhile();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A TCP port on 127.0.0.1 that nothing listens on at the moment.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// A socket that connects to 127.0.0.1:port, or -1; reads and writes time out after a second.
inline int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool PortAnswers(int port) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// The body of http://127.0.0.1:port/path, or an empty text when there is no answer.
inline QByteArray HttpGet(int port, const QByteArray& path) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        return {};
    }
    const QByteArray request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) !=
        ssize_t(request.size())) {
        ::close(fd);
        return {};
    }
    QByteArray response;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        response.append(buffer, qsizetype(n));
    }
    ::close(fd);
    const qsizetype bodyStart = response.indexOf("\r\n\r\n");
    return bodyStart < 0 ? QByteArray() : response.mid(bodyStart + 4);
}

// The server program, from PATH or the system's program folders; empty when it is missing.
inline QString FindServer(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    }
    return path;
}

inline QString MissingServerMessage(const QString& name) {
    return QStringLiteral("The server program \"%1\" is not installed; scripts/deps.sh installs "
                          "it (Debian package %1).")
        .arg(name);
}

// One server process, stopped (SIGTERM, then SIGKILL) when the object goes.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { stop(); }

    // Starts it and waits (bounded) until it answers on the port.
    bool start(const QString& program, const QStringList& arguments, int port) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        return WaitUntil([&] { return PortAnswers(port); }, std::chrono::seconds(20));
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        resume();
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void signal(int number) {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), number);
        }
    }
    // Stops the process and waits until the system shows it stopped.
    bool pause() {
        signal(SIGSTOP);
        const QString stat = QStringLiteral("/proc/%1/stat").arg(process_.processId());
        return WaitUntil(
            [&] {
                QFile file(stat);
                if (!file.open(QIODevice::ReadOnly)) {
                    return false;
                }
                const QByteArray text = file.readAll();
                const qsizetype end = text.lastIndexOf(')');
                return end > 0 && text.mid(end + 2, 1) == "T";
            },
            std::chrono::seconds(5));
    }
    void resume() { signal(SIGCONT); }
    // SIGKILL, which ends a stopped process too, without letting it run once more.
    void killHard() {
        process_.kill();
        process_.waitForFinished(5000);
    }

    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    QProcess process_;
};

// A mosquitto broker on 127.0.0.1 with its configuration and persistence in a temporary
// folder. Its persistence saves on every change, so that a subscriber's session survives even
// a kill.
class MosquittoBroker {
public:
    MosquittoBroker() : port_(FreePort()) {}

    QString start() {
        const QString program = FindServer("mosquitto");
        if (program.isEmpty()) {
            return MissingServerMessage("mosquitto");
        }
        const QString config = dir_.filePath("mosquitto.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return "cannot write " + config;
        }
        QByteArray text = "listener " + QByteArray::number(port_) +
                          " 127.0.0.1\n"
                          "allow_anonymous true\n"
                          "persistence true\n"
                          "persistence_location " +
                          QDir(dir_.path()).absolutePath().toUtf8() +
                          "/\n"
                          "autosave_on_changes true\n"
                          "autosave_interval 1\n"
                          "log_dest stderr\n";
        if (::geteuid() == 0) {
            text += "user root\n"; // else it drops to a user that cannot write the folder
        }
        file.write(text);
        file.close();
        if (!server_.start(program, {"-c", config}, port_)) {
            return "mosquitto did not start: " + server_.output();
        }
        return {};
    }

    int port() const { return port_; }
    ServerProcess& process() { return server_; }

private:
    QTemporaryDir dir_;
    int port_;
    ServerProcess server_;
};

// A Prometheus server on 127.0.0.1 that scrapes one target every second, its storage in a
// temporary folder.
class PrometheusServer {
public:
    PrometheusServer() : port_(FreePort()) {}

    QString start(int targetPort) {
        const QString program = FindServer("prometheus");
        if (program.isEmpty()) {
            return MissingServerMessage("prometheus");
        }
        const QString config = dir_.filePath("prometheus.yml");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return "cannot write " + config;
        }
        file.write("global:\n"
                   "  scrape_interval: 1s\n"
                   "  evaluation_interval: 1s\n"
                   "scrape_configs:\n"
                   "  - job_name: kor57-station\n"
                   "    static_configs:\n"
                   "      - targets: ['127.0.0.1:" +
                   QByteArray::number(targetPort) + "']\n");
        file.close();
        if (!server_.start(program,
                           {"--config.file=" + config,
                            "--storage.tsdb.path=" + dir_.filePath("data"),
                            "--web.listen-address=127.0.0.1:" + QString::number(port_)},
                           port_)) {
            return "prometheus did not start: " + server_.output();
        }
        return {};
    }

    int port() const { return port_; }

private:
    QTemporaryDir dir_;
    int port_;
    ServerProcess server_;
};

// A libmosquitto client that subscribes to a filter and keeps every message it gets. A
// persistent session (a client id and no clean start) keeps its subscription on the broker
// while it is away.
class MqttSubscriber {
public:
    struct Message {
        std::string topic;
        QByteArray payload;
        bool retained = false;
    };

    MqttSubscriber(int port, std::string filter, const char* clientId = nullptr)
        : filter_(std::move(filter)) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(clientId, clientId == nullptr, this);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0) {
                auto* me = static_cast<MqttSubscriber*>(self);
                mosquitto_subscribe(m, nullptr, me->filter_.c_str(), 1);
            }
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            auto* me = static_cast<MqttSubscriber*>(self);
            const std::lock_guard lock(me->mutex_);
            me->subscribed_ = true;
        });
        mosquitto_message_callback_set(
            mosq_, [](mosquitto*, void* self, const mosquitto_message* message) {
                auto* me = static_cast<MqttSubscriber*>(self);
                const std::lock_guard lock(me->mutex_);
                me->messages_.push_back(
                    {message->topic,
                     QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                     message->retain});
            });
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
        mosquitto_loop_start(mosq_);
    }

    ~MqttSubscriber() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }

    bool subscribed() {
        const std::lock_guard lock(mutex_);
        return subscribed_;
    }

    std::vector<Message> messages() {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

    // The payloads that arrived on the topic, in order.
    std::vector<QByteArray> payloadsOf(const std::string& topic) {
        std::vector<QByteArray> result;
        for (const Message& m : messages()) {
            if (m.topic == topic) {
                result.push_back(m.payload);
            }
        }
        return result;
    }

private:
    std::string filter_;
    mosquitto* mosq_ = nullptr;
    std::mutex mutex_;
    bool subscribed_ = false;
    std::vector<Message> messages_;
};

} // namespace kor57::test
