// The answer column and the strip in the real window: which steps are drawn, where the shapes
// end up, and that they keep the scale of the window they are drawn in.

#include "results_student.h"

#include <cmath>
#include <utility>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

class window_bars : public Student_Window {
protected:
    int tally_visible() const
    {
        // The cast makes the sum an integer, so the result runs from 0 to 3 and a tally drawn only
        // in part shows up as 1 or 2.
        return static_cast<int>(c().Shape_Lenta[2]->isVisible()) + c().Shape_Lenta[3]->isVisible() +
               c().Shape_Lenta[4]->isVisible();
    }
};

} // namespace

TEST_F(window_bars, the_capture_takes_the_designed_measures_of_the_shapes)
{
    write_config({});
    start();
    // The measures are in units of which 15 make a pixel at the captured size. They fit together:
    // the white part ends at 400 + 6000 = 6400, where the green begins, and a question's step is
    // 6000 / 21 = 285.7 with the fraction dropped.
    const std::pair<std::size_t, float> designed[] = {
        {bar::Shown_Correct, 0},       {bar::Wrong_Top, 6400},      {bar::Correct_Top, 6400},
        {bar::Remaining_Top, 400},     {bar::Wrong_Height, 20},     {bar::Correct_Height, 20},
        {bar::Remaining_Height, 6000}, {bar::Question_Step, 285},   {bar::Clock_Top, 500},
        {bar::Elapsed_Top, 4580},      {bar::Clock_Height, 4100},   {bar::Elapsed_Height, 20},
        {bar::Clock_Step, 4100},       {bar::Strip_Left, 3720},     {bar::Strip_Fill_Left, 3720},
        {bar::Strip_Width, 6600},      {bar::Strip_Fill_Width, 20}, {bar::Strip_Step, 6600},
    };
    for (const auto& [entry, value] : designed)
        EXPECT_EQ(bars()[entry], value) << "Bar_Geometry entry " << entry;
}

TEST_F(window_bars, twenty_one_correct_steps_of_285_leave_15_units_of_white)
{
    write_config({{15, 1}, {3, 1}, {2, 1}});
    start();
    // At the captured size the pixel values below are simply units divided by 15.
    resize_client(captured_client());
    register_student();
    for (int position = 1; position < 21; ++position) {
        answer_correctly();
        next();
    }
    // The red part keeps its 20 units under 20 correct steps, and gives them up on the next.
    EXPECT_EQ(bars()[bar::Wrong_Height], 20.0f);
    EXPECT_EQ(bars()[bar::Wrong_Top], 6400.0f);
    answer_correctly();
    grade(); // the last question's step comes from grading
    EXPECT_EQ(bars()[bar::Wrong_Height], 0.0f);
    // The red part has shrunk to nothing at the foot of the column, 6400 + 20.
    EXPECT_EQ(bars()[bar::Wrong_Top], 6420.0f);

    EXPECT_EQ(s().counters.Bar_Steps, 21);
    EXPECT_EQ(bars()[bar::Question_Step], 285.0f);
    // 21 steps of 285 take 5985 of the 6000 units, so 15 remain, which is the one pixel checked
    // below.
    EXPECT_EQ(bars()[bar::Remaining_Height], 15.0f);
    EXPECT_EQ(bars()[bar::Shown_Correct], 21.0f);
    // The white part's lower edge meets the top of the green part.
    EXPECT_EQ(bars()[bar::Remaining_Top] + bars()[bar::Remaining_Height], bars()[bar::Correct_Top]);
    EXPECT_EQ(c().Shape_Lenta[4]->height(), 1);
    // The green part starts at 400 + 15 = 415 units, or 27.7 pixels, and is 20 + 5985 = 6005 high,
    // or 400.3; both are rounded to the nearest pixel.
    EXPECT_EQ(c().Shape_Lenta[3]->geometry(), QRect(767, 28, 17, 400));
    EXPECT_EQ(tally_visible(), 3);
    EXPECT_TRUE(c().Label1[2]->isVisible());
}

TEST_F(window_bars, a_wrong_step_grows_the_red_part_upwards_under_the_green)
{
    write_config({{15, 1}, {6, 1}});
    start();
    resize_client(captured_client());
    register_student();
    answer_wrongly();
    next();

    EXPECT_EQ(bars()[bar::Shown_Correct], 0.0f);
    EXPECT_EQ(bars()[bar::Wrong_Top], 6400.0f - 285.0f);
    EXPECT_EQ(bars()[bar::Wrong_Height], 20.0f + 285.0f);
    // The red part's top is 6115 / 15 = 407.7 and its height 305 / 15 = 20.3, so 408 and 20. The
    // green part, still without a step, is lifted to the same top and keeps its 20 units, one
    // pixel.
    EXPECT_EQ(c().Shape_Lenta[2]->geometry(), QRect(767, 408, 17, 20));
    EXPECT_EQ(c().Shape_Lenta[3]->geometry(), QRect(767, 408, 17, 1));
    EXPECT_EQ(c().Shape_Lenta[4]->height(), (6000 - 285) / 15);

    answer_correctly();
    next();
    EXPECT_EQ(bars()[bar::Shown_Correct], 1.0f);
    // The green part grows upwards from the red one: its top goes from 6115 to 5830, which is
    // 388.7 pixels.
    EXPECT_EQ(c().Shape_Lenta[3]->geometry(), QRect(767, 389, 17, 20));
    EXPECT_EQ(c().Shape_Lenta[2]->geometry(), QRect(767, 408, 17, 20)); // red stays
}

TEST_F(window_bars, the_tally_stays_hidden_below_the_compulsory_number_but_counts)
{
    write_config({{15, 1}, {6, 1}, {2, 1}, {31, 10}});
    start();
    register_student();
    // Eight moves lead to position 9, one short of the compulsory 10. Unanswered questions take
    // steps too.
    for (int position = 1; position < 9; ++position)
        next();
    EXPECT_EQ(s().counters.Bar_Steps, 8);
    EXPECT_EQ(tally_visible(), 0);
    EXPECT_FALSE(c().Label1[2]->isVisible());

    next(); // position 10
    EXPECT_EQ(s().counters.Bar_Steps, 9);
    EXPECT_EQ(tally_visible(), 3);
    EXPECT_TRUE(c().Label1[2]->isVisible());
    // All nine steps are in the measures, including the eight taken while the column was hidden,
    // so it appears up to date.
    EXPECT_EQ(bars()[bar::Remaining_Height], 6000.0f - 9 * 285.0f);
}

TEST_F(window_bars, without_setting_15_the_column_never_moves)
{
    write_config({{6, 1}, {3, 1}});
    start();
    // Taken before registration, so any later movement of the column would show in the comparison
    // at the end.
    const QRect white = c().Shape_Lenta[4]->geometry();
    register_student();
    for (int position = 1; position < 6; ++position) {
        answer_correctly();
        grade();
        next();
    }
    EXPECT_EQ(s().counters.Bar_Steps, 0);
    EXPECT_EQ(tally_visible(), 0);
    EXPECT_EQ(c().Shape_Lenta[4]->geometry(), white);
}

TEST_F(window_bars, a_question_graded_and_then_left_takes_one_step)
{
    write_config({{15, 1}, {6, 1}, {2, 1}, {3, 1}});
    start();
    register_student();
    next();
    EXPECT_EQ(s().counters.Bar_Steps, 1);
    answer_correctly();
    grade();
    // Grading takes the question's step at once, and the move that follows must not take it again:
    // the count stays at 2.
    EXPECT_EQ(s().counters.Bar_Steps, 2);
    next();
    EXPECT_EQ(s().counters.Bar_Steps, 2);
    EXPECT_EQ(bars()[bar::Remaining_Height], 6000.0f - 2 * 285.0f);
}

TEST_F(window_bars, a_step_is_drawn_at_the_scale_of_the_window_now)
{
    write_config({{15, 1}, {6, 1}});
    start();
    resize_client(captured_client() * 2);
    register_student();
    answer_correctly();
    next();
    // Twice the captured size: a twip of the capture is 2/15 pixel.
    const auto at_twice = [](int left, int top, int width, int height) {
        // Scaling and rounding happen in one step on the whole value: a left edge of 11500 gives
        // 1533.3 and so 1533, whereas doubling the captured 767 would give 1534.
        const auto px = [](int twips) { return static_cast<int>(std::lround(twips * 2 / 15.0)); };
        return QRect(px(left), px(top), px(width), px(height));
    };
    EXPECT_EQ(c().Shape_Lenta[3]->geometry(), at_twice(11500, 6400 - 285, 250, 20 + 285));
    EXPECT_EQ(c().Shape_Lenta[4]->geometry(), at_twice(11500, 400, 250, 6000 - 285));
}

TEST_F(window_bars, the_strip_fills_at_once_without_a_time_limit)
{
    write_config({{36, 1}});
    start();
    resize_client(captured_client());
    register_student();
    exit_test();
    EXPECT_TRUE(c().Shape_Lenta[5]->isVisible());
    EXPECT_TRUE(c().Shape_Lenta[6]->isVisible());
    EXPECT_EQ(c().Shape_Lenta[5]->width(), 0);
    // The whole width moves over in a single step: 20 + 6600 = 6620 units, 441 pixels after
    // integer division.
    EXPECT_EQ(c().Shape_Lenta[6]->width(), (20 + 6600) / 15);
    EXPECT_EQ(bars()[bar::Strip_Ticks], 1.0f);
}

TEST_F(window_bars, the_strip_moves_one_step_per_question_under_a_time_limit)
{
    write_config({{36, 1}, {34, 20}});
    start();
    resize_client(captured_client());
    register_student();
    exit_test();
    // 6600 over 1200 seconds: 5 units for each of the 21 question lines.
    EXPECT_EQ(bars()[bar::Strip_Left], 3720.0f + 21 * 5);
    EXPECT_EQ(bars()[bar::Strip_Width], 6600.0f - 21 * 5);
    EXPECT_EQ(bars()[bar::Strip_Fill_Width], 20.0f + 21 * 5);
    // The left edge is (3720 + 105) / 15 = 255 exactly, and the filled part 125 / 15 = 8.3, so 8
    // pixels.
    EXPECT_EQ(c().Shape_Lenta[5]->geometry().left(), 255);
    EXPECT_EQ(c().Shape_Lenta[6]->width(), 8);
}
