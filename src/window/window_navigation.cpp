#include "window/main_window.h"

#include "attempt/answers.h"
#include "window/accessibility.h"

namespace kvizbor {
namespace {

bool unanswered(const QString& code)
{
    return check_answer(code, unanswered_code()) == Answer_Verdict::unanswered;
}

} // namespace

void Test_Nach::Request_Grade()
{
    const int q = state_.counters.Current_Question;
    if (unanswered(state_.Answer_Codes[q])) {
        Greska_Otgowor1(24);
        return;
    }
    // No grade is given before position 2 has been reached, even when the first question is
    // answered.
    if (state_.counters.Max_Reached > 1)
        Grade_Attempt(0);
}

void Test_Nach::Next_Question()
{
    Attempt_Counters& n = state_.counters;
    const Test_Settings& s = state_.settings;
    const int q = n.Current_Question;

    c_.mnu_help->menuAction()->setEnabled(true);
    // A refused move keeps the student on the question: the argument stays open for typing.
    const bool argument_open = !c_.Text_otg[7]->isReadOnly();
    const auto stay = [this, argument_open] { c_.Text_otg[7]->setReadOnly(!argument_open); };
    if (state_.Argument_Flag != 0) {
        bank_.set_argument(q, box_text(c_.Text_otg[7]));
        c_.Text_otg[7]->setReadOnly(true);
    }
    if (state_.Help_Status[q].at(4) == u'1' && s[setting::training_mode] > 0) {
        if (Greska_Otgowor1(26) == QStringLiteral("No")) {
            Explain_Question();
            return;
        }
    }
    if (n.Current_Position == state_.Min_Questions && s[setting::end_at_min_questions] > 0 &&
        s[setting::allow_going_back] < 1) {
        Finish_Program();
        return;
    }
    if (n.Current_Position == state_.info.Question_Count) {
        Greska_Otgowor1(23);
        stay();
        return;
    }

    const bool answered = !unanswered(state_.Answer_Codes[q]);
    if (!answered && s[setting::allow_going_back] < 1 &&
        Greska_Otgowor1(18) == QStringLiteral("No")) {
        stay();
        return;
    }
    if ((answered || s[setting::move_on_unanswered] > 0) &&
        n.Current_Position < state_.info.Question_Count)
        ++n.Current_Position;
    n.Max_Reached = std::max(n.Max_Reached, n.Current_Position);

    give_focus(c_.Text_otg[0]); // before its text: a screen reader reads the new question whole
    Show_Question();
    Restore_Marks();
    Show_Question_Picture();
    Clear_Score_Display();
    Update_Help_Menus();
    const int shown = n.Current_Question;
    if (lock_after_move(state_.Answer_Codes[shown], s, n.Current_Position, n.Max_Reached,
                        Lock_Test::strict))
        Lock_Answers();
    else
        Unlock_Answers();
    if (s[setting::time_per_question_minutes] > 0)
        state_.Limit_Seconds = 0;
    if (state_.geometry[bar::Step_Taken] < 1 && s[setting::answer_column_steps] > 0 &&
        n.Max_Reached > 1)
        Step_Answer_Column();
    else
        state_.geometry[bar::Step_Taken] = 0;
    if (n.Max_Reached > 1)
        Reset_Time_Column();
    c_.cmdTest[5]->setEnabled(true);
}

void Test_Nach::Previous_Question()
{
    Attempt_Counters& n = state_.counters;
    const Test_Settings& s = state_.settings;
    if (n.Max_Reached < 2)
        return;
    // Leaving the question ends a hold of the Help menu for an argument, as every move does.
    c_.mnu_help->menuAction()->setEnabled(true);
    if (state_.Argument_Flag != 0) {
        bank_.set_argument(n.Current_Question, box_text(c_.Text_otg[7]));
        c_.Text_otg[7]->setReadOnly(false);
    }
    if (s[setting::allow_going_back] > 0) {
        give_focus(c_.Text_otg[0]);
        Clear_Score_Display();
        if (n.Current_Position > 1)
            --n.Current_Position;
        if (n.Current_Position > 0)
            Show_Question();
        Restore_Marks();
    }
    Show_Question_Picture();
    if (lock_after_move(state_.Answer_Codes[n.Current_Question], s, n.Current_Position,
                        n.Max_Reached, Lock_Test::inclusive))
        Lock_Answers();
    else
        Unlock_Answers();
    Update_Help_Menus();
    if (s[setting::time_per_question_minutes] > 0)
        state_.Limit_Seconds = 0;
}

void Test_Nach::Clear_Score_Display()
{
    c_.Text_Dru[2]->clear();
    c_.Text_Dru[3]->clear();
}

} // namespace kvizbor
