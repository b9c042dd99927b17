/*
 * Keeps the window's colours and font in step with the style list, whose rows hold the values as
 * text. Capture_Style writes the colours now on screen into the rows, Apply_Style reads the rows
 * back and sets them on the widgets, and the dialog works on the same list. The rows must exist
 * before either method runs, since QListWidget::item() gives null for a missing one.
 */
#include "style/style_rules.h"
#include "window/cwiat_dialog.h"
#include "window/main_window.h"

#include <QFontDatabase>

namespace kvizbor {
namespace {

void set_colour_rows(QListWidget& list, Colour_Target target, const QColor& colour)
{
    const std::array<QString, 4> rows = colour_rows(colour_value(colour));
    for (int i = 0; i < 4; ++i)
        list.item(colour_row(target) + i)->setText(rows[static_cast<std::size_t>(i)]);
}

QColor row_colour(const QListWidget& list, Colour_Target target)
{
    // Of a colour's four rows only the first is read back; a text that is not a whole number
    // becomes 0.
    return design_colour(list.item(colour_row(target))->text().toInt());
}

void set_role(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

void Test_Nach::Fill_Font_List()
{
    c_.style_list->addItems(QFontDatabase::families());
}

void Test_Nach::Capture_Style()
{
    QListWidget& list = *c_.style_list;
    set_colour_rows(list, Colour_Target::Window_Back, c_.client->palette().color(QPalette::Window));
    set_colour_rows(list, Colour_Target::Text_Back,
                    c_.Text_otg[0]->palette().color(QPalette::Base));
    set_colour_rows(list, Colour_Target::Text_Fore,
                    c_.Text_otg[0]->palette().color(QPalette::Text));
    set_colour_rows(list, Colour_Target::Button_Back,
                    c_.cmdTest[0]->palette().color(QPalette::Button));
    // Applied at once, so that the colours taken from box 0 and button 0 spread to the other boxes
    // and buttons.
    Apply_Style();
}

void Test_Nach::Apply_Style()
{
    const QListWidget& list = *c_.style_list;
    const QColor window_back = row_colour(list, Colour_Target::Window_Back);
    for (QWidget* area : {static_cast<QWidget*>(c_.client), static_cast<QWidget*>(c_.Frame[1]),
                          static_cast<QWidget*>(c_.Frame[2]), static_cast<QWidget*>(c_.Picture_T)})
        set_role(area, QPalette::Window, window_back);

    const QString font_name = list.item(Style_Font_Row)->text();
    const double font_size = list.item(Style_Size_Row)->text().toDouble();
    // The bound is inclusive: Form_Load sets it to 7, for boxes 0 to 7, and the one for the
    // buttons below to 5.
    for (int i = 0; i <= state_.Control_Bounds[1]; ++i) {
        QPlainTextEdit* box = c_.Text_otg[i];
        set_role(box, QPalette::Base, row_colour(list, Colour_Target::Text_Back));
        set_role(box, QPalette::Text, row_colour(list, Colour_Target::Text_Fore));
        QFont font = box->font();
        font.setPointSizeF(font_size);
        if (!font_name.isEmpty())
            font.setFamily(font_name);
        box->setFont(font);
    }
    for (int i = 0; i <= state_.Control_Bounds[2]; ++i)
        set_role(c_.cmdTest[i], QPalette::Button, row_colour(list, Colour_Target::Button_Back));
}

void Test_Nach::mnu_cwiat_fint_Click()
{
    auto* dialog = new Cwiat(*c_.style_list, twips_per_pixel_, this);
    // The dialog is deleted on closing, so the pointer must not be used after exec() returns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Saved or cancelled, the window takes the style list as the dialog left it.
    connect(dialog, &QDialog::finished, this, &Test_Nach::Apply_Style);
    // The driver and the tests go on while the dialog is open; it is modal for the window all the
    // same.
    if (live_timers_)
        dialog->exec();
    else
        dialog->open();
}

} // namespace kvizbor
