#pragma once
// The colour and font dialog Cwiat: composes a colour from three sliders for one of four targets
// and picks a font and a size for the main window's text boxes. It works on a private copy of the
// style and touches the main window's style list only on "Запис"; it never restyles the window
// itself (the window applies the list when the dialog has closed).

#include "style/style_rules.h"

#include <QDialog>
#include <QPalette>

#include <array>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;

namespace kvizbor {

class Picture_Box;

struct Cwiat_Controls {
    QWidget* client = nullptr; // the dialog's own area below its menu bar
    Picture_Box* picColor = nullptr;
    std::array<QLabel*, 9> Label_Cv{};
    std::array<QSlider*, 3> Slider1{};
    std::array<QLabel*, 3> Label_ST{};
    std::array<QRadioButton*, 4> Option1{};
    QLineEdit* Text_Cv = nullptr;            // Text_Cv(0), the preview
    std::array<QListWidget*, 2> List_font{}; // 0 the fonts, 1 the sizes
    QAction* mnu_zapis = nullptr;
    QAction* mnu_Otkaz = nullptr;
    QAction* mnu_Danni = nullptr;
    std::vector<QWidget*> designed; // every designed control, in design order
};

// Slider steps: one unit for an arrow key, sixteen (a sixteenth of the range) for a page.
constexpr int Slider_Small_Change = 1;
constexpr int Slider_Large_Change = 16;

// One colour of a widget's palette, in every colour group; the window's style code uses it too.
void set_palette_colour(QWidget& widget, QPalette::ColorRole role, const QColor& colour);

class Cwiat final : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and loads it from style_list, the main window's List_font(1).
    Cwiat(QListWidget& style_list, double twips_per_pixel, QWidget* parent);

    void Update();            // the sliders' colour to the chosen target
    void Load_Font_Choices(); // the font list from the style list, the dialog's font preselected

    const Cwiat_Controls& controls() const { return c_; }
    const Style_Numbers& style_values() const { return Style_Values; }

private:
    void Form_Load();
    void Option1_Click(int index);
    void Slider1_Scroll();
    void List_font_Click(int index);
    void mnu_zapis_Click();
    void mnu_Otkaz_Click();

    int chosen_target() const;
    Colour_Parts slider_parts() const;

    QListWidget& style_list_;
    Cwiat_Controls c_;
    Style_Numbers Style_Values{};
};

} // namespace kvizbor
