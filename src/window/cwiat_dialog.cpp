/*
 * Lays out the colour and font dialog from measures in twips, then keeps its widgets and the
 * number array Style_Values in step. The constructor builds the controls, connects their signals
 * and only then calls Form_Load, which relies on those connections when it selects rows. Choosing
 * a target loads its stored parts into the sliders, and a slider move goes through Update, which
 * recolours the widgets and writes the colour back to Style_Values. List_font_Click stores the
 * font and size choices there. The caller's style list is read on loading and written only by
 * mnu_zapis_Click.
 */
#include "window/cwiat_dialog.h"

#include "common/text.h"
#include "window/main_controls.h"
#include "window/widgets.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace kvizbor {
namespace {

// The dialog's area below its menu bar, in twips: every designed control lies inside it.
constexpr int Dialog_Width = 5550;
constexpr int Dialog_Height = 5115;
constexpr double Dialog_Font_Points = 9.75;

// Tops of the four option rows, 480 twips apart. The first three also carry the sliders; in the
// fourth the preview Text_Cv takes their place.
constexpr std::array<int, 4> Row_Tops = {1560, 2040, 2520, 3000};

struct Twips {
    int left, top, width, height;
};

// Keeps only a reference to the control set, which must therefore outlive it. client has to be set
// before the first label, which takes it as its parent.
class Builder {
public:
    Builder(Cwiat_Controls& controls, double twips_per_pixel) : c_(controls), tpp_(twips_per_pixel)
    {
    }

    // Rounds to the nearest pixel; twips_per_pixel must not be zero. At 15 twips per pixel the
    // width 5550 becomes 370 and a label width of 320 becomes 21 (21.33).
    int pixels(int twips) const { return static_cast<int>(std::lround(twips / tpp_)); }

    // The widget must already have its parent, since the geometry is relative to it. Each call
    // appends to designed, so the order of calls in the build functions is the order of that
    // vector.
    template <typename Widget>
    Widget* place(Widget* widget, const QString& name, Twips at, const QString& tooltip = {})
    {
        widget->setObjectName(name);
        widget->setGeometry(pixels(at.left), pixels(at.top), pixels(at.width), pixels(at.height));
        widget->setToolTip(tooltip);
        c_.designed.push_back(widget);
        return widget;
    }

    QLabel* label(const QString& name, Twips at, const QString& caption,
                  const QString& tooltip = {})
    {
        auto* l = place(new QLabel(caption, c_.client), name, at, tooltip);
        // Opaque on the system's face colour, so that the text stays readable on any dialog colour.
        set_palette_colour(*l, QPalette::Window, QApplication::palette().color(QPalette::Button));
        l->setAutoFillBackground(true);
        return l;
    }

    QLabel* label(int index, Twips at, const QString& caption, const QString& tooltip = {})
    {
        return label(QStringLiteral("Label_Cv(%1)").arg(index), at, caption, tooltip);
    }

private:
    Cwiat_Controls& c_;
    double tpp_;
};

void build_colour_rows(Builder& b, Cwiat_Controls& c)
{
    c.picColor = b.place(new Picture_Box(c.client), QStringLiteral("picColor"),
                         {240, 120, 5055, 915}, QStringLiteral("Получен изходен цвят"));
    c.Label_Cv[3] = b.label(
        3, {795, 1095, 4020, 255}, QStringLiteral("Цвят"),
        QStringLiteral("Показва цифровата стойност на формирания цвят в 16-ична бройна система "));
    c.Label_Cv[3]->setAlignment(Qt::AlignCenter);

    static const std::array<QString, 3> letters = {QStringLiteral("Ч"), QStringLiteral("З"),
                                                   QStringLiteral("С")};
    // design_colour takes red from the lowest byte: 255 is pure red, 65280 is 255 * 256, pure
    // green, and 16711680 is 255 * 65536, pure blue.
    static const std::array<int, 3> letter_colours = {255, 65280, 16711680};
    static const std::array<QString, 3> slider_tips = {
        QStringLiteral("Промяна на стойн остта на червената съставка "),
        QStringLiteral("Промяна на стойн остта на зелената съставка "),
        QStringLiteral("Промяна на стойн остта на синята съставка ")};
    static const std::array<QString, 3> value_captions = {QStringLiteral("R"), QStringLiteral("G"),
                                                          QStringLiteral("B")};
    static const std::array<QString, 3> value_tips = {
        QStringLiteral("Цифрова стойност на червения цвят в обхвата [0 - 255] "),
        QStringLiteral("Цифрова стойност на зеления цвят в обхвата [0 - 255] "),
        QStringLiteral("Цифрова стойност на синия цвят в обхвата [0 - 255] ")};
    // Index k means the same colour part for the letter, the slider and the value label: 0 red, 1
    // green, 2 blue. slider_parts and Option1_Click count on this order.
    for (std::size_t k = 0; k < 3; ++k) {
        const int top = Row_Tops[k];
        c.Label_Cv[k] = b.label(static_cast<int>(k), {120, top, 320, 315}, letters[k]);
        set_palette_colour(*c.Label_Cv[k], QPalette::WindowText, design_colour(letter_colours[k]));

        auto* slider =
            b.place(new QSlider(Qt::Horizontal, c.client), QStringLiteral("Slider1(%1)").arg(k),
                    {440, top, 3000, 315}, slider_tips[k]);
        // One byte per part. The range also clamps what Option1_Click sets, so a stored part of
        // 300 would become 255.
        slider->setRange(0, 255);
        slider->setSingleStep(Slider_Small_Change);
        slider->setPageStep(Slider_Large_Change);
        c.Slider1[k] = slider;

        c.Label_ST[k] = b.label(QStringLiteral("Label_ST(%1)").arg(k), {3440, top, 315, 315},
                                value_captions[k], value_tips[k]);
    }
}

// Option k stands for the Colour_Target of value k: chosen_target returns the index and Update
// casts it. Another order here would send a colour to the wrong target.
void build_targets(Builder& b, Cwiat_Controls& c)
{
    static const std::array<QString, 4> option_tips = {
        QStringLiteral(" За настройване цвета на фона на формата "),
        QStringLiteral(" За настройване цвета на фона в текстовите полета "),
        QStringLiteral(" За настройване цвета на текста в текстовите полета "),
        QStringLiteral(" За настройване цвета на фона на бутоните ")};
    static const std::array<QString, 4> captions = {
        QStringLiteral("Цвят форма"), QStringLiteral("Фон текст"), QStringLiteral("Цвят текст"),
        QStringLiteral("Цвят бутон")};
    for (std::size_t k = 0; k < 4; ++k) {
        auto* option = b.place(new QRadioButton(c.client), QStringLiteral("Option1(%1)").arg(k),
                               {3860, Row_Tops[k], 345, 285}, option_tips[k]);
        option->setBackgroundRole(QPalette::Window); // the button shows the colour of its target
        option->setAutoFillBackground(true);
        c.Option1[k] = option;
    }
    // The captions take Label_Cv 5 to 8; 0 to 2 are the slider letters, 3 shows the colour value
    // and 4 is the font size caption.
    for (std::size_t k = 0; k < 4; ++k)
        c.Label_Cv[5 + k] =
            b.label(static_cast<int>(5 + k), {4200, Row_Tops[k], 1155, 285}, captions[k]);
    // Gives chosen_target a checked option from the start. setChecked emits no clicked, so the
    // sliders are loaded later, by Form_Load.
    c.Option1[0]->setChecked(true);
}

void build_font_choice(Builder& b, Cwiat_Controls& c)
{
    c.Text_Cv =
        b.place(new QLineEdit(QStringLiteral("Шрифт"), c.client), QStringLiteral("Text_Cv(0)"),
                {960, 3000, 1575, 405},
                QStringLiteral("Полето илюстрира шрифт, размер на букви, цвят и фон на букви "));
    c.Text_Cv->setAlignment(Qt::AlignCenter);
    c.Text_Cv->setReadOnly(true);

    c.List_font[0] = b.place(new QListWidget(c.client), QStringLiteral("List_font(0)"),
                             {240, 3480, 3135, 1485}, QStringLiteral(" Определя избрания шрифт "));
    // Rows are in sorted order, which need not be the order of the names in the style list, so
    // Load_Font_Choices looks for its row after filling.
    c.List_font[0]->setSortingEnabled(true);
    c.Label_Cv[4] = b.label(4, {3650, 3600, 1695, 375}, QStringLiteral("Размер на шрифта"));
    c.List_font[1] =
        b.place(new QListWidget(c.client), QStringLiteral("List_font(1)"), {4080, 4200, 735, 630},
                QStringLiteral(" Определя размера на буквите "));
    // The row is the size less 8, so 12 points stand in row 4.
    for (int size = 8; size <= 14; ++size)
        c.List_font[1]->addItem(QString::number(size));
}

void build_menus(QMenuBar& bar, Cwiat_Controls& c)
{
    const auto item = [&bar](const QString& text, const QString& name) {
        QAction* action = bar.addAction(text);
        action->setObjectName(name);
        return action;
    };
    c.mnu_zapis = item(QStringLiteral("Запис"), QStringLiteral("mnu_zapis"));
    c.mnu_Otkaz = item(QStringLiteral("Отказ"), QStringLiteral("mnu_Otkaz"));
    c.mnu_Danni = item(QStringLiteral("Danni"), QStringLiteral("mnu_Danni"));
    c.mnu_Danni->setVisible(false);
    c.mnu_Danni->setEnabled(false);
}

// Gives an empty list when first_row lies past the end. Form_Load takes all rows,
// Load_Font_Choices only those from First_Font_Name_Row on.
QStringList list_texts(const QListWidget& list, int first_row)
{
    QStringList texts;
    for (int row = first_row; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

} // namespace

// Changes a copy of the palette and sets it back, so the widget's other roles keep their colours.
void set_palette_colour(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

Cwiat::Cwiat(QListWidget& style_list, double twips_per_pixel, QWidget* parent)
    : QDialog(parent), style_list_(style_list)
{
    setObjectName(QStringLiteral("Cwiat"));
    setWindowTitle(QStringLiteral("Формиране на цвят/избор на шрифт"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Set before any child exists, so that the controls are made in this font; Load_Font_Choices
    // later reads it through font().
    QFont font(Design_Font);
    font.setPointSizeF(Dialog_Font_Points);
    setFont(font);

    Builder b(c_, twips_per_pixel);
    c_.client = new QWidget(this);
    c_.client->setFixedSize(b.pixels(Dialog_Width), b.pixels(Dialog_Height));
    c_.client->setAutoFillBackground(true);
    build_colour_rows(b, c_);
    build_targets(b, c_);
    build_font_choice(b, c_);

    auto* bar = new QMenuBar(this);
    build_menus(*bar, c_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // As the layout's menu bar it takes its height above client, so the designed coordinates start
    // below it.
    layout->setMenuBar(bar);
    layout->addWidget(c_.client);
    // Ties the dialog to the layout's size hint, so the user cannot resize it. The size must be
    // settled before the move below, which centres by rect().
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    move(screen->availableGeometry().center() - rect().center());

    // clicked comes from the user's choice, even of an option already checked, but not from
    // setChecked.
    for (std::size_t k = 0; k < c_.Option1.size(); ++k)
        connect(c_.Option1[k], &QRadioButton::clicked, this,
                [this, k] { Option1_Click(static_cast<int>(k)); });
    // actionTriggered comes only from the user's moves (drag, keys, wheel), never from setValue.
    for (QSlider* slider : c_.Slider1)
        connect(slider, &QSlider::actionTriggered, this, &Cwiat::Slider1_Scroll);
    // Selecting a row, by the user or from the program, runs the list's click.
    for (int i = 0; i < 2; ++i)
        connect(c_.List_font[static_cast<std::size_t>(i)], &QListWidget::currentRowChanged, this,
                [this, i] { List_font_Click(i); });
    connect(c_.mnu_zapis, &QAction::triggered, this, &Cwiat::mnu_zapis_Click);
    connect(c_.mnu_Otkaz, &QAction::triggered, this, &Cwiat::mnu_Otkaz_Click);

    // Comes last, because the rows it selects must reach List_font_Click through the connections
    // above.
    Form_Load();
}

// Style_Values is read before the font list is filled: a preselected font writes Style_Font_Row
// through List_font_Click, and a later read would overwrite it.
void Cwiat::Form_Load()
{
    c_.List_font[0]->clear();
    Style_Values = read_style_numbers(list_texts(style_list_, 0));
    Load_Font_Choices();

    QFont preview = c_.Text_Cv->font();
    preview.setPointSizeF(Style_Values[Style_Size_Row]);
    c_.Text_Cv->setFont(preview);
    const QList<QListWidgetItem*> sizes =
        c_.List_font[1]->findItems(QString::number(Style_Values[Style_Size_Row]), Qt::MatchExactly);
    // A stored size outside 8 to 14 gives -1: no row is selected and the stored size stays as
    // read.
    c_.List_font[1]->setCurrentRow(sizes.isEmpty() ? -1 : c_.List_font[1]->row(sizes.last()));

    const auto value = [this](Colour_Target target) {
        return design_colour(Style_Values[static_cast<std::size_t>(colour_row(target))]);
    };
    set_palette_colour(*c_.picColor, QPalette::Window, value(Colour_Target::Window_Back));
    set_palette_colour(*c_.Option1[0], QPalette::Window, value(Colour_Target::Window_Back));
    set_palette_colour(*c_.Text_Cv, QPalette::Base, value(Colour_Target::Text_Back));
    set_palette_colour(*c_.Option1[1], QPalette::Window, value(Colour_Target::Text_Back));
    set_palette_colour(*c_.Text_Cv, QPalette::Text, value(Colour_Target::Text_Fore));
    set_palette_colour(*c_.Option1[2], QPalette::Window, value(Colour_Target::Text_Fore));
    set_palette_colour(*c_.Option1[3], QPalette::Window, value(Colour_Target::Button_Back));

    // build_targets has checked option 0, so chosen_target inside Update agrees with this index.
    // The call also colours client, which the lines above leave alone.
    Option1_Click(0); // the window background is the chosen target: its parts to the sliders
}

// If no row carries the dialog's family, nothing is selected. On a match, setCurrentRow runs
// List_font_Click, which gives Text_Cv that family and stores the row.
void Cwiat::Load_Font_Choices()
{
    QListWidget& fonts = *c_.List_font[0];
    fonts.clear();
    fonts.addItems(list_texts(style_list_, First_Font_Name_Row));
    // The dialog's own font as the screen shows it: its designed family, or the family standing in.
    const QString own_font = QFontInfo(font()).family();
    for (int row = 0; row < fonts.count(); ++row) {
        if (fonts.item(row)->text() == own_font)
            fonts.setCurrentRow(row);
    }
}

// Acts on the checked option, so a caller that loads the sliders for another target must have that
// option checked first.
void Cwiat::Update()
{
    for (std::size_t k = 0; k < 3; ++k)
        c_.Label_ST[k]->setText(QString::number(c_.Slider1[k]->sliderPosition()));
    const Colour_Parts parts = slider_parts();
    const std::int32_t colour = colour_of(parts);
    const QColor shown = design_colour(colour);

    const int k = chosen_target();
    switch (static_cast<Colour_Target>(k)) {
    case Colour_Target::Window_Back: set_palette_colour(*c_.client, QPalette::Window, shown); break;
    case Colour_Target::Text_Back: set_palette_colour(*c_.Text_Cv, QPalette::Base, shown); break;
    case Colour_Target::Text_Fore: set_palette_colour(*c_.Text_Cv, QPalette::Text, shown); break;
    // This target has no preview widget of its own; its colour shows only on the option and in
    // picColor.
    case Colour_Target::Button_Back: break;
    }
    set_palette_colour(*c_.Option1[static_cast<std::size_t>(k)], QPalette::Window, shown);
    set_palette_colour(*c_.picColor, QPalette::Window, shown);

    // Each target has four numbers from its row on: the colour, then red, green and blue.
    // Option1_Click reads the last three back, so both forms must be written together.
    const auto row = static_cast<std::size_t>(colour_row(static_cast<Colour_Target>(k)));
    Style_Values[row] = colour;
    Style_Values[row + 1] = parts.red;
    Style_Values[row + 2] = parts.green;
    Style_Values[row + 3] = parts.blue;
    c_.Label_Cv[3]->setText(colour_label_text(colour));
}

void Cwiat::Option1_Click(int index)
{
    const auto row = static_cast<std::size_t>(colour_row(static_cast<Colour_Target>(index)));
    // setValue emits no actionTriggered, so Update runs once, after the third slider. Run earlier,
    // it would store a mix of the old and new targets' parts.
    for (std::size_t k = 0; k < 3; ++k)
        c_.Slider1[k]->setValue(Style_Values[row + 1 + k]);
    Update();
}

void Cwiat::Slider1_Scroll()
{
    Update();
}

void Cwiat::List_font_Click(int index)
{
    const QListWidget& list = *c_.List_font[static_cast<std::size_t>(index)];
    // Without a current item there is nothing to read; the preview and Style_Values keep what they
    // had.
    if (!list.currentItem())
        return;
    // Starting from the preview's own font lets a new family keep the size and a new size keep the
    // family.
    QFont preview = c_.Text_Cv->font();
    if (index == 0) {
        preview.setFamily(list.currentItem()->text());
        c_.Text_Cv->setFont(preview);
        // Only the row number goes into the array; mnu_zapis_Click fetches the name from the list.
        Style_Values[Style_Font_Row] = list.currentRow();
        return;
    }
    preview.setPointSizeF(list.currentItem()->text().toDouble());
    c_.Text_Cv->setFont(preview);
    Style_Values[Style_Size_Row] =
        static_cast<std::int32_t>(round_half_even(c_.Text_Cv->font().pointSizeF()));
}

// Overwrites the first Style_Row_Count rows of the caller's list. They must already exist, since
// item(i) gives null past the end. With no font selected, an empty name goes to style_rows.
void Cwiat::mnu_zapis_Click()
{
    const QListWidgetItem* font_item = c_.List_font[0]->currentItem();
    const QStringList rows = style_rows(Style_Values, font_item ? font_item->text() : QString());
    for (int i = 0; i < Style_Row_Count; ++i)
        style_list_.item(i)->setText(rows[i]);
    accept();
}

void Cwiat::mnu_Otkaz_Click()
{
    // Style_Values is the dialog's own copy, so cancelling has nothing to restore.
    reject();
}

int Cwiat::chosen_target() const
{
    for (std::size_t k = 0; k < c_.Option1.size(); ++k) {
        if (c_.Option1[k]->isChecked())
            return static_cast<int>(k);
    }
    // With no option checked the answer is the window background, the target Form_Load starts
    // with.
    return 0;
}

Colour_Parts Cwiat::slider_parts() const
{
    // The position, not the value: during a user's move the value follows only after the Scroll.
    return {c_.Slider1[0]->sliderPosition(), c_.Slider1[1]->sliderPosition(),
            c_.Slider1[2]->sliderPosition()};
}

} // namespace kvizbor
