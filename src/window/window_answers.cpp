/*
 * Carries the student's marks between the buttons and the answer code of the current question. A
 * click stores a new code and counts a try, while Restore_Marks sets the buttons from the stored
 * code. Restoring and locking reach either button set through answer_control, so Single_Choice
 * must already suit the question.
 */
#include "window/main_window.h"

#include "attempt/answers.h"

namespace kvizbor {

void Test_Nach::Otgowor_E_Click(int index)
{
    const int q = state_.counters.Current_Question;
    state_.Answer_Codes[q] = option_click(index);
    // The buttons are not exclusive by themselves: the code decides which one is marked.
    for (int p = 1; p <= state_.info.Answer_Count; ++p)
        c_.Otgowor_E[p]->setChecked(p == index);
    Count_Answer_Try();
}

void Test_Nach::Otgowor_M_Click(int index)
{
    const int q = state_.counters.Current_Question;
    state_.Answer_Codes[q] =
        check_click(state_.Answer_Codes[q], index, c_.Otgowor_M[index]->isChecked());
    Count_Answer_Try();
}

void Test_Nach::Count_Answer_Try()
{
    std::uint8_t& tries = state_.Answer_Tries[state_.counters.Current_Question];
    tries = count_try(tries);
}

QAbstractButton* Test_Nach::answer_control(int p) const
{
    if (state_.Single_Choice == 1)
        return c_.Otgowor_E[p];
    return c_.Otgowor_M[p];
}

// The code needs at least Answer_Count characters. Positions start at 1 but characters at 0, so
// "0100" marks button 2.
void Test_Nach::Restore_Marks()
{
    const QString& code = state_.Answer_Codes[state_.counters.Current_Question];
    for (int p = 1; p <= state_.info.Answer_Count; ++p)
        answer_control(p)->setChecked(code.at(p - 1) == u'1');
}

void Test_Nach::Lock_Answers()
{
    for (int p = 1; p <= state_.info.Answer_Count; ++p)
        answer_control(p)->setEnabled(false);
    c_.cmdTest[5]->setEnabled(false);
    c_.Text_otg[7]->setReadOnly(true);
    c_.mnu_help->menuAction()->setEnabled(true);
}

// Only the answer buttons are enabled again; the other controls stay as Lock_Answers left them.
void Test_Nach::Unlock_Answers()
{
    for (int p = 1; p <= state_.info.Answer_Count; ++p)
        answer_control(p)->setEnabled(true);
}

} // namespace kvizbor
