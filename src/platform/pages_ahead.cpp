#include "platform/pages_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kor57 {

namespace {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
constexpr bool kCanPrepare = true;
#else
constexpr bool kCanPrepare = false;
#endif

// Pages made ready per call: small enough that stopping waits for little.
constexpr std::size_t kStepBytes = std::size_t(2) << 20;

// Makes the pages present and writable; false when the system cannot.
bool makeReady(const char* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    // A range with a hole or of another kind of memory is refused, which does no harm; only a
    // system without the request stops the work.
    return madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0 ||
           errno != EINVAL;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}

} // namespace

PagesAhead::PagesAhead() {
    if (kCanPrepare) {
        thread_ = std::thread([this] { run(); });
    }
}

PagesAhead::~PagesAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PagesAhead::prepare(const void* begin, std::size_t bytes) {
    if (!thread_.joinable() || bytes == 0) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (unable_) {
            return;
        }
        ranges_.push_back({static_cast<const char*>(begin), bytes});
    }
    wake_.notify_one();
}

void PagesAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !ranges_.empty(); });
        if (stop_) {
            return;
        }
        Range& range = ranges_.front();
        const std::size_t step = std::min(range.bytes, kStepBytes);
        const char* const at = range.begin;
        range.begin += step;
        range.bytes -= step;
        if (range.bytes == 0) {
            ranges_.pop_front();
        }
        lock.unlock();
        const bool ready = makeReady(at, step);
        lock.lock();
        if (!ready) {
            unable_ = true; // the writer takes its faults
            ranges_.clear();
        }
    }
}

} // namespace kor57
