#include "platform/pages_ahead.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kor57 {
namespace {

#ifdef __linux__

// How many pages of the block are in memory.
std::size_t residentPages(const char* block, std::size_t bytes) {
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(const_cast<char*>(block), bytes, resident.data()) != 0) {
        return 0;
    }
    std::size_t count = 0;
    for (const unsigned char r : resident) {
        count += r & 1;
    }
    return count;
}

// Pages asked for come into memory without a write of this process, the bytes already there
// stay as they were, and pages not asked for stay out.
TEST(PagesAhead, BringsTheAskedPagesInAndLeavesTheirBytesAsTheyWere) {
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = 64 * page;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* block = static_cast<char*>(mapped);
#ifdef MADV_POPULATE_WRITE
    // The system's own answer on the last page, which the test leaves alone otherwise.
    if (madvise(block + 63 * page, page, MADV_POPULATE_WRITE) != 0) {
        munmap(mapped, bytes);
        GTEST_SKIP() << "this system cannot make pages ready ahead of use";
    }
#else
    GTEST_SKIP() << "this system cannot make pages ready ahead of use";
#endif
    std::memset(block, 'x', 3 * page + 10); // the first pages hold bytes already
    {
        PagesAhead ahead;
        // A range that starts inside a page and one that is no memory of this process.
        ahead.prepare(block + 10, 40 * page - 10);
        ahead.prepare(nullptr, page);
        ahead.prepare(block + 40 * page, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (residentPages(block, 40 * page) < 40 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(residentPages(block, 40 * page), 40u);
    EXPECT_EQ(residentPages(block + 40 * page, 23 * page), 0u);
    for (std::size_t i = 0; i < 3 * page + 10; ++i) {
        ASSERT_EQ(block[i], 'x') << i;
    }
    for (std::size_t i = 3 * page + 10; i < 40 * page; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    munmap(mapped, bytes);
}

#endif

// Stopping with much still asked for returns without waiting for it, and a range freed after it
// was asked for does no harm.
TEST(PagesAhead, StopsAtOnceAndSurvivesMemoryFreedMeanwhile) {
    for (int round = 0; round < 20; ++round) {
        auto block = std::make_unique<char[]>(std::size_t(1) << 20);
        PagesAhead ahead;
        ahead.prepare(block.get(), std::size_t(1) << 20);
        block.reset();
        ahead.prepare(reinterpret_cast<const char*>(&round), sizeof round);
    }
}

} // namespace
} // namespace kor57
