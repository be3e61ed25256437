#include "chart/chart_state.h"
#include "chart/full_chart_model.h"

#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(ChartState, RoundTripsEveryField) {
    const ChartModel original = test::fullChartModel();
    ChartModel loaded;
    const Result<void> result = ChartState::load(ChartState::store(original), loaded);
    ASSERT_TRUE(result) << result.error().message.toStdString();
    EXPECT_EQ(loaded, original);
    // And a default chart loads back as a default chart, not as the one it replaces.
    ASSERT_TRUE(ChartState::load(ChartState::store(ChartModel()), loaded));
    EXPECT_EQ(loaded, ChartModel());
}

TEST(ChartState, RoundTripsValuesBitForBit) {
    ChartModel m;
    m.setSubsets(1);
    m.setPoints(3);
    m.setXDataII(0, 0, 45123.000011574074);
    m.setYData(0, 1, 65.27f);
    m.setYData(0, 2, -0.0f);
    ChartModel loaded;
    ASSERT_TRUE(ChartState::load(ChartState::store(m), loaded));
    EXPECT_EQ(std::bit_cast<quint64>(loaded.xDataII(0, 0)),
              std::bit_cast<quint64>(45123.000011574074));
    EXPECT_EQ(loaded.yData(0, 1), 65.27f);
    EXPECT_TRUE(std::signbit(loaded.yData(0, 2)));
}

TEST(ChartState, StaysUnder16BytesPerPoint) {
    ChartModel m;
    m.setSubsets(1);
    m.setPoints(100000);
    EXPECT_LT(ChartState::store(m).size(), 100000 * 16);
}

void putU32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

struct DamageCase {
    const char* name;
    std::function<void(QByteArray&)> damage;
};

TEST(ChartState, RejectsDamagedBlocksAndLeavesTheTargetAlone) {
    constexpr int points = 10;
    const QByteArray good = ChartState::store(test::fullChartModel(points));
    // Layout of the start: tag (4), version (2), reserved (2), subsets (4) at 8, points (4) at
    // 12, null value (8), then 2 subsets of X and Y; the scales (49 bytes) and the cursor line
    // count (4) follow, then cursor line 0's X (8) and its text length.
    const qsizetype dataEnd = 24 + 2 * points * 12;
    const qsizetype lineTextLength = dataEnd + 49 + 4 + 8;
    ASSERT_EQ(qFromLittleEndian<quint32>(good.constData() + lineTextLength),
              quint32(test::fullChartModel().vertLineAnnotationText(0).toUtf8().size()));
    const DamageCase cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"cut inside the tag", [](QByteArray& b) { b.truncate(3); }},
        {"cut after the header", [](QByteArray& b) { b.truncate(8); }},
        {"cut inside the X values", [](QByteArray& b) { b.truncate(24 + 40); }},
        {"cut inside the Y values", [](QByteArray& b) { b.truncate(24 + points * 8 + 6); }},
        {"cut inside the settings", [&](QByteArray& b) { b.truncate(lineTextLength + 2); }},
        {"last byte missing", [](QByteArray& b) { b.chop(1); }},
        {"wrong tag", [](QByteArray& b) { b[0] = 'X'; }},
        {"unknown version", [](QByteArray& b) { b[4] = 2; }},
        {"more points than bytes", [](QByteArray& b) { putU32(b, 12, points + 1); }},
        {"huge subset count", [](QByteArray& b) { putU32(b, 8, 0xFFFFFFFFu); }},
        {"huge point count", [](QByteArray& b) { putU32(b, 12, 0x7FFFFFFFu); }},
        {"both counts huge",
         [](QByteArray& b) {
             putU32(b, 8, 0xFFFFFFFFu);
             putU32(b, 12, 0xFFFFFFFFu);
         }},
        {"fewer points than stored", [](QByteArray& b) { putU32(b, 12, points - 1); }},
        {"text longer than the block", [&](QByteArray& b) { putU32(b, lineTextLength, 1u << 19); }},
        {"flag neither 0 nor 1", [](QByteArray& b) { b[b.size() - 1] = 2; }},
        {"bytes left over", [](QByteArray& b) { b.append('\0'); }},
    };
    for (const DamageCase& c : cases) {
        QByteArray block = good;
        c.damage(block);
        ChartModel target;
        target.setSubsets(1);
        target.setPoints(2);
        target.setYData(0, 1, 61.0f);
        target.mainTitle = QStringLiteral("before");
        const ChartModel before = target;
        const Result<void> result = ChartState::load(block, target);
        ASSERT_FALSE(result) << c.name;
        EXPECT_FALSE(result.error().message.isEmpty()) << c.name;
        EXPECT_EQ(target, before) << c.name;
    }

    // A chart without subsets holds no slots, yet may not claim more points than any chart
    // holds: as a template it would leave every new graph unable to take a subset.
    ChartModel noSubsets;
    noSubsets.setPoints(points);
    QByteArray block = ChartState::store(noSubsets);
    ChartModel target;
    ASSERT_TRUE(ChartState::load(block, target));
    putU32(block, 12, 0x7FFFFFFFu);
    EXPECT_FALSE(ChartState::load(block, target));
}

} // namespace
} // namespace kor57
