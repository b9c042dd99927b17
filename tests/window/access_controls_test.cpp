// What a screen reader finds in the real window: a name and a description for every designed
// control, descriptions that follow the tooltips the program changes, and a Tab key that walks
// the window as it is read.

#include "window_fixture.h"

#include <QAccessible>
#include <QTest>

#include <set>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

QString accessible_text(QWidget* control, QAccessible::Text which)
{
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
    return access ? access->text(which) : QString();
}

class window_access : public Window_Test {
protected:
    // The designed control that holds widget (an editable combo box's line edit belongs to it).
    QWidget* owner(QWidget* widget) const
    {
        const auto& designed = window->controls().designed;
        for (; widget; widget = widget->parentWidget()) {
            if (std::find(designed.begin(), designed.end(), widget) != designed.end())
                return widget;
        }
        return nullptr;
    }

    // The designed controls the Tab key reaches now, in the order it reaches them from the
    // question box, which is always reachable.
    std::vector<QWidget*> tab_walk()
    {
        QWidget* first = window->controls().Text_otg[0];
        first->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> walk = {first};
        for (int presses = 0; presses < 100; ++presses) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            QWidget* reached = owner(window->focusWidget());
            if (reached == first)
                return walk;
            if (reached == walk.back()) {
                ADD_FAILURE() << "the Tab key stays in " << reached->objectName().toStdString();
                return walk;
            }
            walk.push_back(reached);
        }
        ADD_FAILURE() << "the Tab key never came back to the question box";
        return walk;
    }

    // Every designed control that takes the focus from the Tab key at the moment.
    std::set<QWidget*> tab_stops() const
    {
        std::set<QWidget*> stops;
        for (QWidget* control : window->controls().designed) {
            QWidget* target = control->focusProxy() ? control->focusProxy() : control;
            if ((target->focusPolicy() & Qt::TabFocus) && target->isEnabled() &&
                control->isVisibleTo(window.get()))
                stops.insert(control);
        }
        return stops;
    }

    QRect on_client(const QWidget* control) const
    {
        return {control->mapTo(window->controls().client, QPoint(0, 0)), control->size()};
    }
};

// b is read after a: beside it on the same row and further right, or on a lower row.
bool reads_after(QRect a, QRect b)
{
    const bool same_row = b.top() <= a.bottom() && a.top() <= b.bottom();
    return same_row ? b.left() > a.left() : b.top() > a.top();
}

} // namespace

TEST_F(window_access, every_designed_control_has_a_name_and_a_description)
{
    // The time label shows the time and "Въведи" turns into "Помощ": both name their control.
    write_config({{3, 1}, {9, 1}, {11, 1}, {21, 1}});
    start();
    register_student();
    window->Timer1_Timer();
    // A control is read out as the widget that takes its focus.
    for (QWidget* control : window->controls().designed) {
        SCOPED_TRACE(control->objectName().toStdString());
        QWidget* focused = control->focusProxy() ? control->focusProxy() : control;
        EXPECT_FALSE(accessible_text(focused, QAccessible::Name).trimmed().isEmpty());
        EXPECT_FALSE(accessible_text(focused, QAccessible::Description).trimmed().isEmpty());
    }

    const Main_Controls& c = window->controls();
    const std::vector<std::pair<QWidget*, QString>> names = {
        {c.Text_otg[0], QStringLiteral("Въпрос")},
        // An answer is named by the text it shows; its option button and check box the same.
        // The signs are said in words: the speech drops "!" and spells "^" as a symbol.
        {c.Text_otg[1], QStringLiteral("Отговор 1: A или (A и B) < A и (A или B)")},
        {c.Text_otg[4], QStringLiteral("Отговор 4: Зависи от стойностите на A и B")},
        {c.Otgowor_E[2], QStringLiteral("Отговор 2: A или (A и B) = A и (A или B)")},
        {c.Otgowor_M[3],
         QStringLiteral("Отговор 3: A или (A и B) > A и (A или B)")}, // not its hidden "Check1"
        {c.cmdTest[0], QStringLiteral("Помощ")},
        {c.cmdTest[1], QStringLiteral("Оцени")},
        {c.cmdTest[4], QStringLiteral("Следващ въпрос")},
        {c.Text_Dru[0], QStringLiteral("Име, презиме, фамилия")},
        {c.klas[0]->lineEdit(), QStringLiteral("Номер в клас")},
        {c.klas[1]->lineEdit(), QStringLiteral("Клас")},
        {c.Label1[0], QStringLiteral("Изминали 1 секунди")}, // the clock's " t: 1/0 s "
    };
    for (const auto& [control, name] : names)
        EXPECT_EQ(accessible_text(control, QAccessible::Name), name)
            << control->objectName().toStdString();
}

TEST_F(window_access, descriptions_follow_the_tooltips_the_program_sets)
{
    write_config({{11, 1}});
    start();
    const Main_Controls& c = window->controls();
    EXPECT_EQ(accessible_text(c.Text_otg[0], QAccessible::Description),
              QStringLiteral("Текстът на задавания въпрос"));
    EXPECT_EQ(accessible_text(c.cmdTest[0], QAccessible::Description),
              QStringLiteral("Едва след въвеждане на данни за име, номер в клас и клас ще "
                             "стартира задаването на въпроси!"));

    // The question box, which has the focus now, reads the whole question in words first.
    register_student();
    const auto question = [&c] { return accessible_text(c.Text_otg[0], QAccessible::Description); };
    EXPECT_TRUE(question().startsWith(
        QStringLiteral("1. Сравнете стойностите на изразите A или (A и B) и A и (A или B) ")))
        << question().toStdString();
    EXPECT_TRUE(
        question().endsWith(QStringLiteral("Относителната тежест на въпроса при оценяване е 1")))
        << question().toStdString();
    EXPECT_EQ(accessible_text(c.cmdTest[0], QAccessible::Description),
              QStringLiteral("Ще покаже допълнително обяснение (ако е въведено такова)"));

    c.Text_otg[0]->setToolTip(QString());
    c.cmdTest[4]->setFocus(Qt::OtherFocusReason);
    c.Text_otg[0]->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(question().endsWith(
        QStringLiteral("за всички стойности на A и B? Текстът на задавания въпрос")))
        << question().toStdString();
}

TEST_F(window_access, the_tab_key_reads_the_window_row_by_row_from_the_left)
{
    struct Case {
        const char* what;
        int single_answer_buttons;
        bool registered;
    };
    const std::array<Case, 3> cases = {{
        {"before registration", 1, false},
        {"option buttons", 1, true},
        {"check boxes", 0, true},
    }};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        next_run();
        write_config({{2, 1}, {3, 1}, {4, 1}, {21, k.single_answer_buttons}});
        start();
        if (k.registered)
            register_student();

        const std::vector<QWidget*> walk = tab_walk();
        EXPECT_EQ(std::set<QWidget*>(walk.begin(), walk.end()), tab_stops());
        EXPECT_EQ(std::set<QWidget*>(walk.begin(), walk.end()).size(), walk.size())
            << "a control is reached twice";
        // An option is one stop, its button: the answer box with the same text is not one.
        const Main_Controls& c = window->controls();
        for (int p = 1; p <= 4 && k.registered; ++p) {
            QWidget* option =
                k.single_answer_buttons ? static_cast<QWidget*>(c.Otgowor_E[p]) : c.Otgowor_M[p];
            EXPECT_EQ(std::count(walk.begin(), walk.end(), option), 1) << p;
            EXPECT_EQ(std::count(walk.begin(), walk.end(), c.Text_otg[p]), 0) << p;
        }
        for (std::size_t i = 1; i < walk.size(); ++i) {
            EXPECT_TRUE(reads_after(on_client(walk[i - 1]), on_client(walk[i])))
                << walk[i - 1]->objectName().toStdString() << " then "
                << walk[i]->objectName().toStdString();
        }
    }
}

TEST_F(window_access, tab_leads_from_the_name_through_number_and_class_to_the_button)
{
    write_config({});
    start();
    const Main_Controls& c = window->controls();
    c.Text_Dru[0]->setFocus(Qt::OtherFocusReason);
    std::vector<QWidget*> reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        reached.push_back(owner(window->focusWidget()));
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{c.klas[0], c.klas[1], c.cmdTest[0]}));

    // In a text box Tab moves on instead of typing a tab into the argument.
    c.Text_otg[7]->setFocus(Qt::OtherFocusReason);
    const QString before = c.Text_otg[7]->toPlainText();
    QTest::keyClick(c.Text_otg[7], Qt::Key_Tab);
    EXPECT_EQ(c.Text_otg[7]->toPlainText(), before);
    EXPECT_NE(window->focusWidget(), c.Text_otg[7]);
}

TEST_F(window_access, a_disabled_command_button_greys_its_caption)
{
    write_config({});
    start();
    const Main_Controls& c = window->controls();
    ASSERT_TRUE(c.cmdTest[0]->isEnabled());
    ASSERT_FALSE(c.cmdTest[1]->isEnabled());
    // The black of an enabled caption; the green face and its border are far lighter.
    const auto black_pixels = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).lightness() < 25 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(black_pixels(c.cmdTest[0]), 20); // "Въведи"
    EXPECT_EQ(black_pixels(c.cmdTest[1]), 0);  // "Оцени"
    EXPECT_EQ(black_pixels(c.cmdTest[2]), 0);  // "Обясни"
}

TEST_F(window_access, the_window_carries_the_program_icon)
{
    write_config({});
    start();
    // It comes with the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->windowIcon().isNull(); }, 30000));
    const QIcon icon = window->windowIcon();
    EXPECT_EQ(icon.pixmap(QSize(128, 128)).size(), QSize(128, 128));
}
