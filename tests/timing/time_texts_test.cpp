/*
 * Checks the rules that turn numbered test settings and elapsed seconds into limits, label texts,
 * penalty delays and the offer to move on when time is up. Each test builds its settings from
 * index and value pairs and calls the functions under test directly, with the seconds as plain
 * arguments, so no clock runs. Many cases sit on a boundary: the last second before a change, the
 * second itself, or a product too large for 16 bits.
 */
#include "timing/time_texts.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

Test_Settings with(std::initializer_list<std::pair<int, int>> values)
{
    Test_Settings settings{};
    for (const auto& [index, value] : values)
        settings[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);
    return settings;
}

TEST(timing_texts, time_limit_seconds)
{
    struct Case {
        int setting33, setting34, seconds;
    };
    // Both settings are in minutes, and a positive setting 34 wins over 33, even when longer: {10,
    // 600} gives the held 32760 and not 600. That cap is 546 whole minutes, the most that fit in
    // 16 bits. With neither above 0 the limit is 1 second.
    const Case cases[] = {
        {10, 0, 600},    {10, 5, 300},    {0, 0, 1},         {-5, -1, 1},      {0, 20, 1200},
        {546, 0, 32760}, {547, 0, 32760}, {0, 32767, 32760}, {10, 600, 32760},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Time_Limit_Seconds(with({{33, c.setting33}, {34, c.setting34}})), c.seconds)
            << c.setting33 << " " << c.setting34;
    }
}

TEST(timing_texts, time_label)
{
    struct Case {
        // The list does not own its pairs. They live as long as cases because the table is
        // initialised in place with braces.
        std::initializer_list<std::pair<int, int>> settings;
        int Question_Seconds, Limit_Seconds;
        const char* caption; // nullptr: the label is not refreshed
        bool bordered;
        const char* spoken;
    };
    // Counting up shows Question_Seconds when setting 33 is set and Limit_Seconds otherwise.
    // Counting down, with setting 14 not 0, takes Limit_Seconds off the limit: 300 - 320 = -20.
    const Case cases[] = {
        {{{9, 1}, {33, 5}},
         35,
         99,
         " t: 35/300 s ",
         false,
         "Изминали 35 от 300 секунди, остават 265"},
        {{{9, 1}, {33, 5}},
         320,
         320,
         " t: 320/300 s ",
         false, // no offer: counts on
         "Изминали 320 от 300 секунди, времето изтече"},
        {{{9, 1}, {34, 20}},
         7,
         35,
         " t: 35/1200 s ",
         false,
         "Изминали 35 от 1200 секунди, остават 1165"},
        {{{9, 1}, {33, 5}, {34, 20}},
         40,
         70,
         " t: 40/300 s ",
         false, // the question's own
         "Изминали 40 от 300 секунди, остават 260"},
        {{{9, 1}}, 7, 35, " t: 35/0 s ", false, "Изминали 35 секунди"},
        {{{9, 1}, {14, 1}, {33, 5}}, 35, 35, " T: 265 s ", true, "Остават 265 секунди"},
        {{{9, 1}, {14, -1}, {33, 5}}, 35, 320, " T: -20 s ", true, "Времето изтече"},
        {{{9, 2}, {14, 1}, {34, 600}},
         0,
         60,
         " T: 32700 s ",
         true, // the held limit
         "Остават 32700 секунди"},
        {{{9, 0}, {33, 5}}, 35, 35, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        const auto label = time_label(with(c.settings), c.Question_Seconds, c.Limit_Seconds);
        ASSERT_EQ(label.has_value(), c.caption != nullptr) << c.Question_Seconds;
        if (label) {
            EXPECT_EQ(label->caption, QString::fromLatin1(c.caption));
            EXPECT_EQ(label->bordered, c.bordered) << c.caption;
            EXPECT_EQ(label->spoken, QString::fromUtf8(c.spoken)) << c.caption;
        }
    }
}

TEST(timing_texts, penalty_due_until_setting_35_seconds_a_position)
{
    const Test_Settings settings = with({{7, 1}, {35, 20}});
    EXPECT_TRUE(penalty_due(settings, 5, 80));
    EXPECT_TRUE(penalty_due(settings, 5, 99));
    // The end itself is no longer due: position 5 at 20 seconds a position ends at 100.
    EXPECT_FALSE(penalty_due(settings, 5, 100));
    EXPECT_FALSE(penalty_due(settings, 4, 10)); // only on every fifth position
    EXPECT_FALSE(penalty_due(settings, 6, 10));
    EXPECT_TRUE(penalty_due(settings, 10, 199));
    EXPECT_FALSE(penalty_due(settings, 10, 200));
    EXPECT_FALSE(penalty_due(with({{7, 0}, {35, 20}}), 5, 80));

    // 7000 s a position at position 10 does not wrap round to a delay of 4464 s.
    const Test_Settings long_delay = with({{7, 1}, {35, 7000}});
    // 10 * 7000 = 70000 is held at the 16-bit maximum, and the negative product below at the
    // minimum.
    EXPECT_EQ(penalty_end(long_delay, 10), 32767);
    EXPECT_TRUE(penalty_due(long_delay, 10, 5000));
    EXPECT_EQ(penalty_end(with({{35, -7000}}), 10), -32768);
}

TEST(timing_texts, penalty_text)
{
    const Test_Settings waited = with({{7, 1}, {35, 20}});
    // Both numbers count from the last argument: 85 - 80 = 5 seconds waited of 100 - 80 = 20.
    EXPECT_EQ(penalty_text(waited, 5, 85, 80),
              QStringLiteral("Наказателно задържане от: 5/20 [s]"));
    const Test_Settings countdown = with({{7, 1}, {14, 1}, {35, 20}});
    EXPECT_EQ(penalty_text(countdown, 5, 85, 80),
              QStringLiteral("Наказателно задържане от: 15 [s]"));
    // The countdown uses the held end as well: 32767 - 5000 = 27767.
    EXPECT_EQ(penalty_text(with({{14, 1}, {35, 7000}}), 10, 5000, 4000),
              QStringLiteral("Наказателно задържане от: 27767 [s]"));
}

TEST(timing_texts, time_up_offer_and_whole_test_end)
{
    const Test_Settings per_question = with({{6, 1}, {33, 5}});
    const int limit = Time_Limit_Seconds(per_question);
    struct Case {
        int Limit_Seconds, Max_Reached;
        bool offer;
    };
    // The offer comes at each whole multiple of the limit except 0 and for that one second only,
    // so a caller that skips second 300 gets none before 600.
    const Case cases[] = {
        {300, 3, true}, {299, 3, false}, {301, 3, false},
        {600, 3, true}, {0, 3, false},   {300, 21, false}, // the last question: nowhere to go
    };
    for (const Case& c : cases) {
        EXPECT_EQ(time_up_offer_due(per_question, c.Limit_Seconds, limit, c.Max_Reached, 21),
                  c.offer)
            << c.Limit_Seconds << " " << c.Max_Reached;
    }
    EXPECT_FALSE(time_up_offer_due(with({{6, 0}, {33, 5}}), 300, limit, 3, 21));
    // The offer needs setting 33; a limit from setting 34 alone does not bring it.
    EXPECT_FALSE(time_up_offer_due(with({{6, 1}, {34, 5}}), 300, 300, 3, 21));
    EXPECT_FALSE(time_up_offer_due(with({{6, 1}}), 5, 1, 3, 21)); // no limit at all
    EXPECT_TRUE(time_up_offer_due(per_question, 300, 0, 3, 21));  // an unset limit counts as 1 s

    const Test_Settings whole_test = with({{34, 20}});
    EXPECT_FALSE(whole_test_time_up(whole_test, 1200, 1200));
    // Time is up only past the limit, at 1201 and not at 1200, and only when setting 34 is set.
    EXPECT_TRUE(whole_test_time_up(whole_test, 1201, 1200));
    EXPECT_FALSE(whole_test_time_up(with({{33, 20}}), 1201, 1200));
}

} // namespace
} // namespace kvizbor
