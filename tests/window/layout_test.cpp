// The proportional layout in the real window: what the capture sees, and where Resize puts every
// control for the captured size and for twice that size.

#include "results_student.h"

#include <QApplication>

#include <map>

using namespace kvizbor;
using namespace kvizbor::testing;

void PrintTo(const QRect& r, std::ostream* out)
{
    *out << '[' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ']';
}

namespace {

class window_layout : public Student_Window {
protected:
    // The load step alone, with the bank's number of answers set to answers.
    void load(int answers = 4)
    {
        load_with([answers](Question_Bank& bank) {
            QStringList metadata;
            for (int i = 0; i < bank.item_count(List_Family::List_awtori, 0); ++i)
                metadata << bank.item(List_Family::List_awtori, 0, i);
            metadata[5] = QString::number(answers);
            bank.set_list(List_Family::List_awtori, 0, metadata);
        });
    }

    std::map<QWidget*, QRect> places() const
    {
        std::map<QWidget*, QRect> result;
        for (QWidget* control : window->controls().designed)
            result[control] = control->geometry();
        return result;
    }

    // Twips of the design as pixels at 96 DPI.
    static QRect design(int left, int top, int width, int height)
    {
        const auto px = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
        return {px(left), px(top), px(width), px(height)};
    }
};

// Every control of the row table, by the name the design gives it.
bool has_row(const QWidget* control)
{
    return control->objectName() != QStringLiteral("List_font(1)");
}

} // namespace

TEST_F(window_layout, the_capture_sees_the_designed_client_area)
{
    write_config({});
    load();
    EXPECT_EQ(window->client_size(), captured_client());
    EXPECT_FLOAT_EQ(s().Layout_Ratios[0][0], 11880.0f / 1260.0f); // Text_otg(0) left
    EXPECT_FLOAT_EQ(s().Layout_Ratios[0][3], 8310.0f / 1350.0f);  // Text_otg(0) height
    EXPECT_EQ(s().First_Bar_Row, 42);
    EXPECT_FLOAT_EQ(s().Layout_Ratios[48][2], 11880.0f / 20.0f); // Shape_Lenta(6), 1 pixel wide
}

TEST_F(window_layout, resize_restores_the_captured_places_and_doubles_them_at_twice_the_size)
{
    write_config({});
    load();
    const QSize captured = window->client_size();
    std::map<QWidget*, QRect> at_capture = places();
    // With four answers the capture moved the comment box up into answer rows 5 and 6.
    at_capture[window->controls().Text_otg[7]] = design(3600, 4440, 7845, 600 + 1455);
    window->show_maximised();
    QApplication::processEvents();
    ASSERT_NE(window->client_size(), captured); // the maximised window placed the controls anew

    resize_client(captured);
    for (const auto& [control, place] : at_capture) {
        if (has_row(control)) {
            EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
        }
    }

    resize_client(captured * 2);
    for (const auto& [control, place] : at_capture) {
        if (!has_row(control))
            continue;
        const bool combo = qobject_cast<QComboBox*>(control) != nullptr;
        QRect doubled(place.x() * 2, place.y() * 2, place.width() * 2,
                      combo ? place.height() : place.height() * 2);
        if (qobject_cast<Shape_Widget*>(control)) {
            // The bars' shapes were measured by their designed twips: those twips doubled.
            const QRectF twips = designed_twips(control);
            doubled =
                design(static_cast<int>(twips.x()) * 2, static_cast<int>(twips.y()) * 2,
                       static_cast<int>(twips.width()) * 2, static_cast<int>(twips.height()) * 2);
        }
        EXPECT_EQ(control->geometry(), doubled) << control->objectName().toStdString();
    }
}

TEST_F(window_layout, the_comment_box_takes_the_free_answer_rows)
{
    struct Case {
        int answers;
        QRect comment; // Text_otg(7) at the captured size
    };
    const Case cases[] = {
        {2, design(3600, 4440, 7845, 600 + 1455)},
        {4, design(3600, 4440, 7845, 600 + 1455)},
        {5, design(3600, 4680, 7845, 600 + 1455)},
        {6, design(3600, 4560, 7845, 1455)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        write_config({});
        load(c.answers);
        const QSize captured = window->client_size();
        window->show_maximised();
        resize_client(captured);
        EXPECT_EQ(window->controls().Text_otg[7]->geometry(), c.comment);
        EXPECT_EQ(window->controls().Text_otg[6]->isHidden(), c.answers < 6);
        next_run();
    }
}

TEST_F(window_layout, setting_21_chooses_the_answer_frame)
{
    for (const int setting_21 : {0, 1, 2}) {
        SCOPED_TRACE(setting_21);
        write_config({{21, setting_21}});
        load();
        EXPECT_EQ(window->controls().Frame[1]->isHidden(), setting_21 != 1);
        EXPECT_EQ(window->controls().Frame[2]->isHidden(), setting_21 == 1);
        next_run();
    }
}

TEST_F(window_layout, a_resize_before_the_capture_leaves_the_controls_where_they_are)
{
    Bank_Error error;
    auto bank = load_bank(compiled_bank_folder, &error);
    ASSERT_TRUE(bank);
    window = std::make_unique<Test_Nach>(std::move(*bank),
                                         Services{messages, popups, end, clock, 1u}, false);
    const std::map<QWidget*, QRect> designed = places();
    window->Resize();
    EXPECT_EQ(places(), designed);
}
