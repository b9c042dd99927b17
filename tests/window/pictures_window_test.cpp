// Question pictures in the real window: the viewer and its scroll ranges, the full-size picture
// window, and the tile-by-tile reveal of an explanation picture with the clock standing still.

#include "window_fixture.h"

#include "attempt/order.h"
#include "pictures/reveal.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

#include <numeric>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// Settings: 2 going back, 4 explanations, 6 moving on, 17 the reveal.
constexpr int Going_Back = 2, Explanations = 4, Move_On = 6, Reveal = 17;

class window_pictures : public Window_Test {
protected:
    const Run_State& s() const { return window->state(); }
    const Main_Controls& c() const { return window->controls(); }

    // The window with the test bank tests/banks/pictures, its client at the designed size, so
    // that the viewer is 227 × 223 pixels (3405 × 3345 twips).
    void start_pictures()
    {
        const QString bank_folder = QFileInfo(QStringLiteral(__FILE__))
                                        .dir()
                                        .absoluteFilePath(QStringLiteral("../banks/pictures"));
        Bank_Error error;
        auto bank = load_bank(bank_folder, &error);
        ASSERT_TRUE(bank) << error.text.toStdString();
        window = std::make_unique<Test_Nach>(std::move(*bank),
                                             Services{messages, popups, end, clock, 12345u}, false);
        window->Form_Load();
        window->show_maximised();
        resize_client({792, 554});
        ASSERT_EQ(c().Picture_T->size(), QSize(227, 223));
    }
    void resize_client(QSize wanted)
    {
        QApplication::processEvents();
        const QSize client = window->client_size();
        window->resize(window->size() + wanted - client);
        QApplication::processEvents();
        ASSERT_EQ(window->client_size(), wanted);
    }
    // The questions in bank order, check boxes, going back and explanations.
    void begin(int reveal)
    {
        write_config({{Going_Back, 1}, {Explanations, 1}, {Move_On, 1}, {Reveal, reveal}});
        start_pictures();
        register_student();
    }
    void answer() { c().Otgowor_M[2]->click(); }
    void next() { c().cmdTest[4]->click(); }
    void previous() { c().cmdTest[3]->click(); }
    void explain() { c().cmdTest[2]->click(); }
    // One tick of Timer2 as the real timer gives it: only while it runs.
    bool tick_reveal()
    {
        if (!c().Timer2->isActive())
            return false;
        window->Timer2_Timer();
        return true;
    }
    QImage source(Picture_Set set, int entry) const
    {
        return QImage::fromData(window->bank().picture(set, entry));
    }
    // The point of the viewer's box where the view's pixel (x, y) is drawn.
    QPoint in_box(int x, int y) const
    {
        return {c().VScroll_T->width() + x, c().HScroll_T->height() + y};
    }
    // The tiles in the order of the steps of an effect.
    std::vector<std::uint8_t> effect_order(int effect) const
    {
        const auto steps = effect_steps(window->bank(), effect);
        std::vector<std::uint8_t> order;
        for (int step = 1; step <= Reveal_Tiles; ++step)
            order.push_back(static_cast<std::uint8_t>(std::find(steps.begin(), steps.end(), step) -
                                                      steps.begin()));
        return order;
    }
    bool viewer_enabled() const
    {
        return c().Picture_T->isEnabled() && c().HScroll_T->isEnabled() &&
               c().VScroll_T->isEnabled();
    }
};

struct Range {
    int maximum, small_change;
};

void expect_range(const QScrollBar* bar, Range range, const char* which)
{
    EXPECT_EQ(bar->maximum(), range.maximum) << which;
    EXPECT_EQ(bar->singleStep(), range.small_change) << which;
    EXPECT_EQ(bar->pageStep(), range.small_change) << which;
}

} // namespace

TEST_F(window_pictures, the_shipped_bank_shows_no_picture_and_reveals_none)
{
    write_config({{Explanations, 1}, {Reveal, 1}});
    start();
    EXPECT_TRUE(c().Picture_T->isHidden());
    EXPECT_EQ(s().Picture_Mode, 0);
    register_student();
    c().Otgowor_M[1]->click();
    explain();
    EXPECT_TRUE(c().Picture_T->isHidden());
    EXPECT_EQ(s().Picture_Mode, 0);
    EXPECT_FALSE(c().Timer2->isActive());
    EXPECT_TRUE(c().Timer1->isActive());
}

TEST_F(window_pictures, each_picture_gets_its_own_scroll_ranges)
{
    write_config({{Going_Back, 1}, {Explanations, 1}, {Move_On, 1}});
    start_pictures();
    // The start picture, 120 × 90 pixels, is smaller than the viewer.
    EXPECT_FALSE(c().Picture_T->isHidden());
    EXPECT_EQ(s().Picture_Mode, 1);
    expect_range(c().HScroll_T, {10, 1}, "start picture");
    expect_range(c().VScroll_T, {10, 1}, "start picture");
    EXPECT_EQ(c().Picture_T->own_picture().size(), QSize(120, 90));
    register_student();

    struct Row {
        int question;
        bool shown;
        Range horizontal, vertical;
    };
    const Row rows[] = {
        {1, true, {2010, 201}, {1005, 100}},  // 134 and 67 pixels larger than the viewer
        {2, false, {2010, 201}, {1005, 100}}, // no picture: the viewer is hidden, ranges left alone
        {3, true, {10, 1}, {10, 1}},          // exactly the viewer's size
        {4, true, {10, 1}, {10, 1}},          // smaller in both directions
        {5, false, {10, 1}, {10, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        ASSERT_EQ(s().counters.Current_Question, row.question);
        EXPECT_EQ(!c().Picture_T->isHidden(), row.shown);
        EXPECT_EQ(s().Picture_Mode, row.shown ? 1 : 0);
        expect_range(c().HScroll_T, row.horizontal, "horizontal");
        expect_range(c().VScroll_T, row.vertical, "vertical");
        answer();
        next();
    }
}

// The picture of the next position is decoded ahead while the student answers; whichever way
// the student moves, each question shows its own picture.
TEST_F(window_pictures, each_question_shows_its_own_picture_forward_and_back)
{
    write_config({{Going_Back, 1}, {Explanations, 1}, {Move_On, 1}});
    start_pictures();
    register_student();
    const auto expect_own_picture = [&] {
        QApplication::processEvents(); // the next picture's decoding starts
        const int q = s().counters.Current_Question;
        SCOPED_TRACE(q);
        if (c().Picture_T->isHidden())
            return;
        EXPECT_EQ(c().Picture_T->own_picture(), source(Picture_Set::Test_GraW, q));
    };
    for (int position = 1; position < 5; ++position) {
        expect_own_picture();
        answer();
        next();
    }
    for (int position = 5; position > 1; --position) {
        expect_own_picture();
        previous();
    }
    expect_own_picture();
}

// The box keeps its drawing from one own picture to the next: nothing of an earlier copy may
// show beside a later one, whether the later one is smaller or lies elsewhere.
TEST(window_picture_box, a_later_copy_shows_nothing_of_an_earlier_one_beside_it)
{
    struct Copy {
        QSize size;
        QPoint at;
    };
    struct Case {
        const char* what;
        Copy earlier, later;
    };
    const Case cases[] = {
        {"smaller", {{150, 120}, {10, 10}}, {{50, 40}, {10, 10}}},
        {"as large, elsewhere", {{50, 40}, {10, 10}}, {{50, 40}, {30, 20}}},
    };
    for (const Case& c : cases) {
        QWidget window;
        Picture_Box box(&window);
        box.resize(200, 150);
        for (const auto& [copy, colour] : {std::pair{c.earlier, Qt::red}, {c.later, Qt::blue}}) {
            QImage picture(copy.size, QImage::Format_RGB32);
            picture.fill(colour);
            box.set_own_picture(picture);
            box.copy_in(picture, QRect(QPoint(0, 0), box.size()), copy.at);
        }
        const QImage& drawing = box.drawing();
        EXPECT_EQ(drawing.size(), box.size()) << c.what;
        const QRect later(c.later.at, c.later.size);
        const QRect earlier(c.earlier.at, c.earlier.size);
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QRgb pixel = drawing.pixel(x, y);
                if (later.contains(x, y))
                    ASSERT_EQ(pixel, QColor(Qt::blue).rgb()) << c.what << " " << x << "," << y;
                else
                    ASSERT_EQ(qAlpha(pixel), 0) << c.what << " " << x << "," << y
                                                << (earlier.contains(x, y) ? " (earlier)" : "");
            }
    }
}

TEST_F(window_pictures, the_start_picture_follows_the_viewer_that_the_resize_made)
{
    write_config({});
    start_pictures();
    const QImage start = source(Picture_Set::Test_GraW, 0); // 120 × 90 pixels
    struct Row {
        QSize client;
        Range horizontal, vertical;
    };
    const Row rows[] = {
        {{1584, 1108}, {10, 1}, {10, 1}}, // twice the design: the bars are 20 pixels thick
        {{396, 277}, {90, 9}, {10, 1}},   // half: the viewer is 114 × 112, 6 pixels too narrow
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.client.width());
        resize_client(row.client);
        expect_range(c().HScroll_T, row.horizontal, "horizontal");
        expect_range(c().VScroll_T, row.vertical, "vertical");
        const QImage& drawing = c().Picture_T->drawing();
        for (const QPoint view : {QPoint(0, 0), QPoint(60, 45), QPoint(100, 80)})
            EXPECT_EQ(drawing.pixel(in_box(view.x(), view.y())), start.pixel(view)) << view.x();
    }
}

TEST_F(window_pictures, the_viewer_copies_the_scrolled_part_one_to_one_and_keeps_the_values)
{
    begin(0);
    const QImage question = source(Picture_Set::Test_GraW, 1);
    c().HScroll_T->setValue(300); // 20 pixels
    c().VScroll_T->setValue(150); // 10 pixels
    const QImage& drawing = c().Picture_T->drawing();
    for (const QPoint view : {QPoint(0, 0), QPoint(100, 50), QPoint(216, 212)})
        EXPECT_EQ(drawing.pixel(in_box(view.x(), view.y())), question.pixel(view + QPoint(20, 10)))
            << view.x();

    // The explanation picture, shown at once, keeps the scroll values and gets its own ranges.
    answer();
    explain();
    EXPECT_EQ(s().Picture_Mode, 2);
    EXPECT_EQ(c().HScroll_T->value(), 300);
    EXPECT_EQ(c().VScroll_T->value(), 150);
    expect_range(c().HScroll_T, {1095, 109}, "explanation");
    expect_range(c().VScroll_T, {1155, 115}, "explanation");
    const QImage explanation = source(Picture_Set::Test_GraO, 1);
    EXPECT_EQ(c().Picture_T->drawing().pixel(in_box(5, 5)), explanation.pixel(25, 15));
    EXPECT_EQ(c().Picture_T->own_picture().size(), explanation.size());
}

TEST_F(window_pictures, a_click_opens_the_full_size_window_unless_the_picture_fits_inside)
{
    begin(0);
    EXPECT_EQ(window->picture_window(), nullptr);

    struct Row {
        int question;
        QSize window_size; // the picture and 150 × 350 twips; empty: the window stays as it was
    };
    const Row rows[] = {
        {1, {361 + 10, 290 + 23}},
        {2, {}},                   // no picture: the click does nothing
        {3, {227 + 10, 223 + 23}}, // exactly as large as the viewer: it does not fit inside
        {4, {}},                   // fits inside
    };
    QSize last;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        ASSERT_EQ(s().counters.Current_Question, row.question);
        window->Picture_T_Click();
        if (row.window_size.isValid())
            last = row.window_size;
        if (!last.isValid()) {
            EXPECT_EQ(window->picture_window(), nullptr);
        } else {
            const QWidget* shown = window->picture_window();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->windowTitle(), QStringLiteral("Максимален размер на графиката"));
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(shown->size(), last);
            EXPECT_EQ(shown->windowType(), Qt::Tool);
            EXPECT_FALSE(shown->windowFlags() &
                         (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(shown->windowModality(), Qt::NonModal);
            const auto* box = shown->findChild<Picture_Box*>(QStringLiteral("Grafika(0)"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->pos(), QPoint(3, 3)); // 50 twips
            EXPECT_EQ(box->own_picture().size(), last - QSize(10, 23));
        }
        answer();
        next();
    }
    // The main window stays usable while the picture window is open.
    EXPECT_EQ(s().counters.Current_Question, 5);
    // A click on the picture closes the window, which has no frame without a window manager.
    auto* box = window->picture_window()->findChild<Picture_Box*>(QStringLiteral("Grafika(0)"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(window->picture_window()->isVisible());
}

TEST_F(window_pictures,
       a_reveal_copies_the_hundred_tiles_in_the_effects_order_while_the_clock_stands)
{
    begin(1);
    window->Timer1_Timer();
    answer();
    explain();
    const int seconds = s().Test_Seconds;
    EXPECT_EQ(s().Reveal_Effect,
              ordered_number(1, s().order.Order_Multiplier, s().order.Order_Offset, 30));
    EXPECT_EQ(s().Picture_Mode, 2);
    EXPECT_EQ(s().Reveal_Step, 1); // the first tick only starts the rhythm
    EXPECT_TRUE(s().Painted_Tiles.empty());
    EXPECT_TRUE(c().Picture_T->own_picture().isNull());
    EXPECT_TRUE(c().Picture_T->drawing().isNull());
    EXPECT_FALSE(c().Picture_T->isHidden());
    EXPECT_FALSE(c().Timer1->isActive());
    EXPECT_TRUE(c().Timer2->isActive());

    // The picture (300 × 300) is larger than the viewer: the grid covers the viewer, 340 × 334
    // twips a tile, from the picture's top-left corner.
    const QImage explanation = source(Picture_Set::Test_GraO, 1);
    const auto order = effect_order(s().Reveal_Effect);
    int ticks = 0;
    while (tick_reveal()) {
        ++ticks;
        EXPECT_EQ(s().Test_Seconds, seconds);
        if (c().Timer2->isActive()) {
            EXPECT_FALSE(viewer_enabled());
            EXPECT_FALSE(c().cmdTest[4]->isEnabled());
        }
        if (ticks == 40) {
            // Tile 40 is in, tile 41 not yet; each tile lies where the picture's part lies.
            const auto tile_point = [](int index) {
                return QPoint(std::lround((index % 10 * 340 + 170) / 15.0),
                              std::lround((index / 10 * 334 + 167) / 15.0));
            };
            const QImage& drawing = c().Picture_T->drawing();
            const QPoint in = tile_point(order[39]);
            EXPECT_EQ(drawing.pixel(in_box(in.x(), in.y())), explanation.pixel(in));
            const QPoint out = tile_point(order[40]);
            EXPECT_EQ(qAlpha(drawing.pixel(in_box(out.x(), out.y()))), 0);
        }
    }
    EXPECT_EQ(ticks, 100);
    EXPECT_EQ(s().Painted_Tiles, order);

    // After the last tile the picture is shown normally and the clock runs on; the next button
    // waits for the clock's next tick.
    EXPECT_TRUE(c().Timer1->isActive());
    EXPECT_TRUE(viewer_enabled());
    EXPECT_EQ(c().Picture_T->own_picture().size(), explanation.size());
    expect_range(c().HScroll_T, {1095, 109}, "after the reveal");
    EXPECT_FALSE(c().cmdTest[4]->isEnabled());
    window->Timer1_Timer();
    EXPECT_EQ(s().Test_Seconds, seconds + 1);
    EXPECT_TRUE(c().cmdTest[4]->isEnabled());
}

TEST_F(window_pictures, a_picture_smaller_than_the_viewer_is_tiled_by_its_own_size)
{
    begin(1);
    answer();
    next();
    answer();
    explain(); // question 2: 120 × 100 pixels, tiles of 12 × 10
    const QImage explanation = source(Picture_Set::Test_GraO, 2);
    for (int step = 1; step <= 99; ++step)
        ASSERT_TRUE(tick_reveal());
    const QImage& drawing = c().Picture_T->drawing();
    const std::uint8_t last = effect_order(s().Reveal_Effect)[99];
    for (int index = 0; index < Reveal_Tiles; ++index) {
        const QPoint corner(index % 10 * 12, index / 10 * 10);
        for (const QPoint inside : {corner, corner + QPoint(11, 9)}) {
            const QRgb drawn = drawing.pixel(in_box(inside.x(), inside.y()));
            if (index == last)
                EXPECT_EQ(qAlpha(drawn), 0) << index;
            else
                EXPECT_EQ(drawn, explanation.pixel(inside)) << index;
        }
    }
    EXPECT_EQ(drawing.size(), c().Picture_T->size());
    EXPECT_EQ(qAlpha(drawing.pixel(in_box(120, 50))), 0); // nothing beyond the picture
}

TEST_F(window_pictures, the_ticks_slow_down_then_speed_up_and_each_reveal_ends_two_ms_slower)
{
    begin(1);
    std::vector<int> first, second;
    const auto reveal = [this](std::vector<int>& intervals) {
        answer();
        explain();
        intervals.push_back(c().Timer2->interval());
        while (tick_reveal())
            intervals.push_back(c().Timer2->interval());
    };
    reveal(first);
    window->Timer1_Timer();
    next();
    reveal(second);

    // The interval before each of the 100 tiles, then the one left behind.
    std::vector<int> expected;
    for (int k = 1; k <= 51; ++k)
        expected.push_back(2 * k);
    for (int k = 50; k >= 2; --k)
        expected.push_back(2 * k);
    expected.push_back(2);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(std::accumulate(first.begin(), first.end() - 1, 0), 5200);
    EXPECT_EQ(std::accumulate(second.begin(), second.end() - 1, 0), 5400);
    EXPECT_EQ(second.back(), 4);
}

TEST_F(window_pictures, explain_again_during_a_reveal_starts_it_from_step_one)
{
    begin(1);
    answer();
    explain();
    for (int i = 0; i < 30; ++i)
        tick_reveal();
    const int interval = c().Timer2->interval();
    EXPECT_EQ(s().Painted_Tiles.size(), 30u);
    explain();
    EXPECT_EQ(s().Reveal_Step, 1);
    EXPECT_TRUE(s().Painted_Tiles.empty());
    EXPECT_TRUE(c().Picture_T->drawing().isNull());
    EXPECT_EQ(c().Timer2->interval(), interval + 2); // the rhythm goes on from where it was
    int ticks = 0;
    while (tick_reveal())
        ++ticks;
    EXPECT_EQ(ticks, 100);
    EXPECT_EQ(s().Painted_Tiles, effect_order(s().Reveal_Effect));
}

TEST_F(window_pictures, leaving_the_question_during_a_reveal_ends_it)
{
    begin(1);
    answer();
    next();
    answer();
    explain();
    for (int i = 0; i < 20; ++i)
        tick_reveal();
    const int seconds = s().Test_Seconds;

    previous(); // the previous-question button stays usable during a reveal
    ASSERT_EQ(s().counters.Current_Question, 1);
    EXPECT_FALSE(c().Timer2->isActive());
    EXPECT_TRUE(c().Timer1->isActive());
    EXPECT_TRUE(viewer_enabled());
    EXPECT_EQ(s().Picture_Mode, 1);
    EXPECT_EQ(c().Picture_T->own_picture().size(), QSize(361, 290));
    expect_range(c().HScroll_T, {2010, 201}, "question 1");
    EXPECT_EQ(c().Picture_T->drawing().pixel(in_box(0, 0)),
              source(Picture_Set::Test_GraW, 1).pixel(0, 0));
    window->Timer1_Timer();
    EXPECT_EQ(s().Test_Seconds, seconds + 1);
    EXPECT_TRUE(c().cmdTest[4]->isEnabled());

    // Back on question 2 the explanation can be revealed again from the start.
    next();
    ASSERT_EQ(s().counters.Current_Question, 2);
    explain();
    int ticks = 0;
    while (tick_reveal())
        ++ticks;
    EXPECT_EQ(ticks, 100);
}

TEST_F(window_pictures, the_exit_during_a_reveal_stops_both_timers)
{
    begin(1);
    answer();
    explain();
    tick_reveal();
    messages.answers = {Box_Answer::Yes};
    c().mnuKrajtest->trigger();
    ASSERT_EQ(end.status, 0);
    EXPECT_FALSE(c().Timer2->isActive());
    EXPECT_FALSE(c().Timer1->isActive());
}
