#pragma once

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kor57::test {

// A FIFO (named pipe) at a path, for readers and writers that must refuse one at once. While
// the object lives, a helper opens and closes the FIFO's other end now and then: code that
// wrongly opens the FIFO, and would wait for ever for a writer or a reader, gets an empty
// stream instead, so that its test fails on the result rather than hanging.
class Fifo {
public:
    explicit Fifo(const QString& path) : name_(QFile::encodeName(path)) {
        made_ = ::mkfifo(name_.constData(), 0600) == 0;
        if (made_) {
            helper_ = std::thread([this] { release(); });
        }
    }
    ~Fifo() {
        stop_ = true;
        if (helper_.joinable()) {
            helper_.join();
        }
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool made() const { return made_; }

private:
    void release() {
        while (!stop_) {
            for (const int flags : {O_WRONLY, O_RDONLY}) {
                const int fd = ::open(name_.constData(), flags | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray name_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

} // namespace kor57::test
