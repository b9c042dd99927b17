#pragma once
// Everything the window knows about the run, apart from its widgets. Created empty (numbers 0,
// texts empty) when the program starts; start-up fills the first part, the attempt the rest.

#include "attempt/order.h"
#include "common/settings.h"
#include "content/question_bank.h"
#include "grading/bars.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kvizbor {

// The highest index of each control array of the main window; every loop over an array runs up
// to its entry: 1 Text_otg, 2 cmdTest, 3 answers, 4 Label1, 5 Text_Dru, 6 klas, 7 Shape_Lenta,
// 8 Otgowor_M, 9 Frame.
using Control_Bounds_Table = std::array<std::uint8_t, 10>;

struct Attempt_Counters {
    std::int16_t Bar_Steps = 0;
    std::int16_t Penalty_Start = 0;
    std::int16_t Current_Position = 0;
    std::int16_t Max_Reached = 0;
    std::int16_t Current_Question = 0;
    std::int16_t Percent_Correct = 0;
};

struct Run_State {
    // Start-up.
    Control_Bounds_Table Control_Bounds{};
    Test_Info info;
    std::uint8_t Drive_Type = 0;
    QString test_folder;  // the real folder that \TEST\ stands for
    QString Config_Path;  // "\TEST\" + Test_Id + ".CFG", as messages show it
    QString Lock_Path;    // "\TEST\" + Test_Id + ".0AS"
    QString Results_Path; // "\TEST\" + Test_Id + file number + extension; empty without output
    std::int16_t Time_Limit_Seconds = 0;
    std::uint8_t Effect_Count = 0;

    // The configuration file.
    Test_Settings settings{};
    std::array<QString, 6> Config_Texts;
    Grading_Scale scale;
    std::uint8_t Min_Questions = 0;

    // The attempt. Per-question arrays are indexed by bank number; entry 0 stands for the state
    // before the first question. Codes and keys hold one "0"/"1" per display position.
    Attempt_Counters counters;
    std::array<QString, 71> Answer_Codes;
    std::array<QString, 71> Answer_Keys;
    std::array<std::uint8_t, 71> Aid_Used{};
    std::array<QString, 71>
        Help_Status; // five status digits: aid, question help, answer help, other, explanation
    std::array<std::uint8_t, 71> Answer_Tries{};
    std::array<std::int16_t, 70> Question_Seconds{}; // indexed by bank number minus 1
    std::uint8_t Argument_Flag = 0;                  // the question on screen takes an argument
    std::uint8_t Single_Choice = 0; // the question on screen uses the option buttons
    Attempt_Order order;            // Answer_Order, Order_Multiplier, Order_Offset

    // The clock.
    std::int32_t Limit_Seconds = 0; // seconds run against the time limit
    std::int32_t Test_Seconds = 0;  // seconds since registration, never reset

    // Results that could not be written: the run then ends like a broken one, its lock file
    // left empty, so that the next start stops until the teacher has looked.
    bool results_lost = false;
    bool tick_running = false; // a tick is being handled; one arriving meanwhile is dropped

    // Layout and bars, in twips.
    std::array<std::array<float, 4>, 71> Layout_Ratios{};
    std::uint8_t First_Bar_Row = 0;
    bool layout_captured = false;
    Bar_Geometry geometry{};
    // The client size the answer column and the strip were measured at, and the client height
    // of the time column's latest measure: the shapes are drawn scaled to the client now.
    std::array<float, 2> bars_measured_at{};
    float clock_measured_at = 0.0f;

    // Pictures.
    std::uint8_t Picture_Mode = 0; // 0 nothing, 1 question picture, 2 explanation picture
    std::int16_t Reveal_Effect = 0;
    std::int32_t Reveal_Step = 0;
    std::vector<std::uint8_t>
        Painted_Tiles; // tile indexes (row × 10 + column) of the last reveal, in order
};

} // namespace kvizbor
