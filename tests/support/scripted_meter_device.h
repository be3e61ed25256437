#pragma once

// A MeterDevice for tests: it records every call with its arguments and bytes, and answers
// from a script.
//
//   ScriptedMeterDevice device;
//   device.queueReply(block);              // the next successful read delivers these 32 bytes
//   device.scriptResults("read", {0, 1});  // 1st read succeeds, 2nd fails, later ones succeed
//   ... run an exchange ...
//   EXPECT_EQ(device.callNames(), (std::vector<std::string>{"close", "open", ...}));
//   EXPECT_EQ(device.calls[3].bytes, ...);
//
// Entry names: "close", "flushInput", "getSerialNumber", "open", "read", "setTimeouts",
// "writeCommand", "writeData".
//
// Every entry returns 0 unless scripted otherwise. A read that returns 0 copies the next queued
// reply into the buffer (a shorter reply fills the start, the rest of the buffer is untouched);
// with no reply queued it returns 1 (nothing arrived in time). A failing read leaves the buffer
// untouched and keeps the queued reply for the next read. getSerialNumber copies serialNumber as
// NUL-terminated text, cut to the buffer.

#include "link/meter_device.h"

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kor57::test {

struct DeviceCall {
    std::string name;
    std::vector<quint8> bytes; // written bytes, or the bytes a read delivered
    int first = 0;             // open: vendor id; setTimeouts: read ms; getSerialNumber: index
    int second = 0;            // open: product id; setTimeouts: write ms; read/getSerial: length
};

class ScriptedMeterDevice final : public MeterDevice {
public:
    std::vector<DeviceCall> calls;
    std::deque<std::vector<quint8>> replies;
    std::string serialNumber = "SN0001";
    // Called at every read, before it answers: lets a test look at the program mid-exchange.
    std::function<void()> onRead;

    // Results of the coming calls of one entry, in order; once used up, the entry returns 0.
    void scriptResults(const std::string& entry, std::vector<int> results) {
        auto& queue = results_[entry];
        queue.insert(queue.end(), results.begin(), results.end());
    }
    void queueReply(std::vector<quint8> block) { replies.push_back(std::move(block)); }

    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const auto& call : calls) {
            names.push_back(call.name);
        }
        return names;
    }
    // The bytes of every writeCommand, in order.
    std::vector<std::vector<quint8>> commandsWritten() const {
        std::vector<std::vector<quint8>> written;
        for (const auto& call : calls) {
            if (call.name == "writeCommand") {
                written.push_back(call.bytes);
            }
        }
        return written;
    }
    void clearCalls() { calls.clear(); }

    int close() override { return record({"close", {}, 0, 0}); }
    int flushInput() override { return record({"flushInput", {}, 0, 0}); }
    int getSerialNumber(int index, std::span<char> buffer) override {
        const int result = record({"getSerialNumber", {}, index, static_cast<int>(buffer.size())});
        if (!buffer.empty()) {
            const std::size_t count = std::min(serialNumber.size(), buffer.size() - 1);
            std::copy_n(serialNumber.begin(), count, buffer.begin());
            buffer[count] = '\0';
        }
        return result;
    }
    int open(quint16 vendorId, quint16 productId) override {
        return record({"open", {}, vendorId, productId});
    }
    int read(std::span<quint8> buffer) override {
        if (onRead) {
            onRead();
        }
        int result = nextResult("read");
        std::vector<quint8> delivered;
        if (result == 0 && replies.empty()) {
            result = 1;
        } else if (result == 0) {
            delivered = std::move(replies.front());
            replies.pop_front();
            const std::size_t count = std::min(delivered.size(), buffer.size());
            std::copy_n(delivered.begin(), count, buffer.begin());
        }
        calls.push_back({"read", delivered, 0, static_cast<int>(buffer.size())});
        return result;
    }
    int setTimeouts(int readMs, int writeMs) override {
        return record({"setTimeouts", {}, readMs, writeMs});
    }
    int writeCommand(std::span<const quint8> command) override {
        return record({"writeCommand", {command.begin(), command.end()}, 0, 0});
    }
    int writeData(std::span<const quint8> block) override {
        return record({"writeData", {block.begin(), block.end()}, 0, 0});
    }

private:
    int nextResult(const std::string& entry) {
        auto& queue = results_[entry];
        if (queue.empty()) {
            return 0;
        }
        const int result = queue.front();
        queue.pop_front();
        return result;
    }
    int record(DeviceCall call) {
        const int result = nextResult(call.name);
        calls.push_back(std::move(call));
        return result;
    }

    std::map<std::string, std::deque<int>> results_;
};

} // namespace kor57::test
