#pragma once
// Everything the window knows about the run, apart from its widgets. Created empty (numbers 0,
// texts empty) when the program starts; start-up fills the first part, the attempt the rest.

#include "common/settings.h"
#include "content/question_bank.h"

#include <QString>

#include <array>
#include <cstdint>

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

    // The attempt.
    Attempt_Counters counters;
    std::uint8_t Argument_Flag = 0;  // the question on screen takes an argument
    std::uint8_t Single_Choice = 0;  // the question on screen uses the option buttons
};

}  // namespace kvizbor
