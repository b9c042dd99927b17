// The style list, its capture at start-up and the colour and font dialog Cwiat on the real window.

#include "style/style_rules.h"
#include "window/cwiat_dialog.h"
#include "window_fixture.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

namespace kvizbor::testing {
namespace {

// Drives the real main window through its style list and the Cwiat dialog, and checks the list
// rows, palettes and fonts that result. These values are the rows expected at start-up; later
// tests compare the list with them after a save or a restart. A test starts the window first, then
// opens the dialog through its menu entry, changes it as a user would, and saves or leaves it. The
// dialog keeps changes to itself until the save, which writes the rows and restyles the window.
// The window and its lock are shared state, so a test that starts twice must close the window in
// between.
const QStringList Designed_Style = {
    "Times New Roman", "",    "12",  "65",  "65",    "0",  "0",   "1984018", "18", "70", "30",
    "13553353",        "201", "206", "206", "32833", "65", "128", "0"};

// Reads the palette, not painted pixels. The number packs red + green × 256 + blue × 65536: row 7
// of the list, 1984018, is 18 + 70 × 256 + 30 × 65536, with the three parts in rows 8 to 10.
int colour(const QWidget* widget, QPalette::ColorRole role)
{
    return colour_value(widget->palette().color(role));
}

// A user's drag of the handle to value.
void drag(QSlider* slider, int value)
{
    // The position must change while the slider is down, because only then does Qt emit
    // sliderMoved; a plain setValue does not. Dragging to the position already held emits no move.
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

class window_style : public Window_Test {
protected:
    // A window closed without its orderly end leaves its lock behind: clear it for the next run.
    void close_window() { next_run(); }

    // The configuration has to be on disk before start() reads it. Setting 16 at 1 enables the
    // menu entry that show_dialog() triggers.
    Test_Nach& start_with_menu()
    {
        write_config({{16, 1}});
        return start();
    }

    // Stops at Style_Row_Count because the same list goes on with the screen's font names.
    QStringList style_rows() const
    {
        QStringList rows;
        for (int i = 0; i < Style_Row_Count; ++i)
            rows << window->controls().style_list->item(i)->text();
        return rows;
    }

    // Looks for a visible dialog, so one that is closed but still a child of the window does not
    // count. Gives null when none is open, which the tests use to check that a save or a cancel
    // closed it.
    Cwiat* open_dialog() const
    {
        for (Cwiat* dialog : window->findChildren<Cwiat*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Needs a window started with the entry enabled, since triggering a disabled action does
    // nothing. The trigger returns while the dialog is still open, so the test can go on to work
    // its controls.
    Cwiat& show_dialog()
    {
        window->controls().mnu_cwiat_fint->trigger();
        Cwiat* dialog = open_dialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // Every colour and font the style reaches on the window, to compare before and after.
    QStringList window_look() const
    {
        const Main_Controls& c = window->controls();
        QStringList look;
        look << QString::number(colour(c.client, QPalette::Window))
             << QString::number(colour(c.Frame[1], QPalette::Window))
             << QString::number(colour(c.Picture_T, QPalette::Window));
        // The full font string takes in family, size, weight and slant, so a change in any of
        // these shows in the comparison.
        for (const QPlainTextEdit* box : c.Text_otg)
            look << QStringLiteral("%1 %2 %3")
                        .arg(colour(box, QPalette::Base))
                        .arg(colour(box, QPalette::Text))
                        .arg(box->font().toString());
        for (const QPushButton* button : c.cmdTest)
            look << QString::number(colour(button, QPalette::Button));
        return look;
    }
};

TEST_F(window_style, StartUpGivesTheEightBoxesTheQuestionBoxColoursIn12Point)
{
    const Main_Controls& c = start_with_menu().controls();
    EXPECT_EQ(style_rows(), Designed_Style);
    // The screen fonts follow the style, in the platform's order.
    QStringList fonts;
    // The font names begin directly after the style rows, so the row count is also the index of
    // the first family.
    for (int row = Style_Row_Count; row < c.style_list->count(); ++row)
        fonts << c.style_list->item(row)->text();
    EXPECT_EQ(fonts, QFontDatabase::families());

    for (std::size_t i = 0; i < c.Text_otg.size(); ++i) {
        const QPlainTextEdit* box = c.Text_otg[i];
        EXPECT_EQ(colour(box, QPalette::Base), 1984018) << i;
        EXPECT_EQ(colour(box, QPalette::Text), 13553353) << i;
        EXPECT_EQ(box->font().pointSizeF(), 12.0) << i;
        EXPECT_EQ(box->font().family(), "Times New Roman") << i;
        // Bold on the first box and italic on the last belong to the boxes themselves; applying
        // the style's family and size must not wipe them out.
        EXPECT_EQ(box->font().bold(), i == 0) << i;
        EXPECT_EQ(box->font().italic(), i == 7) << i;
    }
    for (const QPushButton* button : c.cmdTest)
        EXPECT_EQ(colour(button, QPalette::Button), 32833) << button->objectName().toStdString();
    for (const QWidget* area :
         {static_cast<QWidget*>(c.client), static_cast<QWidget*>(c.Frame[1]),
          static_cast<QWidget*>(c.Frame[2]), static_cast<QWidget*>(c.Picture_T)})
        EXPECT_EQ(colour(area, QPalette::Window), 65) << area->objectName().toStdString();
    // Nothing else is restyled.
    EXPECT_EQ(colour(c.Text_Dru[0], QPalette::Base), 5850460);
    EXPECT_EQ(c.Text_Dru[0]->font().pointSizeF(), 11.25);
}

TEST_F(window_style, MenuEntryIsDisabledWhenSetting16IsBelowOne)
{
    // Values on both sides of the threshold: 0 and -1 disable the entry, 1 and 2 enable it. Each
    // pass ends its window so that the next start does not meet the lock left behind.
    for (const int setting : {0, -1, 1, 2}) {
        write_config({{16, setting}});
        EXPECT_EQ(start().controls().mnu_cwiat_fint->isEnabled(), setting >= 1) << setting;
        close_window();
    }
}

TEST_F(window_style, DialogOpensModalAtItsDesignedPlacesOnTheWindowBackground)
{
    start_with_menu();
    const QStringList before = window_look();
    Cwiat& dialog = show_dialog();
    const Cwiat_Controls& d = dialog.controls();

    EXPECT_EQ(dialog.windowTitle(), "Формиране на цвят/избор на шрифт");
    EXPECT_NE(dialog.windowModality(), Qt::NonModal);
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // At 15 twips to the pixel, 5550 / 15 = 370 and 5115 / 15 = 341.
    EXPECT_EQ(d.client->size(), QSize(370, 341)); // 5550 × 5115 twips below the menu bar
    EXPECT_EQ(d.Slider1[2]->geometry(), QRect(29, 168, 200, 21));
    EXPECT_EQ(d.List_font[0]->geometry(), QRect(16, 232, 209, 99));

    EXPECT_TRUE(d.Option1[0]->isChecked());
    // One colour for each option, in order: window background, box background, box text and
    // buttons. They are rows 3, 7, 11 and 15 of the style list.
    const std::array<int, 4> targets = {65, 1984018, 13553353, 32833};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(colour(d.Option1[k], QPalette::Window), targets[k]) << k;
    EXPECT_EQ(colour(d.picColor, QPalette::Window), 65);
    EXPECT_EQ(colour(d.client, QPalette::Window), 65);
    EXPECT_EQ(colour(d.Text_Cv, QPalette::Base), 1984018);
    EXPECT_EQ(colour(d.Text_Cv, QPalette::Text), 13553353);
    EXPECT_EQ(d.Text_Cv->font().pointSizeF(), 12.0);
    EXPECT_EQ(d.Slider1[0]->value(), 65);
    EXPECT_EQ(d.Label_ST[0]->text(), "65");
    EXPECT_EQ(d.Label_ST[2]->text(), "0");
    EXPECT_EQ(d.Label_Cv[3]->text(), "Цвят в 10/16-тичен код = 65 /H41");
    ASSERT_NE(d.List_font[1]->currentItem(), nullptr);
    EXPECT_EQ(d.List_font[1]->currentItem()->text(), "12");
    // The dialog's own font as the screen shows it is preselected; the font list is sorted.
    ASSERT_NE(d.List_font[0]->currentItem(), nullptr);
    // QFontInfo gives the family that the platform really uses, so the check also holds where
    // Times New Roman is replaced by another font.
    EXPECT_EQ(d.List_font[0]->currentItem()->text(), QFontInfo(QFont("Times New Roman")).family());
    EXPECT_EQ(d.Text_Cv->font().family(), d.List_font[0]->currentItem()->text());
    // The dialog's font row holds the position in its sorted list, not the family name.
    EXPECT_EQ(dialog.style_values()[Style_Font_Row], d.List_font[0]->currentRow());
    for (int row = 1; row < d.List_font[0]->count(); ++row)
        EXPECT_LE(d.List_font[0]->item(row - 1)->text(), d.List_font[0]->item(row)->text());

    // Nothing reaches the window while the dialog is open.
    drag(d.Slider1[0], 200);
    EXPECT_EQ(window_look(), before);
}

TEST_F(window_style, SavingUntouchedWritesTheSameColoursAndTheChosenFont)
{
    const Main_Controls& c = start_with_menu().controls();
    Cwiat& dialog = show_dialog();
    // The name is copied before the save, because the save closes the dialog.
    const QString preselected = dialog.controls().List_font[0]->currentItem()->text();
    dialog.controls().mnu_zapis->trigger();

    EXPECT_EQ(open_dialog(), nullptr);
    QStringList expected = Designed_Style;
    // A save replaces the designed name in row 0 with the selected font's list position, here 0,
    // and puts the family name in row 1. The other rows come back unchanged.
    expected[0] = "0";
    expected[1] = preselected;
    EXPECT_EQ(style_rows(), expected);
    for (const QPlainTextEdit* box : c.Text_otg) {
        EXPECT_EQ(box->font().family(), preselected);
        EXPECT_EQ(box->font().pointSizeF(), 12.0);
        EXPECT_EQ(colour(box, QPalette::Base), 1984018);
    }
    EXPECT_TRUE(c.Text_otg[0]->font().bold());
    EXPECT_TRUE(c.Text_otg[7]->font().italic());
}

TEST_F(window_style, ButtonTargetChangesOnlyItsOptionTheSwatchAndTheLabels)
{
    const Main_Controls& c = start_with_menu().controls();
    Cwiat& dialog = show_dialog();
    const Cwiat_Controls& d = dialog.controls();

    // Choosing an option loads its colour into the sliders: 32833 = 65 + 128 × 256 + 0 × 65536.
    d.Option1[3]->click();
    EXPECT_EQ(d.Slider1[0]->value(), 65);
    EXPECT_EQ(d.Slider1[1]->value(), 128);
    EXPECT_EQ(d.Slider1[2]->value(), 0);
    drag(d.Slider1[2], 200); // 65 + 128 × 256 + 200 × 65536
    const int chosen = 13140033;
    EXPECT_EQ(colour(d.Option1[3], QPalette::Window), chosen);
    EXPECT_EQ(colour(d.picColor, QPalette::Window), chosen);
    EXPECT_EQ(d.Label_ST[2]->text(), "200");
    // The hexadecimal digits run blue, green, red: C8 is 200, 80 is 128 and 41 is 65.
    EXPECT_EQ(d.Label_Cv[3]->text(), "Цвят в 10/16-тичен код = 13140033 /HC88041");
    EXPECT_EQ(colour(d.client, QPalette::Window), 65);
    EXPECT_EQ(colour(d.Text_Cv, QPalette::Base), 1984018);
    EXPECT_EQ(colour(d.Text_Cv, QPalette::Text), 13553353);
    EXPECT_EQ(colour(d.Option1[0], QPalette::Window), 65);
    EXPECT_EQ(colour(d.Option1[1], QPalette::Window), 1984018);

    d.mnu_zapis->trigger();
    const QStringList rows = style_rows();
    // Rows 15 to 18 hold the button colour and its red, green and blue parts.
    EXPECT_EQ(rows.mid(15, 4), (QStringList{"13140033", "65", "128", "200"}));
    // Rows 2 to 14 must stay as designed. Rows 0 and 1 are left out because any save rewrites the
    // font rows.
    EXPECT_EQ(rows.mid(2, 13), Designed_Style.mid(2, 13));
    for (const QPushButton* button : c.cmdTest)
        EXPECT_EQ(colour(button, QPalette::Button), chosen);
    EXPECT_EQ(colour(c.client, QPalette::Window), 65);

    // The next opening starts from the list again, on the window background.
    Cwiat& again = show_dialog();
    EXPECT_TRUE(again.controls().Option1[0]->isChecked());
    EXPECT_EQ(colour(again.controls().Option1[3], QPalette::Window), chosen);
    // The first option is selected again, so the blue slider shows the 0 of colour 65, not the 200
    // saved for the buttons.
    EXPECT_EQ(again.controls().Slider1[2]->value(), 0);

    // The style lives in memory only: the next run starts from the designed colours.
    again.controls().mnu_Otkaz->trigger();
    // From here on, c belongs to the ended window; the checks below go through the new one.
    close_window();
    EXPECT_EQ(colour(start_with_menu().controls().cmdTest[2], QPalette::Button), 32833);
    EXPECT_EQ(style_rows(), Designed_Style);
}

TEST_F(window_style, SlidersFollowTheUsersMovesNotTheProgramsSettings)
{
    start_with_menu();
    const Cwiat_Controls& d = show_dialog().controls();
    QSlider* red = d.Slider1[0];

    red->setValue(100); // a setting from the program raises no Scroll
    EXPECT_EQ(d.Label_ST[0]->text(), "65");

    // The moves build on each other from the 100 set above: Right adds 1 for 101, Page Up adds 16
    // for 117, and End jumps to the maximum, 255.
    const struct {
        Qt::Key key;
        int value;
    } moves[] = {{Qt::Key_Right, 101}, {Qt::Key_PageUp, 117}, {Qt::Key_End, 255}};
    for (const auto& move : moves) {
        QTest::keyClick(red, move.key);
        EXPECT_EQ(d.Label_ST[0]->text(), QString::number(move.value));
    }
    EXPECT_EQ(red->singleStep(), Slider_Small_Change);
    EXPECT_EQ(red->pageStep(), Slider_Large_Change);
    EXPECT_EQ(d.Label_Cv[3]->text(), "Цвят в 10/16-тичен код = 255 /HFF");
    EXPECT_EQ(colour(d.client, QPalette::Window), 255);
    EXPECT_EQ(colour(d.Option1[0], QPalette::Window), 255);
}

TEST_F(window_style, CancelAndTheCloseBoxLeaveTheWindowAsItWas)
{
    // Both ways out must discard the changes, so they run through the same steps, each on a
    // freshly started window.
    const struct {
        const char* way;
        void (*close)(Cwiat&);
    } ways[] = {
        {"Отказ", [](Cwiat& dialog) { dialog.controls().mnu_Otkaz->trigger(); }},
        {"close box", [](Cwiat& dialog) { dialog.close(); }},
    };
    for (const auto& way : ways) {
        start_with_menu();
        const QStringList rows = style_rows();
        const QStringList look = window_look();
        Cwiat& dialog = show_dialog();
        const Cwiat_Controls& d = dialog.controls();
        // Changes two colour targets and both font lists before leaving, so that a leak of any of
        // them into the rows or the window would show.
        drag(d.Slider1[0], 255);
        d.Option1[1]->click();
        drag(d.Slider1[1], 255);
        d.List_font[1]->setCurrentRow(0);
        d.List_font[0]->setCurrentRow(0);
        way.close(dialog);
        EXPECT_EQ(open_dialog(), nullptr) << way.way;
        EXPECT_EQ(style_rows(), rows) << way.way;
        EXPECT_EQ(window_look(), look) << way.way;
        close_window();
    }
}

TEST_F(window_style, ChosenFontAndSizeReachEveryTextBoxAndNothingElse)
{
    const Main_Controls& c = start_with_menu().controls();
    const Cwiat_Controls& d = show_dialog().controls();
    // The test needs DejaVu Sans on the screen and stops here without it, before first() is called
    // on an empty list.
    const QList<QListWidgetItem*> dejavu =
        d.List_font[0]->findItems("DejaVu Sans", Qt::MatchExactly);
    ASSERT_FALSE(dejavu.isEmpty());
    d.List_font[0]->setCurrentItem(dejavu.first());
    // Row 6 of the size list is 14 point, and row 0, used further down, is 8 point. Unlike the
    // sliders, the lists respond to a selection made by the program.
    d.List_font[1]->setCurrentRow(6);
    EXPECT_EQ(d.Text_Cv->font().family(), "DejaVu Sans");
    EXPECT_EQ(d.Text_Cv->font().pointSizeF(), 14.0);
    d.mnu_zapis->trigger();

    EXPECT_EQ(style_rows()[1], "DejaVu Sans");
    EXPECT_EQ(style_rows()[2], "14");
    for (const QPlainTextEdit* box : c.Text_otg) {
        EXPECT_EQ(box->font().family(), "DejaVu Sans");
        EXPECT_EQ(box->font().pointSizeF(), 14.0);
    }
    EXPECT_TRUE(c.Text_otg[0]->font().bold());
    EXPECT_TRUE(c.Text_otg[7]->font().italic());
    // The question boxes and buttons keep their own fonts, which shows that the save reaches the
    // answer boxes alone.
    EXPECT_EQ(c.Text_Dru[1]->font().family(), "Times New Roman");
    EXPECT_EQ(c.Text_Dru[1]->font().pointSizeF(), 12.0);
    EXPECT_EQ(c.cmdTest[0]->font().pointSizeF(), 12.0);

    // Saved with no font selected, row 1 is empty and the boxes keep their font; the size still
    // applies.
    const Cwiat_Controls& next = show_dialog().controls();
    // Row -1 clears the current item, so the save has no family name to write.
    next.List_font[0]->setCurrentRow(-1);
    next.List_font[1]->setCurrentRow(0);
    next.mnu_zapis->trigger();
    EXPECT_EQ(style_rows()[1], "");
    EXPECT_EQ(style_rows()[2], "8");
    // DejaVu Sans is still there from the first save; only the size has moved, from 14 to 8.
    EXPECT_EQ(c.Text_otg[3]->font().family(), "DejaVu Sans");
    EXPECT_EQ(c.Text_otg[3]->font().pointSizeF(), 8.0);
}

} // namespace
} // namespace kvizbor::testing
