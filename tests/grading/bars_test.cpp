#include "grading/bars.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

// The shapes as designed: time column, answer column (red, green, white), strip.
const Bar_Shapes designed = {{
    {300, 500, 250, 4100},
    {300, 4580, 250, 20},
    {11500, 6400, 250, 20},
    {11500, 6400, 250, 20},
    {11500, 400, 250, 6000},
    {3720, 7950, 6600, 195},
    {3720, 7950, 20, 200},
}};

Bar_Geometry captured(int Question_Count, int Time_Limit_Seconds)
{
    Bar_Geometry geometry{};
    capture_bar_geometry(geometry, designed, Question_Count, Time_Limit_Seconds);
    return geometry;
}

TEST(grading_bars, capture_takes_whole_steps)
{
    const Bar_Geometry geometry = captured(21, 1200);
    EXPECT_EQ(geometry[bar::Question_Step], 285.0f); // 6000 / 21, remainder dropped
    EXPECT_EQ(geometry[bar::Clock_Step], 3.0f);      // 4100 / 1200
    EXPECT_EQ(geometry[bar::Strip_Step], 5.0f);      // 6600 / 1200
    EXPECT_EQ(geometry[bar::Remaining_Top], 400.0f);
    EXPECT_EQ(geometry[bar::Elapsed_Top], 4580.0f);
    EXPECT_EQ(geometry[bar::Strip_Fill_Width], 20.0f);
    EXPECT_EQ(captured(21, 1)[bar::Clock_Step], 4100.0f); // no limit: the whole height

    // Halves go to even before the division; Step_Taken is not the capture's.
    Bar_Shapes odd = designed;
    odd[4].height = 12.5f;
    odd[0].height = 13.5f;
    odd[5].width = 2.5f;
    Bar_Geometry geometry_odd{};
    geometry_odd[bar::Step_Taken] = 1.0f;
    capture_bar_geometry(geometry_odd, odd, 1, 1);
    EXPECT_EQ(geometry_odd[bar::Question_Step], 12.0f);
    EXPECT_EQ(geometry_odd[bar::Clock_Step], 14.0f);
    EXPECT_EQ(geometry_odd[bar::Strip_Step], 2.0f);
    EXPECT_EQ(geometry_odd[bar::Step_Taken], 1.0f);
    capture_bar_geometry(geometry_odd, odd, 0, 0); // a count below 1 divides by 1
    EXPECT_EQ(geometry_odd[bar::Question_Step], 12.0f);
}

TEST(grading_bars, answer_column_over_a_whole_test)
{
    // 70 questions, 85 units a step: 21 correct answers outgrow the red part's first 20 units.
    Bar_Geometry geometry = captured(70, 1);
    std::int16_t Bar_Steps = 0;
    int correct = 0;
    for (int position = 2; position <= 71; ++position) {
        if (position <= 22 || position % 3 == 0)
            ++correct;
        const Answer_Column_Step step =
            Step_Answer_Column(geometry, Bar_Steps, position, 5, correct);
        ASSERT_TRUE(step.drawn) << position;
        // The white part's lower edge meets the green part's top.
        EXPECT_EQ(geometry[bar::Remaining_Top] + geometry[bar::Remaining_Height],
                  geometry[bar::Correct_Top])
            << position;
        EXPECT_EQ(step.correct.top, geometry[bar::Correct_Top]);
        EXPECT_EQ(step.correct.height, geometry[bar::Correct_Height]);
        if (step.wrong) { // the red part grows upwards from a fixed lower edge
            EXPECT_EQ(step.wrong->top + step.wrong->height, 6420.0f) << position;
            EXPECT_EQ(geometry[bar::Correct_Top] + geometry[bar::Correct_Height], step.wrong->top)
                << position;
        }
    }
    EXPECT_EQ(geometry[bar::Shown_Correct], static_cast<float>(correct));
    EXPECT_EQ(geometry[bar::Remaining_Height], 6000.0f - 70 * 85.0f);
    EXPECT_EQ(geometry[bar::Wrong_Top] + geometry[bar::Wrong_Height], 6420.0f);
}

TEST(grading_bars, white_part_of_21_questions_keeps_15_units)
{
    Bar_Geometry geometry = captured(21, 1);
    std::int16_t Bar_Steps = 0;
    Answer_Column_Step step;
    for (int position = 1; position <= 21; ++position) {
        step = Step_Answer_Column(geometry, Bar_Steps, position, 5, 0);
        ASSERT_TRUE(step.drawn);
        ASSERT_TRUE(step.remaining_height.has_value());
        EXPECT_EQ(*step.remaining_height, 6000.0f - 285.0f * position);
        EXPECT_EQ(step.tally_shown, position >= 5);
    }
    EXPECT_EQ(*step.remaining_height, 15.0f);

    // A step past the bottom takes no negative height, but keeps counting.
    step = Step_Answer_Column(geometry, Bar_Steps, 30, 5, 0);
    EXPECT_TRUE(step.drawn);
    EXPECT_FALSE(step.remaining_height.has_value());
    EXPECT_EQ(geometry[bar::Remaining_Height], -270.0f);
}

TEST(grading_bars, steps_run_ahead_after_going_back_twice)
{
    Bar_Geometry geometry = captured(21, 1);
    std::int16_t Bar_Steps = 0;
    const auto next_to = [&](int position) {
        return Step_Answer_Column(geometry, Bar_Steps, position, 5, 0).drawn;
    };
    EXPECT_TRUE(next_to(2));
    EXPECT_TRUE(next_to(3));
    EXPECT_EQ(Bar_Steps, 2); // plain run forward: one below the position
    EXPECT_TRUE(next_to(3)); // back to 2 and forward again: one extra step
    EXPECT_EQ(Bar_Steps, 3);
    const Bar_Geometry before = geometry;
    EXPECT_FALSE(next_to(3)); // once more: ahead of the position for good
    for (int position = 4; position <= 21; ++position)
        EXPECT_FALSE(next_to(position)) << position;
    EXPECT_EQ(Bar_Steps, 22);
    EXPECT_EQ(geometry, before);

    Bar_Steps = 32767; // held at its end rather than wrapping into drawing again
    EXPECT_FALSE(next_to(21));
    EXPECT_EQ(Bar_Steps, 32767);
}

TEST(grading_bars, correct_step_when_the_total_has_grown)
{
    Bar_Geometry geometry = captured(21, 1);
    std::int16_t Bar_Steps = 0;
    EXPECT_TRUE(Step_Answer_Column(geometry, Bar_Steps, 2, 5, 1).wrong == std::nullopt);
    EXPECT_TRUE(Step_Answer_Column(geometry, Bar_Steps, 3, 5, 1).wrong.has_value());
    // An earlier answer corrected: the next step is a correct one, past steps stay.
    EXPECT_FALSE(Step_Answer_Column(geometry, Bar_Steps, 4, 5, 2).wrong.has_value());
    EXPECT_EQ(geometry[bar::Shown_Correct], 2.0f);
}

TEST(grading_bars, grading_takes_the_step_of_a_question_once)
{
    Bar_Geometry geometry{};
    EXPECT_TRUE(grading_takes_step(geometry, 1));
    EXPECT_FALSE(grading_takes_step(geometry, 1)); // the second press only clears it
    EXPECT_EQ(geometry[bar::Step_Taken], 0.0f);
    EXPECT_TRUE(grading_takes_step(geometry, 1));
    EXPECT_FALSE(grading_takes_step(geometry, 0));
    EXPECT_FALSE(grading_takes_step(geometry, 0));
    EXPECT_EQ(geometry[bar::Step_Taken], 0.0f);
}

TEST(grading_bars, strip)
{
    Bar_Geometry geometry = captured(21, 1); // no limit: full after one line
    Strip_Move move = Step_Strip(geometry, 1);
    EXPECT_TRUE(move.drawn);
    EXPECT_EQ(move.strip_left, 3720.0f + 6600.0f);
    EXPECT_EQ(move.strip_width, 0.0f);
    EXPECT_EQ(move.fill_width, 6620.0f);
    EXPECT_FALSE(Step_Strip(geometry, 1).drawn);
    EXPECT_EQ(geometry[bar::Strip_Fill_Width], 6620.0f);

    geometry = captured(21, 1200);
    move = Step_Strip(geometry, 1200);
    EXPECT_EQ(move.strip_left, 3725.0f);
    EXPECT_EQ(move.strip_width, 6595.0f);
    EXPECT_EQ(move.fill_width, 25.0f);

    geometry = captured(21, 1);
    geometry[bar::Strip_Width] = 6600.5f; // what is left below 1 unit goes to 0
    EXPECT_EQ(Step_Strip(geometry, 1).strip_width, 0.0f);
}

TEST(grading_bars, time_column_steps_until_full)
{
    Bar_Geometry geometry = captured(21, 1200);
    Time_Column_Move move = Step_Time_Column(geometry, 1, 1200);
    EXPECT_TRUE(move.shown);
    EXPECT_TRUE(move.drawn);
    EXPECT_EQ(move.clock_height, 4097.0f);
    EXPECT_EQ(move.elapsed_top, 4577.0f);
    EXPECT_EQ(move.elapsed_height, 23.0f);
    EXPECT_EQ(geometry[bar::Clock_Top], 500.0f); // the remaining part keeps its top
    EXPECT_FALSE(Step_Time_Column(geometry, 0, 1200).shown);

    geometry = captured(21, 2); // 2050 a second: full after two, hidden below 3 seconds
    EXPECT_FALSE(Step_Time_Column(geometry, 1, 2).shown);
    EXPECT_EQ(Step_Time_Column(geometry, 1, 2).clock_height, 0.0f); // below 1 unit: 0
    move = Step_Time_Column(geometry, 1, 2);
    EXPECT_FALSE(move.drawn);
    EXPECT_EQ(geometry[bar::Clock_Ticks], 2.0f);
}

TEST(grading_bars, time_column_reset_for_the_current_window)
{
    // The layout rows as captured on the designed client area, 11880 x 8310.
    const std::array<float, 4> clock_row = {11880.0f / 300, 8310.0f / 500, 11880.0f / 250,
                                            8310.0f / 4100};
    const std::array<float, 4> elapsed_row = {11880.0f / 300, 8310.0f / 4580, 11880.0f / 250,
                                              8310.0f / 20};
    Bar_Geometry geometry = captured(21, 1200);
    Step_Time_Column(geometry, 1, 1200);

    Bar_Geometry whole_test = geometry;
    Reset_Time_Column(whole_test, 20, 16620.0f, clock_row, elapsed_row, 1200);
    EXPECT_EQ(whole_test, geometry); // a whole-test limit runs over the whole test

    Reset_Time_Column(geometry, 0, 16620.0f, clock_row, elapsed_row, 1200);
    EXPECT_FLOAT_EQ(geometry[bar::Clock_Top], 1000.0f);
    EXPECT_FLOAT_EQ(geometry[bar::Clock_Height], 8200.0f);
    EXPECT_FLOAT_EQ(geometry[bar::Elapsed_Top], 9160.0f);
    EXPECT_FLOAT_EQ(geometry[bar::Elapsed_Height], 40.0f);
    EXPECT_EQ(geometry[bar::Clock_Ticks], 0.0f);
    EXPECT_EQ(geometry[bar::Clock_Step], 6.0f); // 8200 / 1200

    const std::array<float, 4> empty_row{}; // a ratio of 0 gives an empty shape, not an endless one
    Reset_Time_Column(geometry, 0, 16620.0f, empty_row, empty_row, 1200);
    EXPECT_EQ(geometry[bar::Clock_Height], 0.0f);
    EXPECT_EQ(geometry[bar::Clock_Step], 0.0f);
}

} // namespace
} // namespace kvizbor
