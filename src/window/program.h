#pragma once
// The real program as kvizbor starts it: Qt's own texts in Bulgarian, its fonts (fontconfig
// read once, the interface font, the designed face: program_fonts.h), the compiled-in bank, the
// real services and the main window. Shared by kvizbor and its start-up benchmark.

#include "content/question_bank.h"
#include "window/main_window.h"
#include "window/real_services.h"

#include <QTranslator>

#include <memory>
#include <optional>

namespace kvizbor {

// Exit status when the compiled-in bank cannot be read (a build that skipped its check).
constexpr int Bank_Failure_Status = 70;

class Program {
public:
    Program(); // once the QApplication exists

    // Loads the compiled-in bank; prints the fault under the program's name, shows it in a stop
    // box and gives false.
    bool load_bank(const char* program_name);
    // The main window with the real services, before its load step.
    Test_Nach& build_window();

private:
    QTranslator qt_bulgarian_;
    std::optional<Question_Bank> bank_;
    Real_Message_Service messages_;
    Real_Popup_Service popups_;
    Real_End_Service end_;
    Real_Clock_Service clock_;
    std::unique_ptr<Test_Nach> window_;
};

} // namespace kvizbor
