/*
 * Puts the current question on screen. Show_Question turns the position in the attempt into a bank
 * question number and stores it in state_.counters; Fill_Question_Texts reads it from there, so it
 * has to be set first. The bank holds keys and answers in bank order, and both go through the same
 * Answer_Order on their way to the student.
 */
#include "window/main_window.h"

#include "attempt/presentation.h"
#include "common/text.h"

namespace kvizbor {
namespace {

QString key_of(const Question_Bank& bank, int q)
{
    return fixed_text(bank.item(List_Family::Otgowori, 0, q), 7);
}

} // namespace

void Test_Nach::Show_Question()
{
    Mark_Answers(2);
    Attempt_Counters& n = state_.counters;
    n.Current_Question = static_cast<std::int16_t>(
        Locate_Question(n.Current_Position, state_.settings, state_.order.Order_Multiplier,
                        state_.order.Order_Offset, state_.info.Question_Count));
    const int q = n.Current_Question;

    state_.Single_Choice = Single_Choice_for(key_of(bank_, q), state_.info.Answer_Count,
                                             state_.settings[setting::single_answer_buttons])
                               ? 1
                               : 0;
    c_.Frame[2]->setVisible(state_.Single_Choice != 1);
    c_.Frame[1]->setVisible(state_.Single_Choice == 1);

    Set_Argument_Flag(q);
    Fill_Question_Texts();

    QPlainTextEdit* comment = c_.Text_otg[7];
    // Box 7 has two uses: with the flag set it is writable and starts with bank entry 7 of the
    // question, which the results writer also reads; otherwise it is locked and holds a hint or a
    // single space.
    if (state_.Argument_Flag == 1) {
        Greska_Otgowor1(27);
        comment->setReadOnly(false);
        set_box_text(comment, bank_.item(List_Family::Distrak, q, 7));
    } else {
        comment->setReadOnly(true);
        set_box_text(
            comment,
            state_.settings[setting::help_hints] > 0
                ? QStringLiteral(
                      "Можете да получите чрез менюто Помощ допълнителна информация по въпроса")
                : QStringLiteral(" "));
    }
}

void Test_Nach::Set_Argument_Flag(int q)
{
    state_.Argument_Flag =
        argument_flag(key_of(bank_, q), state_.settings[setting::require_arguments]);
}

void Test_Nach::Fill_Question_Texts()
{
    const Attempt_Counters& n = state_.counters;
    const int q = n.Current_Question;
    const int answers = state_.info.Answer_Count;
    set_box_text(c_.Text_otg[0],
                 question_text_line(n.Current_Position, bank_.item(List_Family::Text_wyp, q, 1)));
    for (int p = 1; p <= answers; ++p)
        c_.Text_otg[p]->setToolTip(
            state_.settings[setting::help_hints] > 0
                ? QStringLiteral("Ползвайте допълнителната информация чрез менюто Помощ")
                : QString());
    c_.Text_otg[0]->setToolTip(
        state_.settings[setting::weight_tooltip] > 0
            ? QStringLiteral("Относителната тежест на въпроса при оценяване е ") +
                  bank_.item(List_Family::Otgowori, 1, q)
            : QString());
    // The key is kept in display order, to match the student's code position by position. With
    // order 3142 and key 0010000, bank answer 3 is correct and stands at position 1, so the stored
    // key has its 1 first.
    state_.Answer_Keys[q] =
        Permute_Code(state_.order.Answer_Order, key_of(bank_, q), u"1", state_.info.Answer_Count);
    for (int p = 1; p <= answers; ++p) {
        // Same mapping as for the key: with order 3142, box 1 gets bank answer 3 and box 2 gets
        // answer 1.
        const int e = state_.order.Answer_Order.at(p - 1).digitValue();
        const QString answer = bank_.item(List_Family::Distrak, q, e);
        set_box_text(c_.Text_otg[p],
                     Answer_Prefix(state_.settings[setting::answer_numbering], p) + answer);
        name_answer(c_, p, answer);
    }
    c_.Text_Dru[1]->setText(
        position_counter(n.Current_Position, n.Max_Reached, state_.info.Question_Count));
}

} // namespace kvizbor
