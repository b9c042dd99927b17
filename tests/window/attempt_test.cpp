// The attempt in the real window: registration, order, answers, navigation, grading, the aid.

#include "window_fixture.h"

#include "attempt/answers.h"
#include "common/code_page.h"
#include "common/test_limits.h"

#include <QFile>
#include <QTest>
#include <QTextBlock>

#include <set>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// The accessors go through the window pointer, so they may be called only after start(). They
// return references to the live state: a value needed after a move has to be copied first, as
// several tests do with q().
class window_attempt : public Window_Test {
protected:
    const Run_State& s() const { return window->state(); }
    const Main_Controls& c() const { return window->controls(); }
    int q() const { return s().counters.Current_Question; }

    // Marks the correct answers of the question on screen, or a wrong one.
    void answer(bool correctly = true)
    {
        const QString key = s().Answer_Keys[q()];
        const int answers = s().info.Answer_Count;
        // A correct answer marks each "1" of the key. A wrong one marks a single answer, the one
        // after the first correct answer, going round at the end: with four answers, key "0010"
        // gives (2 + 1) % 4 + 1 = 4, and key "0001" gives (3 + 1) % 4 + 1 = 1.
        for (int p = 1; p <= answers; ++p) {
            const bool mark =
                correctly ? key.at(p - 1) == u'1' : (p == (key.indexOf(u'1') + 1) % answers + 1);
            if (!mark)
                continue;
            // The same answer number has two controls, and Single_Choice says which set the
            // question on screen uses.
            if (s().Single_Choice == 1)
                c().Otgowor_E[p]->click();
            else
                c().Otgowor_M[p]->click();
        }
    }
    void next() { c().cmdTest[4]->click(); }
    void previous() { c().cmdTest[3]->click(); }
    void grade() { c().cmdTest[1]->click(); }
};

} // namespace

TEST_F(window_attempt, registration_with_setting_18_needs_every_field)
{
    write_config({{18, 1}});
    start();
    // Only the class is missing, which is enough for message 4. Nothing may have started by then:
    // the clock stands still, no question is chosen and the name box stays open for another try.
    register_student(QStringLiteral("Иван Петров"), QStringLiteral(" 7"), QString());
    EXPECT_EQ(messages.codes(), std::vector<int>{4});
    EXPECT_FALSE(c().Timer1->isActive());
    EXPECT_EQ(s().counters.Current_Question, 0);
    EXPECT_TRUE(c().Text_Dru[0]->isEnabled());

    // The second try goes to the same window without a restart, so it also shows that a refusal
    // can be put right.
    register_student(QStringLiteral("Иван Петров"), QStringLiteral(" 7"), QStringLiteral("10б"));
    EXPECT_EQ(s().counters.Current_Position, 1);
    EXPECT_EQ(s().counters.Max_Reached, 1);
    EXPECT_EQ(c().Text_Dru[0]->text(), QStringLiteral("Иван Петров"));
    // The class that was entered becomes item 0 of its list and the current one; other tests read
    // it back from there too.
    EXPECT_EQ(c().klas[1]->itemText(0), QStringLiteral("10б"));
    EXPECT_EQ(c().klas[1]->currentIndex(), 0);
    EXPECT_FALSE(c().klas[0]->isEnabled());
    EXPECT_TRUE(c().Timer1->isActive());
    EXPECT_EQ(window->windowTitle(), s().info.topic);
}

TEST_F(window_attempt, an_empty_name_becomes_anonymous_without_setting_18)
{
    write_config({});
    start();
    register_student(QString(), QString(), QString());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(c().Text_Dru[0]->text(), QStringLiteral("Анонимен"));
    EXPECT_EQ(c().klas[0]->itemText(0), QString());
    EXPECT_EQ(s().counters.Current_Position, 1);
    EXPECT_FALSE(c().cmdTest[5]->isVisible()); // setting 19 at 0: no "?"
}

TEST_F(window_attempt, shuffling_visits_every_question_once_with_one_answer_order)
{
    write_config({{0, 1}, {1, 1}, {2, 1}, {6, 1}, {21, 1}});
    start();
    register_student();
    // The question at position 1 is put in before the loop, which then adds the 20 others.
    std::set<int> visited{q()};
    for (int position = 2; position <= 21; ++position) {
        next();
        visited.insert(q());
        EXPECT_EQ(s().counters.Current_Position, position);
    }
    // 21 different numbers with 1 as the smallest and 21 as the largest can only be the numbers 1
    // to 21, each met once.
    EXPECT_EQ(visited.size(), 21u);
    EXPECT_EQ(*visited.begin(), 1);
    EXPECT_EQ(*visited.rbegin(), 21);
    // The order is copied so that sorting leaves the attempt alone. Sorted, it must read "1234":
    // each answer number present once, whatever the shuffle made of it.
    QString order = s().order.Answer_Order;
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, QStringLiteral("1234"));

    // Two steps back from 21 show position 19, while the other two numbers stay at 21.
    previous();
    previous();
    EXPECT_EQ(c().Text_Dru[1]->text(), QStringLiteral("№19/21/21"));
}

TEST_F(window_attempt, keys_and_marks_stay_in_display_order)
{
    write_config({{1, 1}, {2, 1}, {21, 1}});
    start();
    register_student();
    answer();
    EXPECT_EQ(s().Answer_Codes[q()], s().Answer_Keys[q()]);
    // The key follows the order on screen, the bank its own order. The place of the "1" in the key
    // is looked up in Answer_Order to get the number in the bank: with order "3142" and key
    // "0100", place 1 holds "1", so the bank's first answer must be the correct one.
    const int bank_answer =
        s().order.Answer_Order.at(s().Answer_Keys[q()].indexOf(u'1')).digitValue();
    EXPECT_EQ(window->bank().item(List_Family::Otgowori, 0, q()).at(bank_answer - 1), u'1');
    // One click on one answer counts as one try.
    EXPECT_EQ(s().Answer_Tries[q()], 1);
}

TEST_F(window_attempt, refusals_leave_the_state_as_it_was)
{
    write_config({{3, 1}, {2, 0}, {6, 0}, {21, 1}});
    start();
    register_student();
    // This has to be a copy: state() returns a reference, and counters read through it would
    // change along with the attempt and make the comparisons below empty.
    const Attempt_Counters before = s().counters;

    // Both refusals are collected in one list, so their order, 24 and then 18, is checked as well.
    grade(); // unanswered: message 24
    messages.answers = {Box_Answer::No};
    next(); // unanswered without a way back: message 18 answered "No"
    EXPECT_EQ(messages.codes(), (std::vector<int>{24, 18}));
    EXPECT_EQ(s().counters.Current_Position, before.Current_Position);
    EXPECT_EQ(s().counters.Max_Reached, before.Max_Reached);

    messages.answers = {Box_Answer::Yes};
    next(); // "Yes" leaves it unanswered, but without setting 6 the same question comes again
    EXPECT_EQ(s().counters.Current_Position, before.Current_Position);
}

TEST_F(window_attempt, training_mode_offers_the_explanation_before_moving_on)
{
    write_config({{2, 1}, {5, 1}, {21, 1}});
    start();
    register_student();
    answer();
    // "No" here does not merely stay on the question: the window shows the explanation in its
    // place.
    messages.answers = {Box_Answer::No};
    next(); // explanation not viewed: message 26 "No" shows it instead
    EXPECT_EQ(messages.codes(), std::vector<int>{26});
    EXPECT_EQ(s().counters.Current_Position, 1);
    // Character 4 turns to "2" once the explanation has been shown. The position is still 1, so
    // the next press meets the same question with its explanation already viewed.
    EXPECT_EQ(s().Help_Status[q()].at(4), u'2');
    EXPECT_TRUE(c().Text_otg[7]->toPlainText().contains(QStringLiteral("Верен отговор:")));
    EXPECT_FALSE(c().Text_otg[1]->font().bold()); // setting 4 at 0: no marks

    next(); // viewed now: no question asked
    EXPECT_EQ(s().counters.Current_Position, 2);
}

TEST_F(window_attempt, next_on_the_last_position_only_says_so)
{
    write_config({{2, 1}, {6, 1}});
    start();
    register_student();
    for (int i = 1; i < 21; ++i)
        next();
    // Whatever the 20 moves may have shown is cleared, so the list holds just the answer to the
    // last press.
    messages.shown.clear();
    next();
    EXPECT_EQ(messages.codes(), std::vector<int>{23});
    EXPECT_EQ(s().counters.Current_Position, 21);
}

TEST_F(window_attempt, without_a_way_back_the_test_ends_at_the_compulsory_number)
{
    write_config({{2, 0}, {6, 1}, {8, 1}, {31, 5}});
    start();
    register_student();
    // Four moves lead from position 1 to 5, the compulsory number set by setting 31. The answer is
    // set anew for each move.
    for (int i = 1; i < 5; ++i) {
        messages.answers = {Box_Answer::Yes}; // leave the question unanswered
        next();
    }
    EXPECT_EQ(s().counters.Current_Position, 5);
    // Reaching the compulsory number does not end the test yet; the next press does. The question
    // there may still be answered.
    EXPECT_FALSE(end.status);
    next();
    EXPECT_EQ(end.status, 0);
}

TEST_F(window_attempt, an_answered_question_met_again_behind_the_furthest_is_read_only)
{
    write_config({{0, 1}, {2, 1}, {3, 1}, {21, 1}});
    start();
    register_student();
    next();
    answer();
    next();
    // The furthest question is answered too, so both questions compared below have an answer and
    // differ only in where they stand.
    answer();
    previous();
    EXPECT_FALSE(c().Otgowor_E[1]->isEnabled());
    next(); // the furthest position stays changeable
    EXPECT_TRUE(c().Otgowor_E[1]->isEnabled());
}

TEST_F(window_attempt, grading_counts_aided_points_in_single_precision)
{
    // Nine correct answers and one aided correct answer at setting 41 = 10: 98, not 99.
    write_config({{2, 1}, {3, 1}, {6, 1}, {19, 1}, {21, 1}, {31, 10}, {41, 10}});
    start();
    register_student();
    for (int position = 1; position <= 10; ++position) {
        // The aid comes before the answer, on the last of the ten questions only. Points: 9 + 0.9
        // = 9.9 of 10, which is exactly 99 on paper but falls just short of it in single
        // precision, and the dropped fraction leaves 98.
        if (position == 10) {
            messages.answers = {Box_Answer::Yes};
            c().cmdTest[5]->click();
            EXPECT_EQ(s().Aid_Used[q()], 1);
            EXPECT_EQ(s().Help_Status[q()].at(0), u'2');
        }
        answer();
        if (position < 10)
            next();
    }
    // The tenth question is graded where it stands, without a move after it, and still counts.
    grade();
    EXPECT_EQ(s().counters.Percent_Correct, 98);
    // A percentage of two digits is shown with a space in front.
    EXPECT_EQ(c().Text_Dru[2]->text(), QStringLiteral(" 98%"));
    EXPECT_FALSE(c().Otgowor_E[1]->isEnabled()); // the graded answer is locked
}

TEST_F(window_attempt, below_the_compulsory_number_the_percentage_is_kept_but_not_shown)
{
    // The second list holds the lower bounds of the grades: 50 for the first and 65 for the
    // second.
    write_config({{2, 1}, {3, 1}, {6, 1}, {21, 1}, {31, 10}},
                 {{50, QStringLiteral("Среден (3.00)")}, {65, QStringLiteral("Добър (4.00)")}});
    start();
    register_student();
    for (int position = 1; position <= 4; ++position) {
        answer();
        if (position < 4)
            next();
    }
    grade();
    // Four correct answers are measured against the 10 compulsory questions, not against the 4 met
    // so far: 40, not 100. The value is kept in the counters while message 25 comes and the box
    // stays empty.
    EXPECT_EQ(s().counters.Percent_Correct, 40);
    EXPECT_EQ(messages.codes().back(), 25);
    EXPECT_EQ(c().Text_Dru[2]->text(), QString());

    // Eight moves lead from position 4 to 12, leaving 5 to 11 unanswered.
    for (int position = 5; position <= 12; ++position)
        next();
    answer(false);
    grade();
    // Above the compulsory number the questions reached are the measure: 4 of 12 is 33.3 %, shown
    // as 33. That is below the lowest bound of 50, so the grade is one the written list does not
    // contain.
    EXPECT_EQ(s().counters.Percent_Correct, 33);
    EXPECT_EQ(c().Text_Dru[2]->text(), QStringLiteral(" 33%"));
    EXPECT_EQ(c().Text_Dru[3]->text(), QStringLiteral("Слаб (2.00)"));
}

TEST_F(window_attempt, the_explanation_marks_right_and_wrong_answers_and_locks_the_question)
{
    write_config({{4, 1}, {21, 1}});
    start();
    register_student();
    answer(false);
    // Both numbers are places on screen counted from 1, so they serve directly as indexes into the
    // answer texts.
    const int wrong = s().Answer_Codes[q()].indexOf(u'1') + 1;
    const int right = s().Answer_Keys[q()].indexOf(u'1') + 1;
    c().cmdTest[2]->click();
    EXPECT_TRUE(c().Text_otg[right]->font().bold());
    EXPECT_TRUE(c().Text_otg[wrong]->font().underline());
    EXPECT_FALSE(c().Otgowor_E[1]->isEnabled());
    // The second press adds the explanation again below the first. Comparing with the count after
    // one press avoids relying on how often the phrase occurs in a single explanation.
    const QString once = c().Text_otg[7]->toPlainText();
    c().cmdTest[2]->click();
    EXPECT_EQ(c().Text_otg[7]->toPlainText().count(QStringLiteral("Верен отговор:")),
              2 * once.count(QStringLiteral("Верен отговор:")));
    EXPECT_FALSE(c().Picture_T->isVisible());
}

TEST_F(window_attempt, the_explanation_comes_into_view_below_what_the_comment_box_held)
{
    write_config({{5, 1}, {20, 1}, {21, 1}}); // training mode, arguments
    start();
    register_student();
    // Twelve lines come first so that the explanation starts well down the box and has to be
    // scrolled to.
    QStringList argument;
    for (int line = 1; line <= 12; ++line)
        argument << QStringLiteral("Довод, ред %1").arg(line);
    set_box_text(c().Text_otg[7], argument.join(QStringLiteral("\r\n")));
    answer();
    const QPlainTextEdit* box = c().Text_otg[7];
    const QString first = window->bank().item(List_Family::Text_Opis, q(), 1);
    // Collects the block numbers of the lines that equal the explanation's first line. The text is
    // read anew on each call, so the lambda can be used after every press.
    const auto first_lines = [box, &first] {
        std::vector<int> lines;
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == first)
                lines.push_back(b.blockNumber());
        return lines;
    };

    // Below the argument and its separator; pressed again, below the first explanation.
    for (int presses = 1; presses <= 2; ++presses) {
        SCOPED_TRACE(presses);
        c().cmdTest[2]->click();
        const std::vector<int> lines = first_lines();
        // This has to be an ASSERT, since back() on an empty list is undefined. It also shows that
        // each press adds exactly one explanation.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(presses));
        // The cursor at the viewport's corner belongs to the topmost visible line, so this checks
        // the scrolling and not just the text.
        EXPECT_EQ(box->cursorForPosition(QPoint(0, 0)).blockNumber(), lines.back()); // the top line
    }
    EXPECT_TRUE(box_text(box).startsWith(argument.join(QStringLiteral("\r\n")) +
                                         QStringLiteral("\r\n==========\r\n\r\n") + first));
}

TEST_F(window_attempt, the_argument_typed_is_kept_for_the_question)
{
    write_config({{2, 1}, {20, 1}, {21, 1}});
    start();
    register_student();
    // With arguments required, message 27 comes at registration and the help menu is switched off.
    EXPECT_EQ(messages.codes(), std::vector<int>{27});
    EXPECT_FALSE(c().mnu_help->menuAction()->isEnabled());
    set_box_text(c().Text_otg[7], QStringLiteral("Защото A v (A ^ B) = A"));
    // The number is saved before the move, because q() names another question afterwards.
    const int first = q();
    answer();
    next();
    // The argument is stored in the bank as item 7 of the question, and the box is filled again
    // from what was kept when the student returns.
    EXPECT_EQ(window->bank().item(List_Family::Distrak, first, 7),
              QStringLiteral("Защото A v (A ^ B) = A"));
    previous();
    EXPECT_EQ(box_text(c().Text_otg[7]), QStringLiteral("Защото A v (A ^ B) = A"));
}

// What the student types or pastes beyond the longest argument is not taken, wherever the
// cursor stands; the argument up to it is kept whole.
TEST_F(window_attempt, an_argument_is_kept_within_its_limit)
{
    write_config({{2, 1}, {20, 1}, {21, 1}});
    start();
    register_student();
    QPlainTextEdit* box = c().Text_otg[7];
    ASSERT_FALSE(box->isReadOnly());
    set_box_text(box, QStringLiteral("Начало. Край."));
    QTextCursor cursor = box->textCursor();
    // Position 8 lies just after "Начало. ", so the insertion has text on both sides.
    cursor.setPosition(8);
    box->setTextCursor(cursor);
    // The box already holds 13 characters, so 13 of the inserted ones find no room. The cut has to
    // fall on the insertion: the text after the cursor must survive, which the check for "xКрай."
    // shows.
    box->insertPlainText(QString(Most_Argument_Characters, u'x'));
    const QString kept = box->toPlainText();
    EXPECT_EQ(kept.size(), Most_Argument_Characters);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Начало. x")));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("xКрай.")));
    const int first = q();
    answer();
    next();
    EXPECT_EQ(window->bank().item(List_Family::Distrak, first, 7).size(), Most_Argument_Characters);
}

TEST_F(window_attempt, a_refused_move_keeps_the_argument_open)
{
    write_config({{2, 0}, {20, 1}, {21, 1}});
    start();
    register_student();
    set_box_text(c().Text_otg[7], QStringLiteral("Начало на довод"));
    messages.answers = {Box_Answer::No};
    next(); // unanswered without a way back: "No" stays on the question
    // Message 27 from registration stands earlier in the list, so only the last code is compared.
    EXPECT_EQ(messages.codes().back(), 18);
    EXPECT_FALSE(c().Text_otg[7]->isReadOnly());
    // The argument reaches the bank even though the move was refused, and the box stays open, so
    // the student can go on writing.
    EXPECT_EQ(window->bank().item(List_Family::Distrak, q(), 7), QStringLiteral("Начало на довод"));
}

TEST_F(window_attempt, the_help_button_after_registration_opens_the_help_menu)
{
    write_config({{2, 1}, {6, 1}, {10, 1}, {11, 1}});
    start();
    register_student();
    // Question 7 alone offers other information (a single blank); elsewhere the button hides.
    for (int i = 1; i < 7; ++i)
        next();
    ASSERT_EQ(q(), 7);
    EXPECT_TRUE(c().mnu_help_dopuln_pomoshN->isVisible());
    EXPECT_TRUE(c().cmdTest[0]->isVisible());
    EXPECT_EQ(c().cmdTest[0]->text(), QStringLiteral("Помощ"));
    // The menu is answered by a scripted choice, given by object name. It must be set before the
    // click, which opens the menu and takes the choice in one go.
    popups.picks = {QStringLiteral("mnu_help_dopuln_pomoshN")};
    // This is the button that registered the student; once the attempt runs it opens the help menu
    // instead.
    c().cmdTest[0]->click();
    EXPECT_EQ(popups.opened, std::vector<QString>{QStringLiteral("mnu_help")});
    EXPECT_EQ(s().Help_Status[7].at(3), u'2');
    EXPECT_EQ(s().counters.Current_Position, 7); // registration is not repeated
}

// What the student types in the number and class boxes reaches the attempt and the results file
// as typed: the boxes' lists never complete a prefix, whether the student leaves with Tab or
// presses "Въведи" at once.
TEST_F(window_attempt, typed_number_and_class_are_kept_as_typed)
{
    struct Case {
        QString number;
        QString klas;
    };
    // Several values are the beginning of longer list entries: the number list also holds "12" and
    // the class list "11в", so a box that completed prefixes would change "1" or "11".
    const Case cases[] = {
        {QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("2"), QStringLiteral("10")},
        {QStringLiteral("3"), QStringLiteral("11")},
        {QStringLiteral("30"), QStringLiteral("12")},
    };
    for (const Case& typed : cases) {
        SCOPED_TRACE(typed.number.toStdString() + " / " + typed.klas.toStdString());
        // Any file from an earlier round is removed, so the one read below can only come from this
        // round.
        QFile::remove(test_path(QStringLiteral("ZX_TEMA507.CSV")));
        write_config({{36, 1}, {32, 7}});
        start();
        // Key events and focus changes depend on an active window, hence the wait before typing.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        c().Text_Dru[0]->setText(QStringLiteral("Иван Петров"));
        for (const auto& [combo, text] :
             {std::pair{c().klas[0], typed.number}, std::pair{c().klas[1], typed.klas}}) {
            combo->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(combo->lineEdit(), text);
            // Leaving the box is a moment when a completion could replace the text, so the text is
            // compared right after Tab, before registration.
            QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
            EXPECT_EQ(combo->currentText(), text);
        }
        c().cmdTest[0]->click();
        ASSERT_EQ(s().counters.Current_Position, 1);
        EXPECT_EQ(c().klas[0]->itemText(0), typed.number);
        EXPECT_EQ(c().klas[1]->itemText(0), typed.klas);

        messages.answers.push_back(Box_Answer::Yes);
        c().mnuKrajtest->trigger();
        QFile file(test_path(QStringLiteral("ZX_TEMA507.CSV")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = from_1251(file.readAll()).split(QStringLiteral("\r\n"));
        // Guards lines[2], the third line, where the first question's row stands.
        ASSERT_GT(lines.size(), 2);
        const QStringList first_question = lines[2].split(u',');
        // The file has the class before the number, the reverse of the boxes on screen.
        EXPECT_EQ(first_question.mid(1, 2), (QStringList{typed.klas, typed.number}));
        next_run();
    }
}

// Choosing from the list still fills the box with the item chosen.
TEST_F(window_attempt, a_number_and_class_chosen_from_the_list_are_taken)
{
    write_config({});
    start();
    // findText gives -1 for an entry that is not there, which would clear the box; the checks on
    // item 0 would then fail.
    c().klas[0]->setCurrentIndex(c().klas[0]->findText(QStringLiteral("12")));
    c().klas[1]->setCurrentIndex(c().klas[1]->findText(QStringLiteral("11в")));
    c().cmdTest[0]->click();
    EXPECT_EQ(c().klas[0]->itemText(0), QStringLiteral("12"));
    EXPECT_EQ(c().klas[1]->itemText(0), QStringLiteral("11в"));
}
