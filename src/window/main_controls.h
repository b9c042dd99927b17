#pragma once
// The designed controls of the main window, by their design names and indexes. Arrays keep
// their design indexes: Otgowor_E[1] is Otgowor_E(1); entry 0 of a 1-based array is unused.

#include "common/catalogue.h"
#include "window/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <array>
#include <vector>

class QMainWindow;

namespace kvizbor {

struct Main_Controls {
    QWidget* client = nullptr; // the client area every control is placed on
    std::array<QPlainTextEdit*, 8> Text_otg{};
    std::array<QFrame*, 3> Frame{};
    std::array<QRadioButton*, 7> Otgowor_E{};
    std::array<QCheckBox*, 7> Otgowor_M{};
    std::array<QPushButton*, 6> cmdTest{};
    std::array<QLineEdit*, 5> Text_Dru{};
    std::array<QComboBox*, 2> klas{};
    std::array<QLabel*, 4> Label1{};
    std::array<Shape_Widget*, 7> Shape_Lenta{};
    Picture_Box* Picture_T = nullptr;
    QScrollBar* HScroll_T = nullptr;
    QScrollBar* VScroll_T = nullptr;
    QListWidget* style_list = nullptr; // List_font(1), hidden
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // The menu bar.
    QAction* mnuKrajtest = nullptr;
    QAction* mnu_cwiat_fint = nullptr;
    QMenu* mnu_help = nullptr;
    QAction* mnu_help_Za_Test = nullptr;
    QAction* mnu_Revim_na_Test = nullptr;
    QAction* mnu_Test_Dis_Otgowori0 = nullptr;
    QAction* mnu_help_Ochakw_rez = nullptr;
    QAction* mnu_help_dopuln_pomosh = nullptr;
    QAction* mnu_help_dopuln_wypros = nullptr;
    QAction* mnu_Test_Dis_OtgoworiN = nullptr;
    QAction* mnu_help_dopuln_pomoshN = nullptr;
    QMenu* mnu_awtori = nullptr;
    QAction* awtor_T = nullptr;
    QAction* awtor_P = nullptr;

    // Every designed control, in design order, for look-up by name.
    std::vector<QWidget*> designed;

    // What the emphasis of the answer at each display position means, told to a screen reader.
    std::array<Answer_Mark, 7> marks{};
};

// The window's designed size in twips, which the client area has until the layout is captured.
constexpr int Design_Width = 11880;
constexpr int Design_Height = 8310;
// The face of the designed controls and of the colour and font dialog.
inline const QString Design_Font = QStringLiteral("Times New Roman");

// Builds every designed control with its caption, text, tooltip, font, colours and initial
// state, placed at its designed position (twips converted with twips_per_pixel).
Main_Controls build_main_controls(QMainWindow& window, double twips_per_pixel);

// Names the answer at display position p after the text it shows now: its option button, its
// check box and its text box carry the same name.
void name_answer(Main_Controls& c, int p, const QString& answer_text);

// The mark of the answer at display position p, told in the description of its controls.
void mark_answer(Main_Controls& c, int p, Answer_Mark mark);

// A text box's text with the program's line break, CR LF, which Qt's boxes hold as LF.
QString box_text(const QPlainTextEdit* box);
void set_box_text(QPlainTextEdit* box, const QString& text);

// A menu item's enabled state as set. Qt reports every hidden item as disabled, while a hidden
// item here keeps the state it will have when shown.
void set_menu_item_enabled(QAction* item, bool enabled);
bool menu_item_enabled(const QAction* item);

// A designed control's place and size in twips as the design gives them, before they were
// rounded to whole pixels.
QRectF designed_twips(const QWidget* control);

// A colour given as red + 256 × green + 65536 × blue.
QColor design_colour(int value);
int colour_value(const QColor& colour);

} // namespace kvizbor
