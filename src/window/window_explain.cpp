#include "window/main_window.h"

#include "attempt/answers.h"
#include "window/accessibility.h"

#include <QTextBlock>

namespace kvizbor {
namespace {

void set_emphasis(QPlainTextEdit* box, bool bold, bool underline)
{
    QFont font = box->font();
    font.setBold(bold);
    font.setUnderline(underline);
    box->setFont(font);
}

// Scrolls the box so that the line with this number is its top line, as far as the box
// scrolls: the explanation appended below what the box held comes into view.
void show_from_line(QPlainTextEdit* box, int line)
{
    box->moveCursor(QTextCursor::End);
    box->setTextCursor(QTextCursor(box->document()->findBlockByNumber(line)));
    box->ensureCursorVisible();
}

} // namespace

void Test_Nach::Explain_Question()
{
    const int q = state_.counters.Current_Question;
    if (check_answer(state_.Answer_Codes[q], unanswered_code()) == Answer_Verdict::unanswered) {
        Greska_Otgowor1(24);
        return;
    }
    if (state_.settings[setting::training_mode] > 0)
        state_.Help_Status[q][4] = u'2';

    QPlainTextEdit* comment = c_.Text_otg[7];
    give_focus(comment); // before its text: the explanation is the student's next reading
    QString text = box_text(comment);
    if (state_.Argument_Flag != 0) {
        bank_.set_argument(q, text);
        text += QStringLiteral("\r\n==========\r\n");
    }
    // Item n, one past the last, reads empty: the block ends with an empty line.
    const int items = bank_.item_count(List_Family::Text_Opis, q);
    for (int i = 1; i <= items; ++i)
        text += QStringLiteral("\r\n") + bank_.item(List_Family::Text_Opis, q, i);
    set_box_text(comment, text);
    if (items > 0) // each item is one line of the box
        show_from_line(comment, comment->document()->blockCount() - items);

    Lock_Answers();

    std::uint8_t kind = 0;
    if (bank_.picture_kind(Picture_Set::Test_GraW, q) > 0)
        kind = 1;
    if (bank_.picture_kind(Picture_Set::Test_GraO, q) > 0)
        kind = 2;
    state_.Picture_Mode = kind;
    if (kind == 0) {
        c_.Picture_T->hide();
    } else if (kind == 2 && state_.settings[setting::reveal_explanation_picture] <= 0) {
        Load_Viewer_Picture();
        Paint_Viewer();
        c_.Picture_T->show();
    } else if (kind == 2) {
        Start_Reveal();
    }

    if (state_.settings[setting::explanations] > 0)
        Mark_Answers(1);
}

void Test_Nach::Mark_Answers(std::uint8_t mode)
{
    const int answers = state_.info.Answer_Count;
    if (mode == 1) {
        const int q = state_.counters.Current_Question;
        const auto marks =
            answer_marks(state_.Answer_Codes[q], state_.Answer_Keys[q], state_.info.Answer_Count);
        for (int p = 1; p <= answers; ++p) {
            set_emphasis(c_.Text_otg[p], marks[p - 1].bold, marks[p - 1].underline);
            // An answer the aid removed stays removed while the question is on screen.
            mark_answer(c_, p, {marks[p - 1].bold, marks[p - 1].underline, c_.marks[p].removed});
        }
    } else if (mode == 2) {
        for (int p = 1; p <= answers; ++p) {
            set_emphasis(c_.Text_otg[p], false, false);
            mark_answer(c_, p, {});
        }
    }
}

void Test_Nach::Remove_Wrong_Answer()
{
    const int q = state_.counters.Current_Question;
    // A question whose every answer is correct has nothing to remove: the aid does nothing there.
    const auto p = removed_position(q, state_.Answer_Keys[q], state_.info.Answer_Count);
    if (!p)
        return;
    if (Greska_Otgowor1(22) != QStringLiteral("Yes"))
        return;
    c_.cmdTest[5]->setEnabled(false);
    QFont font = c_.Text_otg[*p]->font();
    font.setUnderline(true);
    c_.Text_otg[*p]->setFont(font);
    answer_control(*p)->setEnabled(false);
    Answer_Mark mark = c_.marks[*p];
    mark.removed = true;
    mark_answer(c_, *p, mark);
    state_.Aid_Used[q] = 1;
    state_.Help_Status[q][0] = u'2';
}

} // namespace kvizbor
