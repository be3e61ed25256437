/*
 * Tests Result<T>, which holds either a value or a Failure made of a code and a message. It
 * converts to true only when it holds a value, and Fail builds the failing case for any T, void
 * included.
 */
#include "platform/result.h"

#include <gtest/gtest.h>
#include <memory>

namespace kor57 {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) {
        // The code 7 lets the test check that the code travels with the message.
        return Fail(QStringLiteral("%1 is odd").arg(n), 7);
    }
    return n / 2;
}

TEST(Result, HoldsTheValueOrTheFailureWithItsCode) {
    const Result<int> even = half(8);
    ASSERT_TRUE(even.has_value());
    EXPECT_EQ(*even, 4);
    EXPECT_EQ(even.value_or(-1), 4);

    const Result<int> odd = half(3);
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), (Failure{7, QStringLiteral("3 is odd")}));
    EXPECT_EQ(odd.value_or(-1), -1);

    // A failure passed on keeps its code and message; one without a code has 0.
    const Result<QString> passed = Fail(odd.error());
    EXPECT_EQ(passed.error(), odd.error());
    // Fail with a message alone gives code 0.
    EXPECT_EQ(Result<void>(Fail(QStringLiteral("no"))).error(), (Failure{0, QStringLiteral("no")}));
}

TEST(Result, VoidAndMoveOnlyValues) {
    const Result<void> done;
    EXPECT_TRUE(done);

    Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned);
    // Moving the Result out lets the unique_ptr be taken, since it cannot be copied.
    const std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

} // namespace
} // namespace kor57
