#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kor57 {

// Output made in chunks and written on a thread of its own, so that making the next chunk and
// writing the ones before it happen at the same time: a long text file takes about as long as
// the slower of the two instead of both one after the other. The memory is fixed, a few chunks:
// the maker waits for a free chunk when the writing falls behind.
//
// The write function runs on the writer's thread, one chunk at a time, in the order the chunks
// were filled. Once it returns false nothing more is written: failed() turns true, what is
// handed over afterwards is dropped at once (so the maker, checking failed() as it goes, stops
// soon), and finish() returns false. An output that fits in one chunk is written by finish() on
// the caller's thread, without a thread at all.
class OverlappedWriter {
public:
    using Write = std::function<bool(const char* data, std::size_t size)>;

    static constexpr std::size_t DefaultChunkBytes = 256 * 1024;
    static constexpr int DefaultChunks = 3;

    explicit OverlappedWriter(Write write, std::size_t chunkBytes = DefaultChunkBytes,
                              int chunks = DefaultChunks);
    // Writes what was handed over (not the chunk being filled) and ends the thread; the caller
    // that did not finish() gives its output up anyway, so no more than that is done.
    ~OverlappedWriter();
    OverlappedWriter(const OverlappedWriter&) = delete;
    OverlappedWriter& operator=(const OverlappedWriter&) = delete;

    // Room for `bytes` more bytes at the end of the chunk being filled (a full chunk is handed
    // over first when they would not fit); fill it and pass the end of what was filled to
    // filled().
    char* room(std::size_t bytes) {
        if (used_ + bytes > filling_->size()) {
            makeRoom(bytes);
        }
        return filling_->data() + used_;
    }
    void filled(const char* end) { used_ = std::size_t(end - filling_->data()); }
    // Adds bytes to the chunk being filled.
    void append(const char* data, std::size_t size);

    // True once a write failed. Safe to ask from the maker's thread at any time.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Hands the last chunk over and waits until every chunk is written. True when all were.
    bool finish();

private:
    using Chunk = std::vector<char>;
    struct Filled {
        Chunk* chunk;
        std::size_t size;
    };

    void makeRoom(std::size_t bytes);
    void handOver();
    void writeChunks();
    void stopThread();

    Write write_;
    std::vector<Chunk> chunks_;
    Chunk* filling_;
    std::size_t used_ = 0;
    std::atomic<bool> failed_{false};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Filled> waiting_; // handed over, not yet written, in order
    std::vector<Chunk*> free_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kor57
