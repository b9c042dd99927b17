#pragma once
// The arithmetic behind the three bar indicators: the answer column, the time column and the
// strip. Each step updates Bar_Geometry and returns what the window applies to its shapes;
// nothing here touches a widget or reads the run's state on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kvizbor {

// Live positions and step sizes of the bars, in twips; unnamed entries are never used.
using Bar_Geometry = std::array<float, 31>;

namespace bar {
inline constexpr std::size_t Shown_Correct = 0;
inline constexpr std::size_t Wrong_Top = 1;
inline constexpr std::size_t Correct_Top = 2;
inline constexpr std::size_t Remaining_Top = 3;
inline constexpr std::size_t Wrong_Height = 4;
inline constexpr std::size_t Correct_Height = 5;
inline constexpr std::size_t Remaining_Height = 6;
inline constexpr std::size_t Question_Step = 7;
inline constexpr std::size_t Step_Taken = 9;
inline constexpr std::size_t Clock_Top = 11;
inline constexpr std::size_t Elapsed_Top = 12;
inline constexpr std::size_t Clock_Height = 15;
inline constexpr std::size_t Elapsed_Height = 16;
inline constexpr std::size_t Clock_Ticks = 19;
inline constexpr std::size_t Clock_Step = 20;
inline constexpr std::size_t Strip_Left = 21;
inline constexpr std::size_t Strip_Fill_Left = 22;
inline constexpr std::size_t Strip_Width = 25;
inline constexpr std::size_t Strip_Fill_Width = 26;
inline constexpr std::size_t Strip_Ticks = 29;
inline constexpr std::size_t Strip_Step = 30;
} // namespace bar

// A shape's place and size in twips.
struct Shape_Box {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// Shape_Lenta(0) to Shape_Lenta(6) as the layout capture sees them.
using Bar_Shapes = std::array<Shape_Box, 7>;

// Fills the entries the layout capture owns; Step_Taken and the unnamed entries stay as they
// are. A step is the rounded length divided by the count with the remainder dropped, so a bar
// never overshoots; a count below 1 counts as 1.
void capture_bar_geometry(Bar_Geometry& geometry, const Bar_Shapes& shapes, int Question_Count,
                          int Time_Limit_Seconds);

// Grading's turn: true when it takes the step of the question on screen (Step_Taken below 1 and
// setting 15 positive), which it then marks as taken; otherwise Step_Taken is cleared.
bool grading_takes_step(Bar_Geometry& geometry, std::int16_t answer_column_steps);

struct Vertical_Span {
    float top = 0.0f;
    float height = 0.0f;
};

struct Answer_Column_Step {
    bool drawn = false; // false: Bar_Steps is ahead of the position, nothing changes
    // true: show Shape_Lenta(2) to (4) and Label1(2); false: hide the three shapes
    bool tally_shown = false;
    Vertical_Span correct;                 // Shape_Lenta(3)
    std::optional<float> remaining_height; // Shape_Lenta(4); a negative height is not applied
    std::optional<Vertical_Span> wrong;    // Shape_Lenta(2), on a wrong step only
};

// One step of the answer column. correct_count is the number of correct answers in the whole
// bank now; the step is a correct one when it has grown past those already shown.
Answer_Column_Step Step_Answer_Column(Bar_Geometry& geometry, std::int16_t& Bar_Steps,
                                      int Current_Position, int Min_Questions, int correct_count);

// The strip is shown on every step, moved only until it is full.
struct Strip_Move {
    bool drawn = false;
    float strip_left = 0.0f;  // Shape_Lenta(5)
    float strip_width = 0.0f; // Shape_Lenta(5)
    float fill_width = 0.0f;  // Shape_Lenta(6)
};

Strip_Move Step_Strip(Bar_Geometry& geometry, int Time_Limit_Seconds);

struct Time_Column_Move {
    bool shown = false; // Shape_Lenta(0) and (1): setting 13 positive and a limit of 3 s or more
    bool drawn = false; // false: the column is full
    float clock_height = 0.0f;   // Shape_Lenta(0)
    float elapsed_top = 0.0f;    // Shape_Lenta(1)
    float elapsed_height = 0.0f; // Shape_Lenta(1)
};

// One second on the time column.
Time_Column_Move Step_Time_Column(Bar_Geometry& geometry, std::int16_t time_column,
                                  int Time_Limit_Seconds);

// The time column back to its full size for the current client height, from the layout rows of
// Shape_Lenta(0) and Shape_Lenta(1) (client width / left, client height / top, client width /
// width, client height / height). Does nothing under a whole-test limit (setting 34 positive),
// where the column runs over the whole test. The shapes move on the next step.
void Reset_Time_Column(Bar_Geometry& geometry, std::int16_t time_for_test_minutes,
                       float client_height, std::span<const float, 4> clock_row,
                       std::span<const float, 4> elapsed_row, int Time_Limit_Seconds);

} // namespace kvizbor
