// The one-second clock in the real window, tick by tick: the time label, the time-up offer, the
// whole-test end, the penalty delay with its one flash, and a tick that arrives while message 8
// waits.

#include "results_student.h"

#include "common/code_page.h"

#include <QChildEvent>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

class window_clock : public Student_Window {
protected:
    QString label() const { return c().Label1[0]->text(); }
    std::vector<int> codes() const { return messages.codes(); }
};

// Counts the widgets that appear on the client area: the flash is one.
class Child_Counter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Children that are not widgets are left out. Removals are not counted back, so a flash
        // that has already gone still shows in the number.
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++added;
        return false;
    }
    int added = 0;
};

} // namespace

TEST_F(window_clock, the_offer_comes_at_every_whole_limit_and_yes_moves_on)
{
    write_config({{33, 5}, {6, 1}, {2, 1}, {9, 1}});
    start();
    register_student();
    tick(35);
    EXPECT_EQ(label(), QStringLiteral(" t: 35/300 s "));
    tick(264);
    EXPECT_TRUE(codes().empty());
    tick(); // 300: "No" by default
    EXPECT_EQ(codes(), std::vector<int>{8});
    EXPECT_EQ(s().counters.Current_Position, 1);
    EXPECT_EQ(label(), QStringLiteral(" t: 300/300 s "));

    tick(299);
    EXPECT_EQ(codes().size(), 1u);
    messages.answers.push_back(Box_Answer::Yes);
    tick(); // 600
    EXPECT_EQ(codes(), (std::vector<int>{8, 8}));
    EXPECT_EQ(s().counters.Current_Position, 2);
    EXPECT_EQ(s().Limit_Seconds, 0);
    tick(3);
    EXPECT_EQ(label(), QStringLiteral(" t: 3/300 s "));
}

TEST_F(window_clock, no_offer_without_setting_6_or_on_the_last_question)
{
    write_config({{33, 5}, {9, 1}});
    start();
    register_student();
    tick(320);
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(label(), QStringLiteral(" t: 320/300 s "));
    next_run();

    write_config({{33, 5}, {6, 1}, {2, 1}});
    start();
    register_student();
    for (int position = 1; position < 21; ++position)
        next();
    ASSERT_EQ(s().counters.Max_Reached, 21);
    tick(600);
    EXPECT_TRUE(codes().empty());
}

TEST_F(window_clock, the_whole_test_ends_without_a_message_when_its_time_is_up)
{
    write_config({{34, 20}, {9, 1}, {36, 1}});
    start();
    register_student();
    tick(1200);
    EXPECT_FALSE(end.status);
    EXPECT_EQ(label(), QStringLiteral(" t: 1200/1200 s "));
    tick();
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(codes().empty());
    EXPECT_FALSE(c().Timer1->isActive());
    EXPECT_TRUE(file_bytes(QStringLiteral("ZX_TEMA500.CSV"))
                    .contains(to_1251(QStringLiteral("Словесна оценка "))));
}

TEST_F(window_clock, the_countdown_shows_the_seconds_left_in_a_border)
{
    write_config({{33, 5}, {9, 1}, {14, 1}});
    start();
    register_student();
    tick(35);
    EXPECT_EQ(label(), QStringLiteral(" T: 265 s "));
    EXPECT_EQ(c().Label1[0]->frameShape(), QFrame::Box);
}

TEST_F(window_clock, the_time_column_shrinks_from_below_while_the_elapsed_part_grows)
{
    write_config({{33, 5}, {13, 1}, {6, 1}, {2, 1}});
    start();
    register_student();
    tick(10);
    // The column of the capture, 4100 units, over 300 seconds: 13 units a second.
    EXPECT_EQ(bars()[bar::Clock_Step], 13.0f);
    EXPECT_EQ(bars()[bar::Clock_Height], 4100.0f - 10 * 13);
    EXPECT_EQ(bars()[bar::Elapsed_Height], 20.0f + 10 * 13);
    EXPECT_TRUE(c().Shape_Lenta[0]->isVisible());
    EXPECT_TRUE(c().Shape_Lenta[1]->isVisible());
    // The elapsed part grows upwards from the column's foot, which stays where it was.
    EXPECT_EQ(bars()[bar::Elapsed_Top] + bars()[bar::Elapsed_Height], 4580.0f + 20.0f);
    EXPECT_EQ(bars()[bar::Clock_Top] + bars()[bar::Clock_Height], bars()[bar::Elapsed_Top] + 20.0f);
}

TEST_F(window_clock, a_move_measures_the_time_column_afresh_unless_the_limit_is_for_the_whole_test)
{
    struct Case {
        int setting_33, setting_34;
        float clock_height; // after 10 seconds and a move to the next question
    };
    const Case cases[] = {{5, 0, 4100.0f}, {0, 20, 4100.0f - 10 * 3}};
    for (const Case& run : cases) {
        SCOPED_TRACE(run.setting_34);
        write_config({{33, run.setting_33}, {34, run.setting_34}, {13, 1}, {6, 1}, {2, 1}});
        start();
        resize_client(captured_client()); // the column measures as it did at the capture
        register_student();
        tick(10);
        next();
        EXPECT_EQ(bars()[bar::Clock_Height], run.clock_height);
        EXPECT_EQ(bars()[bar::Clock_Ticks], run.setting_34 > 0 ? 10.0f : 0.0f);
        next_run();
    }
}

TEST_F(window_clock, without_a_limit_the_time_column_stays_hidden)
{
    write_config({{13, 1}});
    start();
    register_student();
    tick(5);
    EXPECT_FALSE(c().Shape_Lenta[0]->isVisible());
    EXPECT_FALSE(c().Shape_Lenta[1]->isVisible());
}

TEST_F(window_clock, a_fast_student_is_held_at_position_5_and_the_points_flash_once)
{
    write_config({{7, 1}, {35, 20}, {6, 1}, {2, 1}});
    start();
    register_student();
    Child_Counter children;
    c().client->installEventFilter(&children);
    const auto controls = c().client->children().size();
    tick(79);
    for (int position = 1; position < 5; ++position)
        next();
    tick(); // 80 seconds at position 5: held until 100

    EXPECT_EQ(s().counters.Penalty_Start, 80);
    EXPECT_TRUE(c().Text_Dru[4]->isVisible());
    EXPECT_FALSE(c().cmdTest[4]->isEnabled());
    EXPECT_EQ(c().Text_Dru[4]->text(), QStringLiteral("Наказателно задържане от: 0/20 [s]"));
    tick(19);
    EXPECT_EQ(c().Text_Dru[4]->text(), QStringLiteral("Наказателно задържане от: 19/20 [s]"));
    EXPECT_EQ(s().Limit_Seconds, 0);
    EXPECT_EQ(children.added, 1);
    EXPECT_EQ(c().client->children().size(), controls); // the points are gone again

    tick(); // 100
    EXPECT_EQ(s().counters.Penalty_Start, 0);
    EXPECT_FALSE(c().Text_Dru[4]->isVisible());
    EXPECT_TRUE(c().cmdTest[4]->isEnabled());
    c().client->removeEventFilter(&children);
}

namespace {

// The picture of the flash, taken as it is shown on the client area.
class Flash_Capture final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        else if (event->type() == QEvent::Show && watched->isWidgetType())
            picture = static_cast<QWidget*>(watched)->grab().toImage();
        return false;
    }
    QImage picture;
};

} // namespace

// The flash is made ahead while the student answers. Made for a client area that has since
// been resized, it is painted again for the area it covers, from the same random points.
TEST_F(window_clock, a_flash_made_ahead_shows_the_points_of_the_area_it_covers)
{
    const QSize area{700, 500};
    std::array<QImage, 2> flashes;
    for (const bool resized_since : {false, true}) {
        write_config({{7, 1}, {35, 20}, {6, 1}, {2, 1}});
        start();
        register_student();
        resize_client(resized_since ? QSize{600, 400} : area);
        tick(); // the next flash is made for the area of now
        resize_client(area);
        tick(78);
        for (int position = 1; position < 5; ++position)
            next();
        Flash_Capture capture;
        c().client->installEventFilter(&capture);
        tick(); // 80 seconds at position 5: the flash
        c().client->removeEventFilter(&capture);
        ASSERT_EQ(s().counters.Penalty_Start, 80);
        EXPECT_EQ(capture.picture.size(), area) << "resized since: " << resized_since;
        flashes[resized_since] = capture.picture.convertToFormat(QImage::Format_RGB32);
        next_run();
    }
    EXPECT_EQ(flashes[0], flashes[1]);
}

TEST_F(window_clock, reaching_position_5_after_its_seconds_holds_nobody)
{
    write_config({{7, 1}, {35, 20}, {6, 1}, {2, 1}, {14, 1}});
    start();
    register_student();
    tick(100);
    for (int position = 1; position < 5; ++position)
        next();
    tick();
    EXPECT_EQ(s().counters.Penalty_Start, 0);
    EXPECT_TRUE(c().cmdTest[4]->isEnabled());
}

namespace {

// Message 8 stays open while the live timer ticks: the tick arrives inside the box.
class Ticking_Messages final : public Message_Service {
public:
    Box_Answer show(const Box_Request& request) override
    {
        // Recorded before the nested tick, so that a second box opened from within would appear in
        // the list too. A box without a code counts as 0.
        shown.push_back(request.code.value_or(0));
        // The pointer is set after the window is built, so a box shown before that finds it null.
        if (request.code == 8 && window)
            window->Timer1_Timer();
        return Box_Answer::No;
    }
    Test_Nach* window = nullptr;
    std::vector<int> shown;
};

} // namespace

TEST_F(window_clock, a_tick_while_message_8_waits_is_dropped)
{
    write_config({{33, 5}, {6, 1}});
    Ticking_Messages boxes;
    Bank_Error error;
    auto bank = load_bank(compiled_bank_folder, &error);
    ASSERT_TRUE(bank);
    window = std::make_unique<Test_Nach>(std::move(*bank), Services{boxes, popups, end, clock, 1u},
                                         false);
    boxes.window = window.get();
    window->Form_Load();
    register_student();
    tick(300);
    EXPECT_EQ(boxes.shown, std::vector<int>{8});
    EXPECT_EQ(s().Limit_Seconds, 300);
    EXPECT_EQ(s().Test_Seconds, 300);
    tick();
    EXPECT_EQ(s().Test_Seconds, 301);
}
