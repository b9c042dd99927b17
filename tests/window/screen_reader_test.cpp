// What a blind student needs of the window beyond names: the kind of each answer control, the
// answer texts in the option names, the marks of an explanation in words, Enter on the command
// buttons and the focus on the student's next piece of work.

#include "window_fixture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

#include <functional>
#include <optional>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// Checks what the window tells a screen reader by asking the accessibility interface of its
// controls, not the widgets' own properties. A test writes its settings, starts the window,
// usually registers a student, then acts through clicks, keys or accessible actions and reads back
// roles, names, descriptions and states. Where the outcome matters to the test run itself, it is
// compared with the window's state, such as the answer code or the current position. Focus and the
// Enter key are tested on the same real window.
QAccessibleInterface* access(QWidget* control)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control);
    EXPECT_NE(interface, nullptr) << control->objectName().toStdString();
    return interface;
}

// When a widget has no accessible description, Qt hands out its tooltip here, so unmarked controls
// can still return text.
QString description(QWidget* control)
{
    return access(control)->text(QAccessible::Description);
}

// What an option button reports while it carries no mark. Finding it again shows that a mark has
// been taken away.
const QString Option_Tooltip = QStringLiteral("За въвеждане номера на правилния отговор");

class window_screen_reader : public Window_Test {
protected:
    const Main_Controls& c() const { return window->controls(); }
    // The answer code of the question on screen, one character per answer place. It is looked up
    // afresh on each call, so it follows both clicks and moves to another question.
    const QString& code() const
    {
        return window->state().Answer_Codes[window->state().counters.Current_Question];
    }
};

} // namespace

TEST_F(window_screen_reader,
       answer_controls_are_read_out_as_radio_buttons_or_check_boxes_in_a_group)
{
    struct Case {
        int single_answer_buttons;
        int frame;
        QAccessible::Role role;
        QString group;
    };
    const std::array<Case, 2> cases = {{
        {1, 1, QAccessible::RadioButton, QStringLiteral("Отговори с един избор")},
        {0, 2, QAccessible::CheckBox, QStringLiteral("Отговори с няколко избора")},
    }};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.single_answer_buttons);
        next_run();
        write_config({{21, k.single_answer_buttons}});
        start();
        register_student();
        QWidget* frame = c().Frame[static_cast<std::size_t>(k.frame)];
        EXPECT_EQ(access(frame)->role(), QAccessible::Grouping);
        EXPECT_EQ(access(frame)->text(QAccessible::Name), k.group);
        for (int p = 1; p <= 4; ++p) {
            QWidget* control =
                k.frame == 1 ? static_cast<QWidget*>(c().Otgowor_E[p]) : c().Otgowor_M[p];
            EXPECT_EQ(access(control)->role(), k.role) << p;
            EXPECT_TRUE(access(control)->state().checkable) << p;
            EXPECT_EQ(access(control)->parent()->object(), frame);
        }
    }
}

TEST_F(window_screen_reader, an_option_button_reports_the_mark_the_answer_code_decides)
{
    write_config({{21, 1}});
    start();
    register_student();
    const auto checked = [this](int p) { return access(c().Otgowor_E[p])->state().checked != 0; };
    c().Otgowor_E[2]->click();
    c().Otgowor_E[4]->click();
    EXPECT_EQ(code(), QStringLiteral("000100"));
    EXPECT_FALSE(checked(2));
    EXPECT_TRUE(checked(4));

    // A screen reader's own action is a click: it goes through the answer code, and clicking the
    // marked option again keeps it marked.
    QAccessibleActionInterface* action = access(c().Otgowor_E[3])->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    action->doAction(QAccessibleActionInterface::toggleAction());
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(code(), QStringLiteral("001000"));
    EXPECT_TRUE(checked(3));
    EXPECT_FALSE(checked(4));
    EXPECT_EQ(window->state().Answer_Tries[1], 4);

    // A locked answer cannot be changed through the screen reader either.
    window->Lock_Answers();
    EXPECT_FALSE(access(c().Otgowor_E[1])
                     ->actionInterface()
                     ->actionNames()
                     .contains(QAccessibleActionInterface::toggleAction()));
    access(c().Otgowor_E[1])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(code(), QStringLiteral("001000"));
}

TEST_F(window_screen_reader, every_question_names_its_answers_by_their_texts)
{
    write_config({{2, 1}, {21, 1}, {40, 5}});
    start();
    EXPECT_EQ(access(c().Otgowor_E[3])->text(QAccessible::Name), QStringLiteral("Отговор 3"));
    register_student();
    c().Otgowor_E[2]->click();
    c().cmdTest[4]->click();
    ASSERT_EQ(window->state().counters.Current_Position, 2);
    // The numbering prefix (" C.  ") stays in the box; the name carries the number, and the
    // signs, in words.
    for (QWidget* control :
         {static_cast<QWidget*>(c().Otgowor_E[3]), static_cast<QWidget*>(c().Otgowor_M[3]),
          static_cast<QWidget*>(c().Text_otg[3])})
        EXPECT_EQ(access(control)->text(QAccessible::Name), QStringLiteral("Отговор 3: A или B"))
            << control->objectName().toStdString();

    c().cmdTest[3]->click();
    EXPECT_EQ(access(c().Otgowor_E[3])->text(QAccessible::Name),
              QStringLiteral("Отговор 3: A или (A и B) > A и (A или B)"));
}

TEST_F(window_screen_reader, explanation_and_aid_marks_are_told_in_words_until_the_next_question)
{
    // Question 1: answer 2 is correct. The student chooses answer 1, which the aid then removes.
    write_config({{4, 1}, {19, 1}, {21, 1}});
    start();
    register_student();
    std::vector<QString> unmarked;
    for (int p = 1; p <= 4; ++p)
        unmarked.push_back(description(c().Text_otg[p]));
    c().Otgowor_E[1]->click();
    messages.answers = {Box_Answer::Yes};
    window->cmdTest_Click(5);
    EXPECT_EQ(description(c().Otgowor_E[1]), QStringLiteral("премахнат от помощта"));
    EXPECT_EQ(description(c().Text_otg[1]), QStringLiteral("премахнат от помощта"));
    EXPECT_EQ(description(c().Otgowor_E[2]), Option_Tooltip);

    window->cmdTest_Click(2);
    EXPECT_EQ(description(c().Otgowor_E[1]), QStringLiteral("грешно избран, премахнат от помощта"));
    EXPECT_EQ(description(c().Otgowor_E[2]), QStringLiteral("верен отговор"));
    EXPECT_EQ(description(c().Text_otg[2]), QStringLiteral("верен отговор"));
    EXPECT_EQ(description(c().Otgowor_E[3]), Option_Tooltip);

    window->cmdTest_Click(4);
    ASSERT_EQ(window->state().counters.Current_Position, 2);
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(description(c().Otgowor_E[p]), Option_Tooltip) << p;
        EXPECT_EQ(description(c().Text_otg[p]), unmarked[static_cast<std::size_t>(p - 1)]) << p;
    }
}

TEST_F(window_screen_reader, enter_and_keypad_enter_click_the_focused_command_button)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::array<Case, 2> cases = {{
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    }};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        next_run();
        write_config({{6, 1}, {2, 1}});
        start();
        const Main_Controls& controls = c();
        controls.Text_Dru[0]->setText(QStringLiteral("Иван Петров"));
        controls.klas[0]->setEditText(QStringLiteral(" 7"));
        controls.klas[1]->setEditText(QStringLiteral("10б"));
        QTest::keyClick(controls.cmdTest[0], k.key, k.modifiers);
        ASSERT_EQ(window->state().counters.Current_Position, 1) << "Enter on \"Въведи\" registers";

        QTest::keyClick(controls.cmdTest[4], k.key, k.modifiers);
        EXPECT_EQ(window->state().counters.Current_Position, 2);
        // A held key repeats its press: the move is not repeated.
        QKeyEvent repeated(QEvent::KeyPress, k.key, k.modifiers, QString(), true);
        QApplication::sendEvent(controls.cmdTest[4], &repeated);
        EXPECT_EQ(window->state().counters.Current_Position, 2);
        // Enter with Ctrl is no click: Ctrl belongs to the clipboard guard.
        QTest::keyClick(controls.cmdTest[4], k.key, k.modifiers | Qt::ControlModifier);
        EXPECT_EQ(window->state().counters.Current_Position, 2);
    }
}

TEST_F(window_screen_reader, focus_moves_to_the_students_next_piece_of_work)
{
    write_config({{2, 1}, {3, 1}, {4, 1}, {6, 1}, {18, 1}});
    start();
    EXPECT_EQ(window->focusWidget(), c().Text_Dru[0]) << "the window opens on the name";

    // A refused registration (message 4) leaves the focus where it was.
    c().cmdTest[0]->setFocus();
    c().cmdTest[0]->click();
    ASSERT_EQ(messages.codes(), std::vector<int>{4});
    EXPECT_EQ(window->focusWidget(), c().cmdTest[0]);

    register_student();
    EXPECT_EQ(window->focusWidget(), c().Text_otg[0]) << "after registration";
    for (int move : {4, 3}) {
        c().cmdTest[move]->setFocus();
        window->cmdTest_Click(move);
        EXPECT_EQ(window->focusWidget(), c().Text_otg[0])
            << "after the move of cmdTest(" << move << ")";
    }

    c().mnu_help_Za_Test->trigger();
    EXPECT_EQ(window->focusWidget(), c().Text_otg[7]) << "after a Help item";

    c().Otgowor_E[1]->click();
    c().cmdTest[2]->setFocus();
    window->cmdTest_Click(2);
    EXPECT_EQ(window->focusWidget(), c().Text_otg[7]) << "after the explanation";

    // "Оцени" on an unanswered question refuses with message 24: no move, no focus change.
    window->cmdTest_Click(4);
    c().cmdTest[1]->setFocus();
    window->cmdTest_Click(1);
    EXPECT_EQ(messages.codes().back(), 24);
    EXPECT_EQ(window->focusWidget(), c().cmdTest[1]);
}

TEST_F(window_screen_reader, combo_boxes_keep_their_names_once_a_value_is_picked)
{
    write_config({});
    start();
    const std::array<QString, 2> names = {QStringLiteral("Номер в клас"), QStringLiteral("Клас")};
    for (std::size_t i = 0; i < names.size(); ++i) {
        QComboBox* combo = c().klas[i];
        combo->setCurrentIndex(4);
        QAccessibleInterface* combo_access = access(combo);
        EXPECT_EQ(combo_access->role(), QAccessible::ComboBox);
        EXPECT_EQ(combo_access->text(QAccessible::Name), names[i]);
        EXPECT_EQ(combo_access->text(QAccessible::Value), combo->currentText());
        ASSERT_EQ(combo_access->childCount(), 2);
        EXPECT_EQ(combo_access->child(1)->object(), combo->lineEdit());
        EXPECT_EQ(combo_access->focusChild()->object(), combo->lineEdit());
        EXPECT_EQ(combo_access->indexOfChild(combo_access->child(0)), 0);
        combo->setEditText(QStringLiteral("8"));
        EXPECT_EQ(combo_access->text(QAccessible::Name), names[i]);
        EXPECT_EQ(combo_access->text(QAccessible::Value), QStringLiteral("8"));
    }
}

namespace {

// The text a box held when the focus reached it. A screen reader told of a caret moved in a box
// before the focus reached it takes the focus as told already and reads nothing: the focus has
// to come while the box still holds its old text.
class Text_At_Focus final : public QObject {
public:
    explicit Text_At_Focus(QPlainTextEdit* box) : box_(box) { box->installEventFilter(this); }
    ~Text_At_Focus() override { box_->removeEventFilter(this); }
    Text_At_Focus(const Text_At_Focus&) = delete;
    Text_At_Focus& operator=(const Text_At_Focus&) = delete;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            text = box_->toPlainText();
        return false;
    }
    std::optional<QString> text;

private:
    QPlainTextEdit* box_;
};

} // namespace

TEST_F(window_screen_reader, a_new_question_is_read_whole_with_the_focus_that_comes_before_it)
{
    write_config({{2, 1}, {4, 1}, {11, 1}, {21, 1}});
    start();
    window->activateWindow(); // the focus and its events belong to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPlainTextEdit* question = c().Text_otg[0];
    struct Step {
        const char* what;
        std::function<void()> act;
        QPlainTextEdit* box;
        const char* heard; // the start of the box's description: its whole text in words
    };
    const std::vector<Step> steps = {
        {"registration", [this] { register_student(); }, question,
         "1. Сравнете стойностите на изразите A или (A и B) и A и (A или B) "},
        {"next",
         [this] {
             c().Otgowor_E[1]->click();
             window->cmdTest_Click(4);
         },
         question,
         "2. Минимизирайте израза A или ((A или B) и (A или не B)). Относителната тежест"},
        {"previous", [this] { window->cmdTest_Click(3); }, question, "1. Сравнете "},
        {"explanation",
         [this] {
             c().Otgowor_E[2]->click();
             window->cmdTest_Click(2);
         },
         c().Text_otg[7], "Верен отговор: A или (A и B) = A и (A или B)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        c().cmdTest[4]->setFocus(Qt::OtherFocusReason); // where the student pressed
        const QString before = step.box->toPlainText();
        const Text_At_Focus at_focus(step.box);
        step.act();
        EXPECT_EQ(window->focusWidget(), step.box);
        EXPECT_EQ(at_focus.text, before) << "the focus came after the text";
        EXPECT_NE(step.box->toPlainText(), before);
        const QString heard = description(step.box).simplified();
        EXPECT_TRUE(heard.startsWith(QString::fromUtf8(step.heard))) << heard.toStdString();
    }
}

TEST_F(window_screen_reader, the_grade_the_time_left_and_the_end_are_said_where_the_focus_goes)
{
    // Five compulsory questions, the whole test in ten minutes with the clock shown.
    write_config({{3, 1}, {8, 1}, {9, 1}, {21, 1}, {31, 5}, {34, 10}, {36, 1}});
    start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    register_student();
    for (int position = 1; position <= 5; ++position) {
        c().Otgowor_E[2]->click();
        if (position < 5)
            window->cmdTest_Click(4);
    }

    // "Оцени" takes the student to the percentage, which tells the grade with it.
    c().cmdTest[1]->setFocus(Qt::OtherFocusReason);
    window->cmdTest_Click(1);
    EXPECT_EQ(window->focusWidget(), c().Text_Dru[2]);
    EXPECT_EQ(description(c().Text_Dru[2]),
              grade_words(window->state().counters.Percent_Correct, c().Text_Dru[3]->text()));

    // The clock is a stop whose name is the time in words, kept while the student is on it.
    QLabel* time = c().Label1[0];
    window->Timer1_Timer();
    EXPECT_TRUE(time->focusPolicy() & Qt::TabFocus);
    time->setFocus(Qt::OtherFocusReason);
    const QString heard = access(time)->text(QAccessible::Name);
    EXPECT_TRUE(heard.startsWith(QStringLiteral("Изминали "))) << heard.toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral(" от 600 секунди, остават "))) << heard.toStdString();
    window->Timer1_Timer();
    EXPECT_EQ(access(time)->text(QAccessible::Name), heard);
    EXPECT_EQ(description(c().Text_Dru[2]), c().Text_Dru[2]->toolTip().trimmed())
        << "the grade is said once, while the focus is on it";
    c().Text_Dru[2]->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(access(time)->text(QAccessible::Name), heard);

    // The compulsory number reached, "next" ends the attempt: the end is said on the counter.
    window->cmdTest_Click(4);
    ASSERT_EQ(end.status, 0);
    EXPECT_EQ(window->focusWidget(), c().Text_Dru[1]);
    EXPECT_EQ(description(c().Text_Dru[1]), attempt_end_words(true));
}
