#include "platform/overlapped_writer.h"

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kor57 {
namespace {

// Records of many sizes, some longer than a chunk: the bytes a maker of lines hands over.
std::vector<std::string> records() {
    std::vector<std::string> list;
    for (int i = 0; i < 2000; ++i) {
        const std::size_t size = i % 97 == 0 ? 300 : std::size_t(1 + (i * 7) % 41);
        list.emplace_back(size, char('a' + i % 26));
        list.back() += std::to_string(i);
    }
    return list;
}

TEST(OverlappedWriter, WritesEveryByteInOrderWhateverTheChunkAndHandOver) {
    std::string expected;
    for (const std::string& r : records()) {
        expected += r;
    }
    struct Case {
        std::size_t chunkBytes;
        int chunks;
        bool throughRoom; // room() and filled(), else append()
    } const cases[] = {{64, 2, true},
                       {64, 3, false},
                       {100, 3, true},
                       {1000, 5, false},
                       {1 << 20, 3, true}}; // the last: all in one chunk, no thread
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunkBytes << " bytes x " << c.chunks);
        std::string written;
        int writes = 0;
        std::size_t largest = 0;
        OverlappedWriter writer(
            [&](const char* data, std::size_t size) {
                written.append(data, size);
                ++writes;
                largest = std::max(largest, size);
                return true;
            },
            c.chunkBytes, c.chunks);
        for (const std::string& r : records()) {
            if (c.throughRoom) {
                char* at = writer.room(r.size());
                writer.filled(std::copy(r.begin(), r.end(), at));
            } else {
                writer.append(r.data(), r.size());
            }
        }
        EXPECT_TRUE(writer.finish());
        EXPECT_FALSE(writer.failed());
        EXPECT_EQ(written, expected);
        // In chunks: never more than a chunk, or one record longer than a chunk.
        EXPECT_LE(largest, std::max<std::size_t>(c.chunkBytes, 300 + 4));
        EXPECT_GT(writes, c.chunkBytes < expected.size() ? 1 : 0);
    }
}

// The first chunk fails only after the maker has handed over the next ones: they are not
// written, the failure is reported, and what is handed over afterwards is dropped at once.
TEST(OverlappedWriter, AFailedChunkStopsTheWritingOfTheChunksAfterIt) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<std::string> written;
    OverlappedWriter writer(
        [&](const char* data, std::size_t size) {
            if (written.empty()) {
                opened.wait();
                written.emplace_back(data, size);
                return false;
            }
            written.emplace_back(data, size);
            return true;
        },
        8, 4);
    // Three full chunks handed over (each hand-over comes with the next record) while the
    // first is held: four chunks, so the maker never waits for one.
    for (const char* record : {"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd"}) {
        writer.append(record, 8);
    }
    EXPECT_FALSE(writer.failed());
    gate.set_value();
    // The maker learns of the failure at a hand-over or by asking; it never waits forever.
    for (int i = 0; i < 100000 && !writer.failed(); ++i) {
        writer.append("eeeeeeee", 8);
    }
    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.finish());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front(), "aaaaaaaa");
}

// A writer given up without finish() writes what was handed over, in order, not the chunk being
// filled, and its thread has ended when it is gone (the write function's captures may go).
TEST(OverlappedWriter, GivenUpItEndsItsThreadAfterWhatWasHandedOver) {
    std::string written;
    {
        OverlappedWriter writer(
            [&](const char* data, std::size_t size) {
                written.append(data, size);
                return true;
            },
            4, 2);
        writer.append("1234", 4);
        writer.append("5678", 4); // hands 1234 over
        writer.append("9", 1);    // hands 5678 over; 9 is being filled
    }
    EXPECT_EQ(written, "12345678");

    // Nothing at all is written when everything is still in the first chunk.
    bool called = false;
    {
        OverlappedWriter writer([&](const char*, std::size_t) { return called = true; }, 64, 2);
        writer.append("abc", 3);
    }
    EXPECT_FALSE(called);
}

} // namespace
} // namespace kor57
