#pragma once

#include "station/station_records.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kor57::test {

// An outbox in memory. It fails the test when it is used from any thread but the one that made
// it: the station's database is not shared with the broker link's network thread.
class MemoryOutbox : public station::Outbox {
public:
    Result<qint64> add(const QString& topic, const QByteArray& payload) override {
        checkThread();
        messages_.push_back({++lastId_, topic, payload});
        return lastId_;
    }

    Result<std::vector<station::OutboxMessage>> pending(int limit) override {
        checkThread();
        std::vector<station::OutboxMessage> result;
        for (const station::OutboxMessage& m : messages_) {
            if (int(result.size()) >= limit) {
                break;
            }
            result.push_back(m);
        }
        return result;
    }

    Result<void> acknowledge(qint64 id) override {
        checkThread();
        std::erase_if(messages_, [id](const station::OutboxMessage& m) { return m.id == id; });
        return {};
    }

    int size() const { return int(messages_.size()); }

private:
    void checkThread() const {
        EXPECT_EQ(std::this_thread::get_id(), owner_) << "the outbox was used from another thread";
    }

    std::thread::id owner_ = std::this_thread::get_id();
    std::vector<station::OutboxMessage> messages_;
    qint64 lastId_ = 0;
};

} // namespace kor57::test
