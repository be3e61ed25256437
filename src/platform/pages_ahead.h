#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace kor57 {

// Makes memory that is about to be written ready on a thread of its own. The first write to
// each page of a freshly allocated block stops the writer for a page fault, in which the system
// finds and clears a page: filling a few hundred megabytes from a long file takes as long again
// in these faults, and longer on a virtual machine. Asked for the part of a block the writer
// comes to next, this thread takes those faults instead, while the writer works on.
//
// The memory is only made present, never written or read, so a range freed or reused meanwhile
// comes to no harm. Where the system cannot do this (Linux before 5.14, other systems), nothing
// is done and the writer takes its faults as before.
class PagesAhead {
public:
    PagesAhead();
    ~PagesAhead(); // stops at once; what is still asked for is dropped
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // Asks for the pages of [begin, begin + bytes) to be made ready, after those asked for
    // before.
    void prepare(const void* begin, std::size_t bytes);

private:
    struct Range {
        const char* begin = nullptr;
        std::size_t bytes = 0;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Range> ranges_;
    bool stop_ = false;
    bool unable_ = false; // the system cannot make pages ready
    std::thread thread_;
};

} // namespace kor57
