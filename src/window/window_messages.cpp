/*
 * Shows a numbered catalogue message and gives the answer back as text, where any answer but Yes
 * counts as "No".
 */
#include "window/main_window.h"

namespace kvizbor {

QString Test_Nach::Greska_Otgowor1(std::uint8_t code)
{
    const Message_Context context{state_.Config_Path, state_.info.Test_Id, state_.Min_Questions};
    const auto message = catalogue_message(code, context);
    Q_ASSERT(message);
    if (code == 27)
        c_.mnu_help->menuAction()->setEnabled(
            false); // no view may replace the argument being typed
    const Box_Request request{code, Catalogue_Title, message->text, message->style};
    return services_.messages.show(request) == Box_Answer::Yes ? QStringLiteral("Yes")
                                                               : QStringLiteral("No");
}

// The code serves twice: Fatal_Stop(20) shows message 20 and then passes 20 to end_program.
void Test_Nach::Fatal_Stop(std::uint8_t code)
{
    Greska_Otgowor1(code);
    end_program(code);
}

} // namespace kvizbor
