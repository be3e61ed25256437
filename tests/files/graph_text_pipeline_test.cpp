#include "files/graph_text_pipeline.h"
#include "platform/date_time.h"
#include "support/test_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kor57 {
namespace {

// Points a second apart across midnight, some without a time, and levels from the everyday
// to ones whose text is far longer than most lines (so that a piece outgrows its room).
struct Points {
    std::vector<double> x;
    std::vector<float> level0;
    std::vector<float> level1;

    explicit Points(int n) {
        const double start = toDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0, 250)));
        for (int i = 0; i < n; ++i) {
            x.push_back(i % 97 == 5 ? 0.0 : start + i / SecondsPerDay);
            const bool huge = i >= n / 2 && i < n / 2 + 400;
            level0.push_back(huge ? 3.0e38f : 30.0f + float(i % 1000) / 10.0f);
            level1.push_back(huge ? -2.5e37f : 120.0f - float(i % 700) / 10.0f);
        }
    }
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whatever the pieces and the threads, the bytes are those the text file writer writes for the
// same points, in the same order.
TEST(GraphTextPipelineTest, PiecesMadeOnSeveralThreadsComeOutAsTheFileWriterWritesThem) {
    const Points points(20'000);
    QTemporaryDir dir;
    struct Case {
        GraphTextSeparator separator;
        bool twoLevels;
        int makers;
        std::size_t largestPiece;
    };
    for (const Case c :
         {Case{GraphTextSeparator::Tab, false, 3, 700},
          Case{GraphTextSeparator::Comma, true, 2, 3000}, Case{GraphTextSeparator::Tab, true, 1, 1},
          Case{GraphTextSeparator::Comma, false, 4, 20'000}}) {
        const std::span<const float> level1 =
            c.twoLevels ? std::span<const float>(points.level1) : std::span<const float>();
        const QString path = dir.filePath("expected.txt");
        ASSERT_EQ(WriteGraphText(path, {points.x, points.level0, level1},
                                 {1, qint64(points.x.size())}, c.separator)
                      .outcome,
                  GraphTextOutcome::Complete);
        std::string written;
        int writes = 0;
        GraphTextPipeline lines(
            [&](const char* data, std::size_t size) {
                written.append(data, size);
                ++writes;
                return true;
            },
            c.separator, GraphTextLineBuilder::LineEnd::CrLf, QLocale(), c.makers);
        // Pieces of changing sizes: the largest, then one point, two, ... up to the largest.
        std::size_t next = 0;
        for (std::size_t size = c.largestPiece; next < points.x.size();
             size = size % c.largestPiece + 1) {
            GraphTextPipeline::Piece& piece = lines.piece();
            ASSERT_EQ(piece.count, 0u);
            // The arrays of a piece handed back keep what they held: only the count tells.
            const std::size_t n = std::min(size, points.x.size() - next);
            piece.x.resize(std::max(piece.x.size(), n));
            piece.level0.resize(std::max(piece.level0.size(), n));
            piece.level1.resize(c.twoLevels ? std::max(piece.level1.size(), n) : 0);
            for (std::size_t i = 0; i < n; ++i) {
                piece.x[i] = points.x[next + i];
                piece.level0[i] = points.level0[next + i];
                if (c.twoLevels) {
                    piece.level1[i] = points.level1[next + i];
                }
            }
            piece.count = n;
            next += size;
            if (next < points.x.size()) {
                lines.handOver(); // the last piece is handed over by finish()
            }
        }
        ASSERT_TRUE(lines.finish());
        EXPECT_FALSE(lines.failed());
        EXPECT_TRUE(QByteArray::fromStdString(written) == fileBytes(path))
            << "separator " << int(c.separator) << ", two levels " << c.twoLevels;
        if (c.largestPiece >= points.x.size()) {
            EXPECT_EQ(writes, 1) << "a single piece is written at once";
        }
    }
}

// A write that fails ends the writing: nothing is written after it, the caller learns it and
// can stop, and handing more over never waits for ever.
TEST(GraphTextPipelineTest, AFailedWriteStopsTheWritingAndFinishSaysSo) {
    std::atomic<int> writes{0};
    GraphTextPipeline lines([&](const char*, std::size_t) { return ++writes < 3; },
                            GraphTextSeparator::Tab, GraphTextLineBuilder::LineEnd::Lf, QLocale(),
                            2);
    const Points points(100);
    for (int piece = 0; piece < 200; ++piece) {
        lines.piece().x = points.x;
        lines.piece().level0 = points.level0;
        lines.piece().count = points.x.size();
        lines.handOver();
    }
    EXPECT_FALSE(lines.finish());
    EXPECT_TRUE(lines.failed());
    EXPECT_EQ(writes.load(), 3);
}

// Given up without finish() (the caller stopped on an error of its own), the pipeline stops
// at once: what was handed over but not yet written is not written.
TEST(GraphTextPipelineTest, GivenUpItStopsWithoutWritingTheRest) {
    std::atomic<int> writes{0};
    const Points points(100);
    {
        GraphTextPipeline lines(
            [&](const char*, std::size_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++writes;
                return true;
            },
            GraphTextSeparator::Tab, GraphTextLineBuilder::LineEnd::Lf, QLocale(), 2);
        for (int piece = 0; piece < 20; ++piece) {
            lines.piece().x = points.x;
            lines.piece().level0 = points.level0;
            lines.piece().count = points.x.size();
            lines.handOver();
        }
    }
    EXPECT_LT(writes.load(), 20);
}

} // namespace
} // namespace kor57
