/*
 * Checks how the question and answer orders of an attempt are drawn and then applied. Some tests
 * feed a fixed script of draws and demand one exact order with no value left over; others sweep
 * seeds and counts for properties that hold whatever is drawn. The multiplier and offset from
 * Make_Question_Order go to Locate_Question together with the same settings and question count,
 * since they mean nothing apart from those. Permute_Code carries answer codes from bank order to
 * display order and back.
 */
#include "attempt/order.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace kvizbor {
namespace {

Test_Settings settings_with(int shuffle_questions, int shuffle_answers, int start_question)
{
    Test_Settings settings{};
    settings[setting::shuffle_questions] = static_cast<std::int16_t>(shuffle_questions);
    settings[setting::shuffle_answers] = static_cast<std::int16_t>(shuffle_answers);
    settings[setting::start_question] = static_cast<std::int16_t>(start_question);
    return settings;
}

// The search leaves out the first and last entries of PRIMES. A miss returns the end of the
// searched range, PRIMES.end() - 1, so the result is compared with that and not with PRIMES.end().
bool is_prime_from_2_to_29(int n)
{
    return std::find(PRIMES.begin() + 1, PRIMES.end() - 1, n) != PRIMES.end() - 1;
}

// In the first row the answer draws 3, 5, 1, 8, 4, 2 leave the remainders 3, 0, 1, 3, 4, 2 by 5,
// one more than the answer count; without the 0 and the repeated 3 that is 3142. Draw 6 of 10 then
// picks the sixth prime, 13, as offset. Draws 2, 4 and 3 offer 3, 7 and 5 as multiplier, and only
// 5 shares no factor with 21.
struct Scripted_Case {
    const char* name;
    int shuffle_questions, shuffle_answers, start_question, Question_Count, Answer_Count;
    std::vector<std::pair<int, int>> draws; // {result, range}, in the order they must be made
    const char* Answer_Order;
    // With nothing shuffled these are 1 and 0. Start question 4 gives 1 and 3, the start minus
    // one, although the shuffle's own draws for 13 and 5 are still used up first.
    int Order_Multiplier, Order_Offset;
};

// Each script holds exactly the draws the order needs: one too few or too many fails.
// clang-format off: one case to a row, with the draws that make it
const Scripted_Case scripted_cases[] = {
    {"k discards, rejected digits, divisors replaced",
     1,
     1,
     1,
     21,
     4,
     {{3, 10},
      {10, 10},
      {10, 10},
      {10, 10}, // k = 3, three discarded
      {3, 100},
      {5, 100},
      {1, 100},
      {8, 100},
      {4, 100},
      {2, 100}, // 0 and a second 3 rejected
      {6, 10},  // offset 13
      {2, 10},
      {4, 10},
      {3, 10}}, // 3 and 7 divide 21; then 5
     "3142",
     5,
     13},
    {"draw ends give the table entries 2 and 29",
     1,
     0,
     1,
     21,
     4,
     {{1, 10}, {10, 10}, {10, 10}, {1, 10}},
     "1234",
     2,
     29},
    {"7 questions never multiplier 7",
     1,
     0,
     1,
     7,
     3,
     {{1, 10}, {1, 10}, {5, 10}, {4, 10}, {2, 10}},
     "123",
     3,
     11},
    {"30 questions never multiplier 2, 3 or 5",
     1,
     0,
     1,
     30,
     2,
     {{1, 10}, {1, 10}, {1, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 10}},
     "12",
     7,
     2},
    {"no shuffling: only the discarded draws",
     0,
     0,
     1,
     21,
     5,
     {{2, 10}, {9, 10}, {9, 10}},
     "12345",
     1,
     0},
    {"start question wins over the shuffled order",
     1,
     0,
     4,
     21,
     2,
     {{1, 10}, {1, 10}, {6, 10}, {3, 10}},
     "12",
     1,
     3},
};
// clang-format on

TEST(attempt_order, makes_exactly_the_scripted_draws)
{
    for (const Scripted_Case& c : scripted_cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values;
        // Each value lies in the middle of its result's slice of 0 to 1: result 3 of 10 becomes
        // 0.25, clear of rounding at the edges.
        for (const auto& [result, range] : c.draws)
            values.push_back(testing::value_for(result, range));
        testing::Scripted_Random random(values);
        const Attempt_Order order = Make_Question_Order(
            settings_with(c.shuffle_questions, c.shuffle_answers, c.start_question),
            static_cast<std::uint8_t>(c.Question_Count), static_cast<std::uint8_t>(c.Answer_Count),
            random);
        EXPECT_EQ(order.Answer_Order, QString::fromLatin1(c.Answer_Order));
        EXPECT_EQ(order.Order_Multiplier, c.Order_Multiplier);
        EXPECT_EQ(order.Order_Offset, c.Order_Offset);
        // A leftover value means too few draws; with too many, next() has already thrown.
        EXPECT_EQ(random.unused(), 0u);
    }
}

// A multiplier that shares no factor with the count sends each position to a different question.
// Start question 1 is needed here, because a later start would replace the drawn multiplier by 1
// and the prime check would fail.
TEST(attempt_order, shuffled_order_visits_every_question_once)
{
    const Test_Settings settings = settings_with(1, 1, 1);
    for (int count = 5; count <= 70; ++count) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            // Counts stay far below 7919, so each pair of seed and count starts its own stream.
            Seeded_Random_Source random(seed * 7919u + static_cast<std::uint32_t>(count));
            const auto Question_Count = static_cast<std::uint8_t>(count);
            const Attempt_Order order = Make_Question_Order(settings, Question_Count, 4, random);
            SCOPED_TRACE(::testing::Message()
                         << count << " questions, multiplier " << int(order.Order_Multiplier)
                         << ", offset " << int(order.Order_Offset));
            ASSERT_TRUE(is_prime_from_2_to_29(order.Order_Multiplier));
            ASSERT_TRUE(is_prime_from_2_to_29(order.Order_Offset));
            std::set<int> seen;
            for (int position = 1; position <= count; ++position) {
                const int q = Locate_Question(position, settings, order.Order_Multiplier,
                                              order.Order_Offset, Question_Count);
                ASSERT_GE(q, 1);
                ASSERT_LE(q, count);
                seen.insert(q);
            }
            ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
        }
    }
}

// The formula is multiplier times position plus offset, modulo the 21 questions, with remainder 0
// read as 21. For 5 and 13, position 2 gives 23 and so question 2, and position 21 gives 118 and
// so question 13. With shuffling off and start question 1 both numbers are ignored.
TEST(attempt_order, locate_question_follows_the_formula_only_when_ordered)
{
    struct Case {
        int shuffle_questions, start_question, multiplier, offset, position, expected;
    };
    const Case cases[] = {
        {1, 1, 5, 13, 1, 18}, {1, 1, 5, 13, 2, 2},   {1, 1, 5, 13, 3, 7},
        {1, 1, 5, 13, 4, 12}, {1, 1, 5, 13, 21, 13}, {1, 1, 1, 20, 1, 21}, // remainder 0 is 21
        {0, 2, 1, 1, 20, 21},                                              // start question alone
        {0, 1, 5, 13, 4, 4},                                               // plain order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Locate_Question(c.position,
                                  settings_with(c.shuffle_questions, 0, c.start_question),
                                  static_cast<std::uint8_t>(c.multiplier),
                                  static_cast<std::uint8_t>(c.offset), 21),
                  c.expected)
            << c.shuffle_questions << " " << c.start_question << " position " << c.position;
    }
}

// The stored offset is the start minus one, reduced by the question count only when a byte cannot
// hold it. Start 22 keeps 21, while start 300 stores 299 mod 21 = 5 and still opens at question 6.
TEST(attempt_order, start_question_runs_through_the_bank_cyclically)
{
    struct Case {
        int shuffle_questions, start_question, Question_Count, stored_offset;
    };
    const Case cases[] = {
        {1, 4, 10, 3},     {0, 22, 21, 21}, // past the end: starts again at question 1
        {0, 256, 21, 255},                  // the largest offset a byte holds
        {1, 300, 21, 5},                    // too large for a byte: reduced, same sequence
        {0, 32767, 70, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start_question);
        const Test_Settings settings = settings_with(c.shuffle_questions, 0, c.start_question);
        Seeded_Random_Source random(99);
        const auto Question_Count = static_cast<std::uint8_t>(c.Question_Count);
        const Attempt_Order order = Make_Question_Order(settings, Question_Count, 4, random);
        EXPECT_EQ(order.Order_Multiplier, 1);
        EXPECT_EQ(order.Order_Offset, c.stored_offset);
        // Each start in the table leaves a remainder of at least 1. A new row must do so too, or
        // the dividend below is -1 at position 1.
        const int first = c.start_question % c.Question_Count;
        for (int position = 1; position <= c.Question_Count; ++position) {
            const int expected = (first + position - 2) % c.Question_Count + 1;
            ASSERT_EQ(Locate_Question(position, settings, order.Order_Multiplier,
                                      order.Order_Offset, Question_Count),
                      expected)
                << "position " << position;
        }
    }
}

TEST(attempt_order, answer_order_is_a_permutation_for_every_answer_count)
{
    for (int count = 2; count <= 6; ++count) {
        const auto Answer_Count = static_cast<std::uint8_t>(count);
        const QString ascending = QStringLiteral("123456").left(count);
        Seeded_Random_Source plain(1);
        EXPECT_EQ(Make_Answer_Order(settings_with(0, 0, 1), Answer_Count, plain), ascending);

        std::set<QString> orders;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            Seeded_Random_Source random(seed);
            QString order = Make_Answer_Order(settings_with(0, 1, 1), Answer_Count, random);
            // The order is stored before the sort overwrites it; afterwards all orders would look
            // the same.
            orders.insert(order);
            std::sort(order.begin(), order.end());
            ASSERT_EQ(order, ascending) << "seed " << seed;
        }
        EXPECT_GT(orders.size(), 1u) << count << " answers never shuffled";
    }
}

// A digit that is taken leaves a 0 in its place, so asking for 3 again gives 0. Digits the pool
// lacks also give 0 and change nothing, so 0 means that no digit was handed out.
TEST(attempt_order, pool_digit_is_handed_out_once)
{
    QString pool = QStringLiteral("1234");
    EXPECT_EQ(Take_Pool_Digit(pool, u'3'), u'3');
    EXPECT_EQ(pool, QStringLiteral("1204"));
    EXPECT_EQ(Take_Pool_Digit(pool, u'3'), u'0');
    EXPECT_EQ(Take_Pool_Digit(pool, u'0'), u'0');
    EXPECT_EQ(Take_Pool_Digit(pool, u'5'), u'0');
    EXPECT_EQ(pool, QStringLiteral("1204"));
}

// With flag 1, each place of the result takes the code character of the answer that the order puts
// there; other flags do the reverse. Under 3142 the first place shows answer 3, so 0010000 becomes
// 100000. The result has six characters whatever the answer count.
TEST(attempt_order, permute_code_examples)
{
    struct Case {
        const char16_t *order, *code, *flag;
        int Answer_Count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"3142", u"0010000", u"1", 4, u"100000"},
        {u"3142", u"100000", u"2", 4, u"001000"},
        {u"3142", u"100000", u"0", 4, u"001000"},  // any flag but "1" goes back to bank order
        {u"1234", u"0101111", u"1", 4, u"010100"}, // past Answer_Count stays "0"
        {u"654321", u"110000", u"1", 6, u"000011"},
        {u"21", u"1", u"1", 2, u"010000"}, // a character the code lacks reads "0"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Permute_Code(c.order, c.code, c.flag, static_cast<std::uint8_t>(c.Answer_Count)),
                  QStringView(c.expected))
            << QStringView(c.order).toString().toStdString() << " "
            << QStringView(c.code).toString().toStdString();
    }
}

TEST(attempt_order, permute_code_round_trip_for_every_order_and_code)
{
    for (int count = 2; count <= 6; ++count) {
        const auto Answer_Count = static_cast<std::uint8_t>(count);
        // The orders must start from the ascending one, since next_permutation only moves upward
        // and returns false after the last.
        QString order = QStringLiteral("123456").left(count);
        do {
            for (int bits = 0; bits < 64; ++bits) {
                QString code;
                for (int i = 0; i < 6; ++i)
                    code.append(bits & (1 << i) ? u'1' : u'0');
                const QString display = Permute_Code(order, code, u"1", Answer_Count);
                const QString expected = code.left(count).leftJustified(6, u'0');
                ASSERT_EQ(Permute_Code(order, display, u"2", Answer_Count), expected)
                    << order.toStdString() << " " << code.toStdString();
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

} // namespace
} // namespace kvizbor
