/*
 * Grades the attempt so far and shows the result. Positions become bank numbers, each question's
 * code, key, weight and aid use go to grade_answers, and the percentage it returns is stored in
 * the counters before the two grade boxes are filled from there. An empty outcome leaves counters,
 * boxes and answers untouched.
 */
#include "window/main_window.h"

#include "attempt/answers.h"
#include "grading/grading.h"
#include "window/accessibility.h"

namespace kvizbor {

void Test_Nach::Grade_Attempt(std::uint8_t Silent)
{
    // A reference, not a copy: the percentage stored below through state_.counters is the one the
    // announcement and the box then read through n.
    const Attempt_Counters& n = state_.counters;
    const Test_Settings& s = state_.settings;
    // Grading always walks the positions with the order's formula, which is the identity
    // without shuffling.
    const auto bank_number_at = [this](int position) {
        return ordered_number(position, state_.order.Order_Multiplier, state_.order.Order_Offset,
                              state_.info.Question_Count);
    };
    const auto answer_of = [this](int e) {
        return Graded_Answer{state_.Answer_Codes[e], state_.Answer_Keys[e],
                             question_weight(bank_.item(List_Family::Otgowori, 1, e)),
                             state_.Aid_Used[e]};
    };
    const auto outcome = grade_answers(n.Current_Position, state_.Min_Questions,
                                       s[setting::aid_cost_percent], bank_number_at, answer_of);
    if (!outcome)
        return;
    state_.counters.Percent_Correct = outcome->Percent_Correct;

    if (grading_takes_step(state_.geometry, s[setting::answer_column_steps]))
        Step_Answer_Column();
    c_.Text_Dru[2]->setVisible(s[setting::show_grade] > 0);
    c_.Text_Dru[3]->setVisible(s[setting::show_grade] > 0);
    // Silent holds back only this message and the announcement; the column step, the boxes and the
    // lock ignore it.
    if (!outcome->compulsory_reached && Silent == 0)
        Greska_Otgowor1(25);
    if (outcome->compulsory_reached) {
        // The student who asked is taken to the percentage and hears the grade with it.
        if (Silent == 0)
            announce(c_.Text_Dru[2],
                     grade_words(n.Percent_Correct, verbal_grade(state_.scale, n.Percent_Correct)));
        c_.Text_Dru[2]->setText(percent_box_text(n.Percent_Correct));
        Show_Verbal_Grade();
    }
    // An unanswered current question is not locked by grading.
    if (state_.Answer_Codes[n.Current_Question] != unanswered_code())
        Lock_Answers();
}

void Test_Nach::Show_Verbal_Grade()
{
    c_.Text_Dru[3]->setText(verbal_grade(state_.scale, state_.counters.Percent_Correct));
}

} // namespace kvizbor
