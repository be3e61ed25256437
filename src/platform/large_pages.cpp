#include "platform/large_pages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kor57 {

namespace {

#ifdef __linux__
// Gives the advice for the whole pages of `page` bytes inside the block. Advice only: a system
// that declines it leaves the memory as it was.
void adviseWholePages(const void* begin, std::size_t bytes, std::uintptr_t page, int advice) {
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t from = (start + page - 1) & ~(page - 1);
    const std::uintptr_t to = (start + bytes) & ~(page - 1);
    if (to > from) {
        madvise(reinterpret_cast<void*>(from), to - from, advice);
    }
}
#endif

} // namespace

void PreferLargePages(const void* begin, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    adviseWholePages(begin, bytes, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void ReleasePages(void* begin, std::size_t bytes) {
#ifdef __linux__
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    adviseWholePages(begin, bytes, page, MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace kor57
