/*
 * Advances three bar indicators by arithmetic on one shared float array, which holds their
 * positions, sizes, step lengths and progress counters. The layout capture has to fill that array
 * first, since the step functions use its lengths and counters unchecked. Each step function
 * changes the entries in place and returns the new values for the caller to apply to its shapes.
 * In each bar, one part loses the length that another gains.
 */
#include "grading/bars.h"

#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvizbor {
namespace {

// The rounded length (halves to even) divided by the count, remainder dropped.
float whole_step(float length, int count)
{
    if (!std::isfinite(length))
        return 0.0f;
    // A step can be 0 when the length is shorter than the count: 50 over 60 gives 0, while 1000
    // over 30 gives 33 and leaves 10 uncovered after 30 steps.
    return static_cast<float>(round_half_even(length) / std::max(count, 1));
}

// A measure scaled to the client size from its layout ratio; a ratio that no designed control
// can have (0 or beyond any number) gives 0 instead of an endless shape.
float scaled_measure(float client, float ratio)
{
    // The ratio is client size over measure, so dividing by it restores the measure: 6000 with
    // ratio 4 gives 1500.
    return std::isfinite(ratio) && ratio != 0.0f ? client / ratio : 0.0f;
}

} // namespace

void capture_bar_geometry(Bar_Geometry& geometry, const Bar_Shapes& shapes, int Question_Count,
                          int Time_Limit_Seconds)
{
    const Shape_Box& clock = shapes[0];
    const Shape_Box& elapsed = shapes[1];
    const Shape_Box& wrong = shapes[2];
    const Shape_Box& correct = shapes[3];
    const Shape_Box& remaining = shapes[4];
    const Shape_Box& strip = shapes[5];
    const Shape_Box& strip_fill = shapes[6];

    geometry[bar::Shown_Correct] = 0.0f;
    geometry[bar::Wrong_Top] = wrong.top;
    geometry[bar::Correct_Top] = correct.top;
    geometry[bar::Remaining_Top] = remaining.top;
    geometry[bar::Wrong_Height] = wrong.height;
    geometry[bar::Correct_Height] = correct.height;
    geometry[bar::Remaining_Height] = remaining.height;
    // The unanswered part is what the steps use up, so its full height sets the step: 3000 over 20
    // questions gives 150.
    geometry[bar::Question_Step] = whole_step(remaining.height, Question_Count);

    geometry[bar::Clock_Top] = clock.top;
    geometry[bar::Elapsed_Top] = elapsed.top;
    geometry[bar::Clock_Height] = clock.height;
    geometry[bar::Elapsed_Height] = elapsed.height;
    geometry[bar::Clock_Ticks] = 0.0f;
    geometry[bar::Clock_Step] = whole_step(clock.height, Time_Limit_Seconds);

    geometry[bar::Strip_Left] = strip.left;
    geometry[bar::Strip_Fill_Left] = strip_fill.left;
    geometry[bar::Strip_Width] = strip.width;
    geometry[bar::Strip_Fill_Width] = strip_fill.width;
    geometry[bar::Strip_Ticks] = 0.0f;
    geometry[bar::Strip_Step] = whole_step(strip.width, Time_Limit_Seconds);
}

bool grading_takes_step(Bar_Geometry& geometry, std::int16_t answer_column_steps)
{
    // The flag blocks one call only: with a positive setting, successive calls give true, false,
    // true.
    const bool takes = geometry[bar::Step_Taken] < 1.0f && answer_column_steps > 0;
    geometry[bar::Step_Taken] = takes ? 1.0f : 0.0f;
    return takes;
}

Answer_Column_Step Step_Answer_Column(Bar_Geometry& geometry, std::int16_t& Bar_Steps,
                                      int Current_Position, int Min_Questions, int correct_count)
{
    // Held at its end rather than wrapping round, so a column that ran ahead stays still.
    if (Bar_Steps < std::numeric_limits<std::int16_t>::max())
        ++Bar_Steps;
    Answer_Column_Step step;
    // The counter has already risen here, even though nothing is drawn. At position 5, a count of
    // 4 becomes 5 and draws; the next call makes it 6 and leaves the geometry alone.
    if (Bar_Steps > Current_Position)
        return step;
    step.drawn = true;
    step.tally_shown = Current_Position >= Min_Questions;

    float& shown_correct = geometry[bar::Shown_Correct];
    float& wrong_top = geometry[bar::Wrong_Top];
    float& wrong_height = geometry[bar::Wrong_Height];
    float& correct_top = geometry[bar::Correct_Top];
    float& correct_height = geometry[bar::Correct_Height];
    float& remaining_height = geometry[bar::Remaining_Height];
    const float question_step = geometry[bar::Question_Step];

    // At most one correct answer is caught up per step: with 3 shown and a count of 5, two steps
    // are correct and the third is wrong.
    const bool correct_step = static_cast<float>(correct_count) > shown_correct;
    if (correct_step)
        shown_correct += 1.0f;

    // The initial sliver of a part gives way once more answers are shown than it is high.
    if (wrong_height < shown_correct) {
        // Lowering the top by the removed height keeps the bottom edge in place: top 1000, height
        // 2 becomes 1002 and 0. This precedes the growth below, so the comparison sees the height
        // without the new step.
        wrong_top += wrong_height;
        wrong_height = 0.0f;
    }
    if (correct_height < shown_correct) {
        correct_top += correct_height;
        correct_height = 0.0f;
    }

    correct_top -= question_step;
    correct_height += question_step;
    remaining_height -= question_step;
    if (remaining_height >= 0.0f)
        step.remaining_height = remaining_height;

    if (!correct_step) {
        // A wrong step undoes the correct part's growth but keeps its upward shift, and the wrong
        // part fills the gap. With step 150, correct 2000/600 and wrong 2600/300 (top/height)
        // become 1850/600 and 2450/450.
        correct_height -= question_step;
        wrong_top -= question_step;
        wrong_height += question_step;
        step.wrong = Vertical_Span{wrong_top, wrong_height};
    }
    step.correct = Vertical_Span{correct_top, correct_height};
    return step;
}

Strip_Move Step_Strip(Bar_Geometry& geometry, int Time_Limit_Seconds)
{
    Strip_Move move;
    float& ticks = geometry[bar::Strip_Ticks];
    // A limit of 60 allows 60 moves, at ticks 0 to 59; a limit of 0 allows none.
    if (ticks > static_cast<float>(Time_Limit_Seconds - 1))
        return move;

    const float step = geometry[bar::Strip_Step];
    float& width = geometry[bar::Strip_Width];
    ticks += 1.0f;
    geometry[bar::Strip_Left] += step;
    // The left edge advanced by the same step, so the right edge stays put.
    width -= step;
    if (width < 1.0f)
        width = 0.0f;
    geometry[bar::Strip_Fill_Width] += step;

    move.drawn = true;
    move.strip_left = geometry[bar::Strip_Left];
    move.strip_width = width;
    move.fill_width = geometry[bar::Strip_Fill_Width];
    return move;
}

Time_Column_Move Step_Time_Column(Bar_Geometry& geometry, std::int16_t time_column,
                                  int Time_Limit_Seconds)
{
    Time_Column_Move move;
    // Set before the early return, so a full column still reports its visibility. A hidden column
    // keeps advancing too.
    move.shown = time_column > 0 && Time_Limit_Seconds >= 3;
    float& ticks = geometry[bar::Clock_Ticks];
    if (ticks > static_cast<float>(Time_Limit_Seconds - 1))
        return move;

    const float step = geometry[bar::Clock_Step];
    float& clock_height = geometry[bar::Clock_Height];
    ticks += 1.0f;
    // The elapsed part grows upwards from a fixed bottom edge, while the clock part keeps its top
    // and shrinks from below.
    geometry[bar::Elapsed_Top] -= step;
    clock_height -= step;
    if (clock_height < 1.0f)
        clock_height = 0.0f;
    geometry[bar::Elapsed_Height] += step;

    move.drawn = true;
    move.clock_height = clock_height;
    move.elapsed_top = geometry[bar::Elapsed_Top];
    move.elapsed_height = geometry[bar::Elapsed_Height];
    return move;
}

void Reset_Time_Column(Bar_Geometry& geometry, std::int16_t time_for_test_minutes,
                       float client_height, std::span<const float, 4> clock_row,
                       std::span<const float, 4> elapsed_row, int Time_Limit_Seconds)
{
    if (time_for_test_minutes > 0)
        return;
    constexpr std::size_t top = 1;
    constexpr std::size_t height = 3;
    geometry[bar::Clock_Top] = scaled_measure(client_height, clock_row[top]);
    geometry[bar::Clock_Height] = scaled_measure(client_height, clock_row[height]);
    geometry[bar::Elapsed_Top] = scaled_measure(client_height, elapsed_row[top]);
    geometry[bar::Elapsed_Height] = scaled_measure(client_height, elapsed_row[height]);
    geometry[bar::Clock_Ticks] = 0.0f;
    // Uses the height just restored, so it must follow that assignment: client height 9000 with
    // ratio 3 gives 3000, and a limit of 60 a step of 50.
    geometry[bar::Clock_Step] = whole_step(geometry[bar::Clock_Height], Time_Limit_Seconds);
}

} // namespace kvizbor
