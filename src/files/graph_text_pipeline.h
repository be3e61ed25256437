#pragma once

#include "files/graph_text_writer.h"

#include <QLocale>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kor57 {

// Text lines of many points made on several threads at once and written in the order of the
// points on a thread of its own: the caller reads or works out the points a piece at a time
// while the pieces before are turned into text and written. A long output then takes about as
// long as the slowest of the three instead of all of them one after the other. The memory is
// fixed, a few pieces: the caller waits for a free piece when the making or the writing falls
// behind.
//
// The lines are those of GraphTextLineBuilder::appendLines: points whose X value is 0 are left
// out. The write function runs on the writer's thread, in order; once it returns false nothing
// more is written, failed() turns true, pieces handed over afterwards are dropped at once and
// finish() returns false. An output of a single piece is made and written by finish() on the
// caller's thread, without threads.
class GraphTextPipeline {
public:
    using Write = std::function<bool(const char* data, std::size_t size)>;

    // The points of a piece: the first `count` X values and levels, and a second level for
    // each where lines have two (otherwise empty). The arrays may be longer: a piece handed
    // back keeps its arrays as they were, so that filling it again allocates and clears
    // nothing.
    struct Piece {
        std::vector<double> x;
        std::vector<float> level0;
        std::vector<float> level1;
        std::size_t count = 0;
    };

    // A piece of this many points keeps every thread busy for long enough between hand-overs.
    static constexpr std::size_t PiecePoints = 32 * 1024;

    // The threads that make lines: as many as the processor runs at once, at most 4.
    static int defaultMakers();

    GraphTextPipeline(Write write, GraphTextSeparator separator,
                      GraphTextLineBuilder::LineEnd lineEnd = GraphTextLineBuilder::LineEnd::CrLf,
                      const QLocale& locale = QLocale(), int makers = defaultMakers());
    // Without finish(): what is not yet written is given up, at once.
    ~GraphTextPipeline();
    GraphTextPipeline(const GraphTextPipeline&) = delete;
    GraphTextPipeline& operator=(const GraphTextPipeline&) = delete;

    // The piece to fill, its count 0; up to PiecePoints points keep the memory as it was.
    Piece& piece() { return filling_->points; }
    // Hands the filled piece over to be made into lines (nothing when its count is 0);
    // piece() is then another.
    void handOver();
    // True once a write failed. Safe to ask at any time.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Hands the last piece over and waits until every piece is written. True when all were.
    bool finish();

private:
    struct Slot {
        Piece points;
        std::unique_ptr<char[]> text;
        std::size_t textRoom = 0;
        std::size_t textSize = 0;
        qint64 number = 0; // in the order of hand-over
        bool made = false;
    };

    // Makes the lines of a slot's points into its text, growing the text as needed.
    static void makeText(Slot& slot, GraphTextLineBuilder& lines);
    void makeLines();
    void writeText();
    void startThreads();
    void stopThreads(bool giveUp);

    Write write_;
    GraphTextSeparator separator_;
    GraphTextLineBuilder::LineEnd lineEnd_;
    QLocale locale_;
    int makers_;
    std::vector<Slot> slots_;
    Slot* filling_;
    qint64 handedOver_ = 0;
    std::atomic<bool> failed_{false};

    std::mutex mutex_;
    std::condition_variable toMakeAdded_; // the makers wait on it
    std::condition_variable textMade_;    // the writer
    std::condition_variable slotFreed_;   // the caller, in handOver()
    std::deque<Slot*> toMake_;
    std::vector<Slot*> free_;
    qint64 written_ = 0;    // the number of the slot to write next
    bool ending_ = false;   // no more pieces come: end once every piece is written
    bool givingUp_ = false; // end at once
    std::vector<std::thread> threads_;
};

} // namespace kor57
