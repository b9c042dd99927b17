/*
 * Creates the main window's controls at positions given in twips, paints them in the designed
 * colours and returns pointers to them in Main_Controls. build_main_controls drives the work: a
 * Builder carries the scale, the font cache and the growing control set through the build
 * functions, and then come the menus, the accessibility texts and the tab order, the last two of
 * which need the controls to exist. The order of creation also decides which of two overlapping
 * widgets lies on top. The remaining functions serve the finished window: they name and mark
 * answers, convert line ends and colours, and remember the enabled state asked for a menu item.
 */
#include "window/main_controls.h"

#include "window/accessibility.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStyle>

#include <cmath>
#include <map>
#include <tuple>

namespace kvizbor {
namespace {

// A marker rather than a colour number: Builder::colours compares the foreground with it and takes
// the application palette's Window colour instead. The designed colour numbers are not negative,
// so the two cannot clash.
constexpr int Answer_Box_Text = -1; // the system's menu-background colour
const QColor Disabled_Caption(176, 176, 176);

struct Twips {
    int left, top, width, height;
};

// Key of the dynamic property that place writes and designed_twips reads back.
constexpr const char* Designed_Twips = "designed_twips";

// Holds the state of one build. The build functions fill controls step by step; the widgets belong
// to their Qt parents, so the Builder may go when the build ends.
class Builder {
public:
    Builder(QMainWindow& window, double twips_per_pixel) : window_(window), tpp_(twips_per_pixel) {}

    // Keeps the designed rectangle beside the pixel geometry, because rounding loses it: at 15
    // twips per pixel a height of 20 becomes 1 pixel, which is only 15 twips. Coordinates are
    // relative to the widget's parent.
    template <typename Widget> Widget* place(Widget* widget, const QString& name, Twips at)
    {
        widget->setObjectName(name);
        widget->setGeometry(pixels(at.left), pixels(at.top), pixels(at.width), pixels(at.height));
        widget->setProperty(Designed_Twips, QRectF(at.left, at.top, at.width, at.height));
        controls.designed.push_back(widget);
        return widget;
    }

    // The designed fonts, each made once and shared by every control that shows it, so that
    // each is resolved once.
    const QFont& font(double points, bool bold = false, bool italic = false)
    {
        // The key is size, bold and italic, so font(12) and font(12, true) are two entries. fresh
        // is true only for a new key, so the setters below run once per font. References into a
        // std::map stay valid when others are added, so the returned one may be held during the
        // build.
        const auto [made, fresh] = fonts_.try_emplace({points, bold, italic}, Design_Font);
        QFont& f = made->second;
        if (fresh) {
            f.setPointSizeF(points);
            f.setBold(bold);
            f.setItalic(italic);
            // Glyphs on whole pixels, as the classroom's Windows drew them: each glyph is drawn
            // once, not at every sub-pixel place it meets.
            f.setHintingPreference(QFont::PreferFullHinting);
        }
        return f;
    }

    // The roles depend on the widget: Base and Text for edit fields, Button and ButtonText for
    // buttons, Window and WindowText for the rest. setColor without a group sets every group, so a
    // colour meant only for the disabled state must be set after this call.
    static void colours(QWidget* widget, int back, int fore, QPalette::ColorRole back_role,
                        QPalette::ColorRole fore_role)
    {
        QPalette palette = widget->palette();
        palette.setColor(back_role, design_colour(back));
        if (fore != Answer_Box_Text)
            palette.setColor(fore_role, design_colour(fore));
        else
            palette.setColor(fore_role, QApplication::palette().color(QPalette::Window));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }

    // Each value is rounded by itself. At 15 twips per pixel an answer box with top 1360 and
    // height 720 gets top 91 (90.67) and height 48.
    int pixels(int twips) const { return static_cast<int>(std::lround(twips / tpp_)); }

    QMainWindow& window_;
    double tpp_;
    Main_Controls controls;

private:
    std::map<std::tuple<double, bool, bool>, QFont> fonts_;
};

// Makes one box and leaves storing the pointer to the caller. Only boxes 6 and 7 are built with
// locked false; the others take no typing.
QPlainTextEdit* text_box(Builder& b, int index, Twips at, const QString& text,
                         const QString& tooltip, const QFont& font, int back, int fore, bool locked)
{
    auto* box = b.place(new QPlainTextEdit(b.controls.client),
                        QStringLiteral("Text_otg(%1)").arg(index), at);
    // Font and scroll bar first: the text is laid out once, when it is set.
    box->setFont(font);
    // A bar that is always there keeps the text width constant, so lines do not wrap anew when the
    // text outgrows the box.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setPlainText(text);
    box->setToolTip(tooltip);
    box->setReadOnly(locked);
    Builder::colours(box, back, fore, QPalette::Base, QPalette::Text);
    // The text of a scrolling widget is drawn in its viewport, so the cursor has to be set there
    // to show over the text.
    box->viewport()->setCursor(index == 7 ? Qt::ArrowCursor : Qt::WhatsThisCursor);
    return box;
}

QLineEdit* student_box(Builder& b, int index, Twips at, const QString& text, const QString& tooltip,
                       double points)
{
    auto* box =
        b.place(new QLineEdit(b.controls.client), QStringLiteral("Text_Dru(%1)").arg(index), at);
    box->setFont(b.font(points));
    box->setText(text);
    box->setToolTip(tooltip);
    Builder::colours(box, 5850460, Answer_Box_Text, QPalette::Base, QPalette::Text);
    // Only box 0, the name, is typed into. The others just show values, so they are centred and
    // read-only.
    if (index > 0) {
        box->setAlignment(Qt::AlignCenter);
        box->setReadOnly(true);
    }
    return box;
}

QPushButton* command_button(Builder& b, int index, Twips at, const QString& caption,
                            const QString& tooltip)
{
    auto* button = b.place(new QPushButton(caption, b.controls.client),
                           QStringLiteral("cmdTest(%1)").arg(index), at);
    button->setToolTip(tooltip);
    button->setFont(b.font(12));
    Builder::colours(button, 32833, 0, QPalette::Button, QPalette::ButtonText);
    // On the green face black text looks enabled either way: a disabled button greys its caption.
    QPalette palette = button->palette();
    // Must follow colours, which has just set ButtonText in every group; here only the disabled
    // group changes.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Disabled_Caption);
    button->setPalette(palette);
    // Button 0 alone starts enabled.
    button->setEnabled(index == 0);
    click_on_enter(button);
    return button;
}

// Labels start hidden. They have no background of their own unless the caller gives them one
// through colours, as it does for label 0.
QLabel* label(Builder& b, int index, Twips at, const QString& caption, const QString& tooltip,
              double points)
{
    auto* l = b.place(new QLabel(caption, b.controls.client),
                      QStringLiteral("Label1(%1)").arg(index), at);
    l->setToolTip(tooltip);
    l->setFont(b.font(points));
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

// fill is a designed colour number, turned into a QColor here. Shapes start hidden, like the
// labels.
Shape_Widget* shape(Builder& b, int index, Twips at, Shape_Widget::Form form, int fill,
                    bool dotted = false)
{
    auto* s = b.place(new Shape_Widget(form, design_colour(fill), dotted, b.controls.client),
                      QStringLiteral("Shape_Lenta(%1)").arg(index), at);
    s->hide();
    return s;
}

// "1-вия" ... "6-тия": the ordinal of answer i in the texts that name its box.
QString answer_ordinal(int i)
{
    // Entry 0 is blank so that the answer number indexes directly; i must stay within 0 to 6.
    static const std::array<QString, 7> ordinals = {QString(),
                                                    QStringLiteral("1-вия"),
                                                    QStringLiteral("2-рия"),
                                                    QStringLiteral("3-тия"),
                                                    QStringLiteral("4-тия"),
                                                    QStringLiteral("5-тия"),
                                                    QStringLiteral("6-тия")};
    return ordinals[static_cast<std::size_t>(i)];
}

void build_text_boxes(Builder& b)
{
    auto& c = b.controls;
    c.Text_otg[0] = text_box(b, 0, {1260, 20, 10155, 1350},
                             QStringLiteral("Тук се изписва текстът на задавания въпрос\n"), {},
                             b.font(12, true), 1984018, 13553353, true);
    // Boxes 1 to 4 stack without gaps, with tops 1360, 2080, 2800 and 3520. Boxes 5 and 6 stand at
    // 4440 and 4680 and are 600 high, so they overlap each other and box 7 at 4560; of those shown
    // together, the one made last lies on top.
    for (int i = 1; i <= 6; ++i) {
        const Twips at = i <= 4 ? Twips{1260, 1360 + 720 * (i - 1), 10155, 720}
                                : Twips{1260, i == 5 ? 4440 : 4680, 10155, 600};
        const QString tooltip =
            i == 6 ? QStringLiteral("В това поле въвеждате Вашите обяснения към зададения въпрос")
                   : QString();
        // The last argument is false only for i = 6, the box that takes the student's own text.
        c.Text_otg[i] = text_box(b, i, at,
                                 QStringLiteral("Тук се изписва текстът на %1 възможен отговор\n")
                                     .arg(answer_ordinal(i)),
                                 tooltip, b.font(12), 1989650, Answer_Box_Text, i != 6);
    }
    c.Text_otg[7] =
        text_box(b, 7, {3600, 4560, 7845, 1455}, QString(),
                 QStringLiteral(" Използвайте менюто Помощ за допълнителна информация "),
                 b.font(12, false, true), 1989650, Answer_Box_Text, false);
}

void build_answer_frames(Builder& b)
{
    auto& c = b.controls;
    // Tops inside a frame, which itself starts at 800: button 1 at 840 lies at 1640 in client,
    // beside answer box 1 (1360 to 2080). Entry 0 is not used, as answers count from 1.
    static const std::array<int, 7> tops = {0, 840, 1560, 2280, 3000, 3480, 3600};
    c.Frame[1] =
        b.place(new Answer_Group(c.client), QStringLiteral("Frame(1)"), {840, 800, 360, 3800});
    c.Frame[1]->setFont(b.font(8.25));
    Builder::colours(c.Frame[1], 65, 0, QPalette::Window, QPalette::WindowText);
    for (int i = 1; i <= 6; ++i) {
        // The parent is the frame, not client, so the buttons are hidden together with it and
        // their coordinates count from its corner.
        auto* option =
            b.place(new Option_Button(c.Frame[1]), QStringLiteral("Otgowor_E(%1)").arg(i),
                    {i <= 4 ? 120 : 80, tops[i], 200, 250});
        option->setAutoExclusive(false); // the answer code decides which one is marked
        option->setToolTip(QStringLiteral("За въвеждане номера на правилния отговор "));
        option->setFont(b.font(8.25));
        Builder::colours(option, 14737632, 0, QPalette::Window, QPalette::WindowText);
        option->setBackgroundRole(
            QPalette::Window); // a button fills from its Button role otherwise
        option->setEnabled(false);
        c.Otgowor_E[i] = option;
    }
    // Spans 720 to 1080 across, while Frame(1) spans 840 to 1200. They overlap, and this one, made
    // later, lies on top if both are shown.
    c.Frame[2] =
        b.place(new Answer_Group(c.client), QStringLiteral("Frame(2)"), {720, 800, 360, 3855});
    Builder::colours(c.Frame[2], 65, 0, QPalette::Window, QPalette::WindowText);
    for (int i = 1; i <= 6; ++i) {
        auto* check =
            b.place(new QCheckBox(i <= 2 ? QString() : QStringLiteral("Check1"), c.Frame[2]),
                    QStringLiteral("Otgowor_M(%1)").arg(i), {150, tops[i], 200, 285});
        check->setEnabled(false);
        c.Otgowor_M[i] = check;
    }
}

void build_buttons(Builder& b)
{
    auto& c = b.controls;
    c.cmdTest[0] = command_button(b, 0, {10000, 7050, 1100, 400}, QStringLiteral("Въведи"),
                                  QStringLiteral(" Едва след въвеждане на данни за име, № в клас и "
                                                 "клас ще стартира задаването на въпроси! "));
    c.cmdTest[1] = command_button(b, 1, {10000, 6600, 1100, 400}, QStringLiteral("Оцени"),
                                  QStringLiteral(" Извежда текущата оценка "));
    c.cmdTest[2] = command_button(b, 2, {8850, 6600, 1000, 400}, QStringLiteral("Обясни"),
                                  QStringLiteral(" Извежда обяснения към зададения въпрос "));
    c.cmdTest[2]->setCursor(Qt::SizeAllCursor);
    c.cmdTest[3] = command_button(
        b, 3, {3650, 6600, 690, 400}, QString(),
        QStringLiteral(" Позволява връщане към предходен въпрос за корекция/преглед "));
    c.cmdTest[4] = command_button(b, 4, {4450, 6600, 690, 400}, QString(),
                                  QStringLiteral(" Позволява преминаване към следващ въпрос "));
    // The arrows only at the size a button shows, not the style's every size of them.
    const QStyle* style = QApplication::style();
    c.cmdTest[3]->setIcon(style->standardPixmap(QStyle::SP_ArrowLeft));
    c.cmdTest[4]->setIcon(style->standardPixmap(QStyle::SP_ArrowRight));
    for (int i : {3, 4}) {
        c.cmdTest[i]->setCursor(Qt::SizeHorCursor);
        // Replaces the whole palette, so it has to come after command_button: the face colour and
        // the grey disabled caption set there are both dropped.
        c.cmdTest[i]->setPalette(QApplication::palette()); // picture buttons keep the system face
    }
    c.cmdTest[5] = command_button(b, 5, {11400, 6580, 375, 540}, QStringLiteral("?"),
                                  QStringLiteral(" Маха грешен отговор, но намалява оценката "));
    // Overrides the 12 points that command_button has set, to fill the button with its single
    // character.
    c.cmdTest[5]->setFont(b.font(24, true));
    c.cmdTest[5]->hide();
}

void build_student_fields(Builder& b)
{
    auto& c = b.controls;
    c.Text_Dru[0] = student_box(
        b, 0, {3650, 7050, 4300, 400}, QString(),
        QStringLiteral(" Необходимо е да въведете името си във формат: Име Презиме Фамилия "),
        11.25);
    // Longer text, typed or pasted, is cut at 40 characters.
    c.Text_Dru[0]->setMaxLength(40);
    c.Text_Dru[1] = student_box(
        b, 1, {5200, 6600, 1200, 400}, QStringLiteral("№ въпрос"),
        QStringLiteral(
            " Текущ номер въпрос/ достигнат максимален номер въпрос/ общ брой въпроси в теста "),
        12);
    c.Text_Dru[1]->setCursor(Qt::ForbiddenCursor);
    c.Text_Dru[2] =
        student_box(b, 2, {6480, 6600, 600, 400}, QStringLiteral("%"),
                    QStringLiteral(" Процент успеваемост - съотношение между броя правилни "
                                   "отговора/ броя зададени или задължителни въпроса "),
                    12);
    c.Text_Dru[3] =
        student_box(b, 3, {7150, 6600, 1600, 400}, QStringLiteral("Оценка"),
                    QStringLiteral(" Текуща оценка - формирането й е в съответствие с получения "
                                   "процент правилни отговора/брой преминати въпроса "),
                    12);
    c.Text_Dru[4] = student_box(
        b, 4, {3650, 7500, 6300, 400},
        QStringLiteral("/Трябва да се въведат Име, презиме, фамилия;    №;    клас/"), {}, 12);

    QStringList numbers;
    // One-digit numbers get a leading space, so that every entry is two characters wide: " 9",
    // then "10".
    for (int n = 1; n <= 30; ++n)
        numbers << (n < 10 ? QStringLiteral(" %1").arg(n) : QString::number(n));
    QStringList classes;
    for (const QString& grade :
         {QStringLiteral(" 9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}) {
        // Four grades with six letters each give 24 entries, from " 9а" to "12е". Grade 9 has the
        // same leading space as the one-digit numbers.
        for (const QChar letter : QStringLiteral("абвгде"))
            classes << grade + letter;
    }
    const std::array<QStringList, 2> lists = {numbers, classes};
    const std::array<QString, 2> tooltips = {
        QStringLiteral(" Необходимо е да въведете и/или изберете (с плъзгача) и посочите (с "
                       "курсора) номера си в клас "),
        QStringLiteral(
            " Необходимо е да въведете и/или изберете (с плъзгача) и посочите (с курсора) клас ")};
    const std::array<int, 2> lefts = {8000, 8950};
    for (int i = 0; i <= 1; ++i) {
        auto* combo = b.place(new Named_Combo(c.client), QStringLiteral("klas(%1)").arg(i),
                              {lefts[i], 7050, 900, 405});
        // Before the items, which its list lays out anew on a font change.
        combo->setFont(b.font(12));
        combo->setEditable(true);
        // Text typed by the student is not added to the list when Enter is pressed.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The number and class reach the results file as typed: an editable box's completer
        // would make a typed "1" into "10" and "11" into "11а".
        combo->setCompleter(nullptr);
        combo->addItems(lists[i]);
        // Adding items to an empty combo box selects the first one; -1 takes that back, so the box
        // starts blank and no number or class looks chosen.
        combo->setCurrentIndex(-1);
        combo->setToolTip(tooltips[i]);
        Builder::colours(combo, 5850460, 0, QPalette::Base, QPalette::Text);
        // Changes only the height on screen: designed_twips still reports the 405 given to place.
        combo->resize(combo->width(), combo->sizeHint().height()); // its height follows the font
        c.klas[i] = combo;
    }
}

void build_labels_and_shapes(Builder& b)
{
    auto& c = b.controls;
    const QString time_tip = QStringLiteral(
        " Показва съотношение между изтекло и общо време отделени за въпроса/теста ");
    c.Label1[0] = label(b, 0, {10100, 7600, 1700, 400}, QStringLiteral("  "), time_tip, 12);
    // The only label here that fills its own background; the other three stay transparent.
    Builder::colours(c.Label1[0], 5850460, 0, QPalette::Window, QPalette::WindowText);
    c.Label1[1] = label(
        b, 1, {11295, 7180, 495, 300}, QStringLiteral("Избор на шрифт"),
        QStringLiteral("Показва съотношение между изтекло и общо време отделени за въпроса/теста"),
        9.75);
    c.Label1[1]->setEnabled(false);
    c.Label1[2] = label(b, 2, {11400, 240, 700, 6300}, QString(),
                        QStringLiteral("Показва съотношение междувъпроси/отговори: бяло - оставащи "
                                       "въпроси, зелено - верни отговори, червено - неверни"),
                        9.75);
    c.Label1[3] = label(b, 3, {240, 840, 495, 3780}, QString(), time_tip, 9.75);

    using Form = Shape_Widget::Form;
    // A later sibling lies on top, so shape 1 is drawn over column 0 and shape 6 over band 5.
    // Shape 1 starts as a sliver at the foot of its column (4580 + 20 = 500 + 4100), shape 6 as
    // one at the left end of its band.
    c.Shape_Lenta[0] = shape(b, 0, {300, 500, 200, 4100}, Form::Oval, 49344);
    c.Shape_Lenta[1] = shape(b, 1, {300, 4580, 200, 20}, Form::Oval, 14737632);
    // Shapes 2 and 3 start at 6400, the foot of column 4 (400 + 6000). By design_colour 192 is a
    // red of 192 and 49152 is 192 * 256, the same strength of green.
    c.Shape_Lenta[2] = shape(b, 2, {11500, 6400, 250, 20}, Form::Rectangle, 192);
    c.Shape_Lenta[3] = shape(b, 3, {11500, 6400, 250, 20}, Form::Rectangle, 49152);
    c.Shape_Lenta[4] = shape(b, 4, {11500, 400, 250, 6000}, Form::Rectangle, 16777215);
    c.Shape_Lenta[5] = shape(b, 5, {3720, 7950, 6600, 195}, Form::Oval, 192, true);
    c.Shape_Lenta[6] = shape(b, 6, {3720, 7950, 20, 200}, Form::Oval, 49152);
    // The transparent labels lie over the bars and carry their tooltips.
    for (int i : {2, 3})
        c.Label1[i]->raise();
}

void build_viewer(Builder& b)
{
    auto& c = b.controls;
    c.Picture_T =
        b.place(new Picture_Box(c.client), QStringLiteral("Picture_T"), {150, 4680, 3400, 3350});
    c.Picture_T->setToolTip(
        QStringLiteral(" За да разгледате съдържанието на графиката посредством курсора преместете "
                       " плъзгачите или щракнете с левия бутон на мишката "));
    Builder::colours(c.Picture_T, 65, 0, QPalette::Window, QPalette::WindowText);
    // Both bars are children of Picture_T, so they are hidden and moved with it. Their places
    // count from its corner: 150 + 3250 reaches its right edge at 3400, and 100 + 3250 its lower
    // edge at 3350.
    c.HScroll_T = b.place(new QScrollBar(Qt::Horizontal, c.Picture_T), QStringLiteral("HScroll_T"),
                          {150, 1, 3250, 150});
    c.VScroll_T = b.place(new QScrollBar(Qt::Vertical, c.Picture_T), QStringLiteral("VScroll_T"),
                          {1, 100, 150, 3250});
}

void build_menus(Builder& b)
{
    auto& c = b.controls;
    // QMainWindow creates the bar on the first call of menuBar.
    QMenuBar* bar = b.window_.menuBar();
    const auto action = [](QAction* a, const QString& name) {
        a->setObjectName(name);
        return a;
    };
    // This item and the next are plain actions on the bar without a submenu, so a click triggers
    // them directly.
    c.mnuKrajtest = action(bar->addAction(QStringLiteral("Изход")), QStringLiteral("mnuKrajtest"));
    c.mnu_cwiat_fint =
        action(bar->addAction(QStringLiteral("Цвят/шрифт")), QStringLiteral("mnu_cwiat_fint"));
    c.mnu_help = bar->addMenu(QStringLiteral("Помощ"));
    c.mnu_help->setObjectName(QStringLiteral("mnu_help"));
    // A menu and the action that opens it are two objects; both get the name, so a lookup by name
    // finds either.
    c.mnu_help->menuAction()->setObjectName(QStringLiteral("mnu_help"));
    const auto help_item = [&](const QString& text, const QString& name) {
        return action(c.mnu_help->addAction(text), name);
    };
    c.mnu_help_Za_Test =
        help_item(QStringLiteral("Общи положения"), QStringLiteral("mnu_help_Za_Test"));
    c.mnu_Revim_na_Test =
        help_item(QStringLiteral("Описание режима на теста"), QStringLiteral("mnu_Revim_na_Test"));
    c.mnu_Test_Dis_Otgowori0 = help_item(QStringLiteral("Използвана литература"),
                                         QStringLiteral("mnu_Test_Dis_Otgowori0"));
    c.mnu_help_Ochakw_rez = help_item(QStringLiteral("Въведение/Очаквани резултати"),
                                      QStringLiteral("mnu_help_Ochakw_rez"));
    c.mnu_help_dopuln_pomosh = help_item(QStringLiteral("Информация за материала на теста"),
                                         QStringLiteral("mnu_help_dopuln_pomosh"));
    c.mnu_help_dopuln_wypros = help_item(QStringLiteral("Помощен  материал уточняващ въпроса"),
                                         QStringLiteral("mnu_help_dopuln_wypros"));
    c.mnu_Test_Dis_OtgoworiN = help_item(QStringLiteral("Помощен  материал уточняващ  отговорите"),
                                         QStringLiteral("mnu_Test_Dis_OtgoworiN"));
    c.mnu_help_dopuln_pomoshN = help_item(QStringLiteral("Друга допълнителна информация"),
                                          QStringLiteral("mnu_help_dopuln_pomoshN"));
    for (QAction* per_question :
         {c.mnu_help_dopuln_wypros, c.mnu_Test_Dis_OtgoworiN, c.mnu_help_dopuln_pomoshN}) {
        per_question->setVisible(false);
        // Goes through set_menu_item_enabled, not setEnabled, so that menu_item_enabled has a
        // recorded state to return while the item is hidden.
        set_menu_item_enabled(per_question, false);
    }
    c.mnu_awtori = bar->addMenu(QStringLiteral("Автори"));
    c.mnu_awtori->setObjectName(QStringLiteral("mnu_awtori"));
    c.mnu_awtori->menuAction()->setObjectName(QStringLiteral("mnu_awtori"));
    c.awtor_T = action(c.mnu_awtori->addAction(QStringLiteral("Автор на теста: ")),
                       QStringLiteral("awtor_T"));
    c.awtor_P = action(c.mnu_awtori->addAction(QStringLiteral("Програма kvizbor, версия 1.36")),
                       QStringLiteral("awtor_P"));
}

// What a screen reader says of every designed control: its name, then what it is for. A command
// button with a caption and the time label are named by the caption they show, which changes
// at run time ("Въведи" becomes "Помощ"), so they get no fixed name.
void build_accessibility(Main_Controls& c)
{
    const auto describe = describe_control;

    describe(c.Text_otg[0], QStringLiteral("Въпрос"),
             QStringLiteral("Текстът на задавания въпрос"));
    for (int i = 1; i <= 6; ++i) {
        // The answer box and both kinds of button share one name, so an answer is announced alike
        // in single and multiple choice.
        const QString answer = answer_name(i);
        describe(c.Text_otg[i], answer,
                 QStringLiteral("Текстът на %1 възможен отговор").arg(answer_ordinal(i)));
        describe(c.Otgowor_E[i], answer, QStringLiteral("Избира отговор %1 като верен").arg(i));
        describe(c.Otgowor_M[i], answer, QStringLiteral("Отбелязва отговор %1 като верен").arg(i));
    }
    describe(c.Text_otg[7], QStringLiteral("Коментар"),
             QStringLiteral("Указания, обяснения и полето за Вашата аргументация"));
    read_whole_on_focus(c.Text_otg[0]);
    read_whole_on_focus(c.Text_otg[7]);
    describe(c.Frame[1], QStringLiteral("Отговори с един избор"),
             QStringLiteral("Кръгчетата за избор на верния отговор"));
    describe(c.Frame[2], QStringLiteral("Отговори с няколко избора"),
             QStringLiteral("Квадратчетата за избор на верните отговори"));

    describe(c.cmdTest[0], {}, {});
    describe(c.cmdTest[1], {}, {});
    describe(c.cmdTest[2], {}, {});
    describe(c.cmdTest[3], QStringLiteral("Предходен въпрос"), {});
    describe(c.cmdTest[4], QStringLiteral("Следващ въпрос"), {});
    describe(c.cmdTest[5], QStringLiteral("Премахни грешен отговор"), {});

    describe(c.Text_Dru[0], QStringLiteral("Име, презиме, фамилия"), {});
    describe(c.Text_Dru[1], QStringLiteral("Номер на въпроса"), {});
    describe(c.Text_Dru[2], QStringLiteral("Процент успеваемост"), {});
    describe(c.Text_Dru[3], QStringLiteral("Оценка"), {});
    describe(c.Text_Dru[4], QStringLiteral("Указание"),
             QStringLiteral("Какво трябва да въведете и колко време остава да изчакате"));
    // On Linux a combo box reads out its text as its name; its line edit, which takes the
    // focus, carries the name and the tooltip.
    const std::array<QString, 2> combo_names = {QStringLiteral("Номер в клас"),
                                                QStringLiteral("Клас")};
    for (std::size_t i = 0; i < combo_names.size(); ++i) {
        describe(c.klas[i], combo_names[i], {});
        // lineEdit is there only because build_student_fields has made the combo box editable, so
        // the fields must be built first. trimmed drops the padding spaces of the tooltip.
        describe(c.klas[i]->lineEdit(), combo_names[i], c.klas[i]->toolTip().trimmed());
    }

    describe(c.Label1[0], {}, {});
    describe(c.Label1[1], {}, {});
    describe(c.Label1[2], QStringLiteral("Въпроси и отговори"), {});
    describe(c.Label1[3], QStringLiteral("Време"), {});
    // Entry i describes Shape_Lenta[i], so the order must follow build_labels_and_shapes: 0 the
    // time column, 1 its elapsed part, 2 wrong, 3 right, 4 remaining, 5 and 6 the band shown while
    // saving.
    const std::array<std::pair<QString, QString>, 7> bars = {{
        {QStringLiteral("Колона на времето"),
         QStringLiteral("Времето, отделено за въпроса или за теста")},
        {QStringLiteral("Изтекло време"), QStringLiteral("Изтеклата част от времето")},
        {QStringLiteral("Неверни отговори"),
         QStringLiteral("Частта от колоната за неверните отговори")},
        {QStringLiteral("Верни отговори"),
         QStringLiteral("Частта от колоната за верните отговори")},
        {QStringLiteral("Оставащи въпроси"),
         QStringLiteral("Частта от колоната за оставащите въпроси")},
        {QStringLiteral("Лента на записа"), QStringLiteral("Напредъкът при записа на резултатите")},
        {QStringLiteral("Записана част"), QStringLiteral("Записаната част от резултатите")},
    }};
    for (std::size_t i = 0; i < bars.size(); ++i)
        describe(c.Shape_Lenta[i], bars[i].first, bars[i].second);

    describe(c.Picture_T, QStringLiteral("Картина"), {});
    describe(c.HScroll_T, QStringLiteral("Хоризонтален плъзгач на картината"),
             QStringLiteral("Премества картината наляво и надясно"));
    describe(c.VScroll_T, QStringLiteral("Вертикален плъзгач на картината"),
             QStringLiteral("Премества картината нагоре и надолу"));
    describe(c.style_list, QStringLiteral("Стил на прозореца"),
             QStringLiteral("Цветовете и шрифтът на прозореца"));
}

// The Tab key walks the window as it is read: row by row from the top, each row from the left.
// A control that is hidden or disabled at the moment is skipped by Qt itself. An option is one
// stop: its button carries the answer's text, so the answer box is left to the mouse. The
// clock is a stop, where a screen reader reads the time.
void set_tab_order(const Main_Controls& c)
{
    std::vector<QWidget*> order = {c.Text_otg[0]};
    for (int i = 1; i <= 6; ++i) {
        // Both kinds of button stand side by side in the chain, so one order serves single and
        // multiple choice.
        order.insert(order.end(), {c.Otgowor_E[i], c.Otgowor_M[i]});
        c.Text_otg[i]->setFocusPolicy(Qt::ClickFocus);
    }
    // A QLabel takes no focus by default, and Tab would pass it by even though it is in the chain.
    c.Label1[0]->setFocusPolicy(Qt::TabFocus);
    order.insert(order.end(), {c.HScroll_T, c.VScroll_T, c.Text_otg[7], c.cmdTest[3], c.cmdTest[4],
                               c.Text_Dru[1], c.Text_Dru[2], c.Text_Dru[3], c.cmdTest[2],
                               c.cmdTest[1], c.Text_Dru[0], c.klas[0], c.klas[1], c.cmdTest[0],
                               c.cmdTest[5], c.Text_Dru[4], c.Label1[0]});
    // Links neighbours from front to back: 30 controls give 29 links. Qt puts the second widget
    // right after the first, so each link builds on the one before it.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // In a text box Tab moves on instead of typing a tab, which would also split a results column.
    for (QPlainTextEdit* box : c.Text_otg)
        box->setTabChangesFocus(true);
}

} // namespace

// Puts the answer's text into the name, in place of the plain one from build_accessibility. p runs
// from 1 to 6, since index 0 of Text_otg is the question. All three controls are renamed, so it
// does not matter which kind of button is in use.
void name_answer(Main_Controls& c, int p, const QString& answer_text)
{
    const QString name = answer_name(p, answer_text);
    for (QWidget* control :
         {static_cast<QWidget*>(c.Otgowor_E[p]), static_cast<QWidget*>(c.Otgowor_M[p]),
          static_cast<QWidget*>(c.Text_otg[p])})
        control->setAccessibleName(name);
}

// marks holds the mark itself and the controls only its words, so a change that bypassed this
// function would leave the two apart.
void mark_answer(Main_Controls& c, int p, Answer_Mark mark)
{
    c.marks[p] = mark;
    const QString words = answer_mark_words(mark);
    for (QWidget* control :
         {static_cast<QWidget*>(c.Otgowor_E[p]), static_cast<QWidget*>(c.Otgowor_M[p]),
          static_cast<QWidget*>(c.Text_otg[p])})
        set_mark_description(control, words);
}

// The box separates lines with a bare line feed, and callers get CR LF. Two letters on two lines
// grow from 3 characters to 4, so positions in the result do not match those in the box.
QString box_text(const QPlainTextEdit* box)
{
    return box->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

// Counterpart of box_text: CR LF goes in as a single line feed and comes back as CR LF. A lone
// line feed passes unchanged here, but box_text returns it as CR LF too.
void set_box_text(QPlainTextEdit* box, const QString& text)
{
    // The box's textChanged tells of what the student types, not of what the program shows.
    const QSignalBlocker shown_by_the_program(box);
    // replace works in place, so it runs on a copy and the caller's text stays as it was.
    set_text_unheard(box, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Qt reports a hidden action as disabled whatever was asked for. The property keeps the requested
// state, so menu_item_enabled can still return it.
void set_menu_item_enabled(QAction* item, bool enabled)
{
    item->setProperty("enabled_as_set", enabled);
    item->setEnabled(enabled);
}

bool menu_item_enabled(const QAction* item)
{
    const QVariant as_set = item->property("enabled_as_set");
    // An item never set through set_menu_item_enabled has no such property, and Qt's own state is
    // used.
    return as_set.isValid() ? as_set.toBool() : item->isEnabled();
}

// A control not made by place, such as style_list, has no such property and gives an empty
// rectangle.
QRectF designed_twips(const QWidget* control)
{
    return control->property(Designed_Twips).toRectF();
}

// Red is the lowest byte, then green, then blue; higher bits are ignored. The button face 32833 is
// 128 * 256 + 65, which gives red 65, green 128 and blue 0.
QColor design_colour(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Inverse of design_colour: red 65, green 128 and blue 0 give 32833 again. Alpha is not carried
// over.
int colour_value(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

Main_Controls build_main_controls(QMainWindow& window, double twips_per_pixel)
{
    install_accessible_interfaces();
    Builder b(window, twips_per_pixel);
    auto& c = b.controls;
    // The window's font before its controls, which are made in it and need no change after.
    window.setFont(b.font(12));
    c.client = new QWidget(&window);
    c.client->setObjectName(QStringLiteral("Test_Nach_client"));
    c.client->resize(b.pixels(Design_Width), b.pixels(Design_Height));
    // Light grey text, 224 in each part, on a dark red of 65. Children take over the roles for
    // which they set no colour themselves.
    Builder::colours(c.client, 65, 14737632, QPalette::Window, QPalette::WindowText);
    window.setCentralWidget(c.client);

    // The sequence of these calls fixes both the stacking of client's children and the order in
    // designed, so moving one changes both.
    build_answer_frames(b);
    build_text_boxes(b);
    build_buttons(b);
    build_student_fields(b);
    build_viewer(b);
    build_labels_and_shapes(b);

    // Made without place, so it is missing from designed and has no designed rectangle. It stays
    // hidden and serves as a store of the style, one value per row.
    c.style_list = new QListWidget(c.client);
    c.style_list->setObjectName(QStringLiteral("List_font(1)"));
    // Rows 0 to 2 hold the font family, an empty text and the size 12; the loop adds 16 empty
    // rows, 3 to 18, which makes 19. The Cwiat dialog overwrites rows by index when it saves, so
    // they must exist beforehand.
    c.style_list->addItems({Design_Font, QString(), QStringLiteral("12")});
    for (int row = 3; row <= 18; ++row)
        c.style_list->addItem(QString());
    c.style_list->hide();

    c.Timer1 = new QTimer(&window);
    c.Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick a second once started; neither timer is started here.
    c.Timer1->setInterval(1000);
    c.Timer2 = new QTimer(&window);
    c.Timer2->setObjectName(QStringLiteral("Timer2"));
    // With interval 0 a running timer fires whenever the event loop has handled its waiting
    // events.
    c.Timer2->setInterval(0);

    build_menus(b);
    // Has to follow the creation of style_list, which it describes as well.
    build_accessibility(c);
    set_tab_order(c);
    // The student's first work is the name: the window opens with the focus in the name box.
    c.Text_Dru[0]->setFocus(Qt::OtherFocusReason);
    // c refers into the Builder, so the caller gets a copy. Its pointers stay valid when the
    // Builder is gone, because the widgets belong to the window.
    return c;
}

} // namespace kvizbor
