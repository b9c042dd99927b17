#pragma once
// The run's settings table and grading scale, read once from the configuration file.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvizbor {

// Setting n, wherever it is named, is entry n.
using Test_Settings = std::array<std::int16_t, 70>;

// The settings the program reads, by their number. The names are the keys of the settings
// text that kvizbor-cfg reads and writes; the others are known by number only ("setting.22").
namespace setting {
enum Number : std::size_t {
    shuffle_questions = 0,
    shuffle_answers = 1,
    allow_going_back = 2,
    show_grade = 3,
    explanations = 4,
    training_mode = 5,
    move_on_unanswered = 6,
    penalty_delay = 7,
    end_at_min_questions = 8,
    show_time_label = 9,
    help_hints = 10,
    weight_tooltip = 11,
    allow_clipboard = 12,
    time_column = 13,
    count_down = 14,
    answer_column_steps = 15,
    colour_font_menu = 16,
    reveal_explanation_picture = 17,
    require_registration = 18,
    removal_aid = 19,
    require_arguments = 20,
    single_answer_buttons = 21,
    start_question = 30,
    min_questions = 31,
    results_file_number = 32,
    time_per_question_minutes = 33,
    time_for_test_minutes = 34,
    penalty_seconds_per_question = 35,
    results_output = 36,
    repeat_interval = 38,
    answer_numbering = 40,
    aid_cost_percent = 41,
};
} // namespace setting

struct Grade_Entry {
    std::uint8_t threshold = 0; // a percentage
    QString text;               // the verbal grade
};

// Entry 0 is the fixed lowest grade; entries 1 to last come from the configuration file.
struct Grading_Scale {
    std::array<Grade_Entry, 16> entries{};
    int last = 0;
};

} // namespace kvizbor
