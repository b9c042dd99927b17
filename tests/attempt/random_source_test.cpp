/*
 * Checks that draws stay between 1 and their range and that a seeded source repeats itself.
 */
#include "attempt/random_source.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kvizbor {
namespace {

TEST(attempt_random, draw_covers_its_range_at_both_ends)
{
    // This is the largest float below 1; it must give the range itself, never one more.
    const float highest = 1.0f - std::ldexp(1.0f, -24);
    for (const int range : {1, 2, 3, 4, 6, 7, 10, 64, 100}) {
        testing::Scripted_Random random({0.0f, highest});
        EXPECT_EQ(draw(random, range), 1) << range;
        EXPECT_EQ(draw(random, range), range) << range;
    }
}

TEST(attempt_random, seeded_source_gives_24_bit_values_below_one_repeatably)
{
    Seeded_Random_Source first(12345);
    Seeded_Random_Source second(12345);
    Seeded_Random_Source other(54321);
    int same_as_other = 0;
    for (int i = 0; i < 100000; ++i) {
        const float r = first.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        // Scaling by 2 to the 24th is exact, so a whole result proves there are no finer
        // fractional bits.
        const float scaled = r * 16777216.0f;
        ASSERT_EQ(scaled, std::floor(scaled));
        ASSERT_EQ(r, second.next());
        same_as_other += r == other.next() ? 1 : 0;
    }
    EXPECT_LT(same_as_other, 10);
}

} // namespace
} // namespace kvizbor
