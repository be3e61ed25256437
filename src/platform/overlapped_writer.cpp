/*
 * Splits output between a maker and one writer thread that share the chunk pool. The maker fills
 * one chunk through room() and filled() or append(). handOver() queues a filled chunk on waiting_
 * and waits until free_ has a chunk to fill next. The writer thread starts on the first hand-over
 * of a non-empty chunk. It writes chunks in queue order and returns each one to free_, whether
 * written or dropped. stopThread() lets the thread drain waiting_ before it ends.
 */
#include "platform/overlapped_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kor57 {

OverlappedWriter::OverlappedWriter(Write write, std::size_t chunkBytes, int chunks)
    : write_(std::move(write)),
      chunks_(std::size_t(std::max(chunks, 2)), Chunk(std::max<std::size_t>(chunkBytes, 1))) {
    filling_ = &chunks_.front();
    for (std::size_t i = 1; i < chunks_.size(); ++i) {
        free_.push_back(&chunks_[i]);
    }
}

OverlappedWriter::~OverlappedWriter() {
    stopThread();
}

void OverlappedWriter::append(const char* data, std::size_t size) {
    char* at = room(size);
    if (size > 0) {
        std::memcpy(at, data, size);
    }
    filled(at + size);
}

void OverlappedWriter::makeRoom(std::size_t bytes) {
    handOver();
    // A request larger than a chunk grows the new chunk, which keeps that size afterwards. For
    // example, with 256 KiB chunks and used_ 0, room(300 KiB) hands nothing over and resizes the
    // chunk to 300 KiB.
    if (bytes > filling_->size()) {
        filling_->resize(bytes);
    }
}

void OverlappedWriter::handOver() {
    if (used_ == 0) {
        return;
    }
    if (failed()) {
        used_ = 0; // the output is lost anyway: nothing to wait for
        return;
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { writeChunks(); });
    }
    std::unique_lock lock(mutex_);
    waiting_.push_back({filling_, used_});
    changed_.notify_all();
    // The writer gives every chunk back, written or (after a failure) dropped.
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
    used_ = 0;
}

void OverlappedWriter::writeChunks() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return; // stopping, and everything handed over is written
        }
        const Filled next = waiting_.front();
        waiting_.pop_front();
        // The write runs without the lock, so the maker can hand over and take free chunks while
        // it runs.
        lock.unlock();
        if (!failed() && !write_(next.chunk->data(), next.size)) {
            failed_.store(true, std::memory_order_release);
        }
        lock.lock();
        free_.push_back(next.chunk);
        changed_.notify_all();
    }
}

void OverlappedWriter::stopThread() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Reset so that a thread started by a later handOver() waits for chunks instead of returning
    // at once.
    stopping_ = false;
}

bool OverlappedWriter::finish() {
    if (!thread_.joinable()) {
        // Everything fit in one chunk: no thread is worth starting for it.
        if (used_ > 0 && !failed() && !write_(filling_->data(), used_)) {
            failed_.store(true, std::memory_order_release);
        }
        used_ = 0;
        return !failed();
    }
    handOver();
    stopThread();
    return !failed();
}

} // namespace kor57
