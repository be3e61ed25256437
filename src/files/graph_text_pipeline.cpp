#include "files/graph_text_pipeline.h"

#include <algorithm>
#include <span>
#include <utility>

namespace kor57 {

int GraphTextPipeline::defaultMakers() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

GraphTextPipeline::GraphTextPipeline(Write write, GraphTextSeparator separator,
                                     GraphTextLineBuilder::LineEnd lineEnd, const QLocale& locale,
                                     int makers)
    : write_(std::move(write)), separator_(separator), lineEnd_(lineEnd), locale_(locale),
      makers_(std::max(makers, 1)),
      // Each maker has a piece in hand and one waiting; one is being written, one filled.
      slots_(std::size_t(2 * makers_ + 2)) {
    filling_ = &slots_.front();
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        free_.push_back(&slots_[i]);
    }
}

GraphTextPipeline::~GraphTextPipeline() {
    stopThreads(true);
}

void GraphTextPipeline::makeText(Slot& slot, GraphTextLineBuilder& lines) {
    const Piece& p = slot.points;
    // The points that have every value their lines need.
    const std::size_t count = std::min(
        {p.count, p.x.size(), p.level0.size(), p.level1.empty() ? p.count : p.level1.size()});
    const std::span<const double> x(p.x.data(), count);
    const std::span<const float> level0(p.level0.data(), count);
    const std::span<const float> level1(p.level1.data(), p.level1.empty() ? 0 : count);
    slot.textSize = 0;
    std::size_t done = 0;
    bool outOfRoom = false;
    for (;;) {
        // Most lines take far less than 48 bytes; the room of the longest is kept besides.
        const std::size_t wanted =
            (count - done) * 48 + std::size_t(GraphTextLineBuilder::MaxLineBytes);
        if (outOfRoom || slot.textRoom - slot.textSize < wanted) {
            const std::size_t room = std::max(slot.textSize + wanted, slot.textRoom * 2);
            auto grown = std::make_unique_for_overwrite<char[]>(room);
            std::copy_n(slot.text.get(), slot.textSize, grown.get());
            slot.text = std::move(grown);
            slot.textRoom = room;
        }
        char* const begin = slot.text.get();
        char* const end = lines.appendLines(begin + slot.textSize, begin + slot.textRoom, x, level0,
                                            level1, done);
        slot.textSize = std::size_t(end - begin);
        if (done >= count) {
            return;
        }
        outOfRoom = true; // lines far longer than most: the next round doubles the room
    }
}

void GraphTextPipeline::startThreads() {
    threads_.emplace_back([this] { writeText(); });
    for (int i = 0; i < makers_; ++i) {
        threads_.emplace_back([this] { makeLines(); });
    }
}

void GraphTextPipeline::handOver() {
    if (filling_->points.count == 0) {
        return;
    }
    if (failed()) {
        filling_->points.count = 0; // the output is lost anyway: nothing to wait for
        return;
    }
    if (threads_.empty()) {
        startThreads();
    }
    std::unique_lock lock(mutex_);
    filling_->number = handedOver_++;
    toMake_.push_back(filling_);
    // One waiter woken for each change, and only the kind that can go on: every waking costs
    // a virtual machine far more than the few instructions it lets run.
    toMakeAdded_.notify_one();
    slotFreed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
    lock.unlock();
    filling_->points.count = 0;
}

void GraphTextPipeline::makeLines() {
    GraphTextLineBuilder lines(separator_, lineEnd_, locale_);
    std::unique_lock lock(mutex_);
    for (;;) {
        toMakeAdded_.wait(lock, [this] { return !toMake_.empty() || ending_ || givingUp_; });
        if (givingUp_ || toMake_.empty()) {
            return;
        }
        Slot* slot = toMake_.front();
        toMake_.pop_front();
        lock.unlock();
        if (!failed()) {
            makeText(*slot, lines);
        } else {
            slot->textSize = 0;
        }
        lock.lock();
        slot->made = true;
        if (slot->number == written_) {
            textMade_.notify_one(); // the writer waits for no other
        }
    }
}

void GraphTextPipeline::writeText() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Slot* next = nullptr;
        textMade_.wait(lock, [&] {
            if (givingUp_) {
                return true;
            }
            for (Slot& s : slots_) {
                if (s.made && s.number == written_) {
                    next = &s;
                    return true;
                }
            }
            return ending_ && written_ == handedOver_;
        });
        if (next == nullptr) {
            return;
        }
        lock.unlock();
        if (!failed() && next->textSize > 0 && !write_(next->text.get(), next->textSize)) {
            failed_.store(true, std::memory_order_release);
        }
        lock.lock();
        next->made = false;
        ++written_;
        free_.push_back(next);
        slotFreed_.notify_one();
    }
}

void GraphTextPipeline::stopThreads(bool giveUp) {
    if (threads_.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        givingUp_ = giveUp;
    }
    toMakeAdded_.notify_all();
    textMade_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
}

bool GraphTextPipeline::finish() {
    if (threads_.empty()) {
        // A single piece: no thread is worth starting for it.
        if (filling_->points.count > 0 && !failed()) {
            GraphTextLineBuilder lines(separator_, lineEnd_, locale_);
            makeText(*filling_, lines);
            if (filling_->textSize > 0 && !write_(filling_->text.get(), filling_->textSize)) {
                failed_.store(true, std::memory_order_release);
            }
        }
        filling_->points.count = 0;
        return !failed();
    }
    handOver();
    stopThreads(false);
    return !failed();
}

} // namespace kor57
