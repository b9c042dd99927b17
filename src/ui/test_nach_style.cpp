/*
 * Carries the window's colours and text font between the widgets and the rows of style_list.
 * Capture_Style writes the colours of the live palettes into the rows, and Apply_Style reads the
 * rows back and spreads them over the areas, text boxes and buttons. Both need the style rows to
 * exist already, because item() returns null for a missing row.
 */
#include "ui/test_nach.h"

#include <QFontDatabase>

namespace kvizbor {
namespace {

// Each colour start is followed by its three part rows, hence the steps of 4: Window_Back fills
// rows 3 to 6.
enum Style_Row { Font_Name = 1, Font_Size = 2, Window_Back = 3, Text_Back = 7, Text_Fore = 11, Button_Back = 15 };

void set_colour_rows(QListWidget& list, int row, const QColor& colour)
{
    list.item(row)->setText(QString::number(colour_value(colour)));
    list.item(row + 1)->setText(QString::number(colour.red()));
    list.item(row + 2)->setText(QString::number(colour.green()));
    list.item(row + 3)->setText(QString::number(colour.blue()));
}

QColor row_colour(const QListWidget& list, int row)
{
    // Only the combined number is read; changing a part row alone alters no colour on screen.
    return design_colour(list.item(row)->text().toInt());
}

void set_role(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // Changes a copy of the current palette, so a text box given Base and then Text keeps both.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

void Test_Nach::Fill_Font_List()
{
    // Names are appended, so the style rows must be in the list first, and a second call would
    // repeat every family.
    c_.style_list->addItems(QFontDatabase::families());
}

void Test_Nach::Capture_Style()
{
    QListWidget& list = *c_.style_list;
    set_colour_rows(list, Window_Back, c_.client->palette().color(QPalette::Window));
    // Box 0 and button 0 stand for their whole arrays; Apply_Style passes their colours on to the
    // rest.
    set_colour_rows(list, Text_Back, c_.Text_otg[0]->palette().color(QPalette::Base));
    set_colour_rows(list, Text_Fore, c_.Text_otg[0]->palette().color(QPalette::Text));
    set_colour_rows(list, Button_Back, c_.cmdTest[0]->palette().color(QPalette::Button));
    Apply_Style();
}

void Test_Nach::Apply_Style()
{
    const QListWidget& list = *c_.style_list;
    const QColor window_back = row_colour(list, Window_Back);
    for (QWidget* area : {static_cast<QWidget*>(c_.client), static_cast<QWidget*>(c_.Frame[1]),
                          static_cast<QWidget*>(c_.Frame[2]), static_cast<QWidget*>(c_.Picture_T)})
        set_role(area, QPalette::Window, window_back);

    const QString font_name = list.item(Font_Name)->text();
    const double font_size = list.item(Font_Size)->text().toDouble();
    // Control_Bounds holds the highest index, not a count, hence <=.
    for (int i = 0; i <= state_.Control_Bounds[1]; ++i) {
        QPlainTextEdit* box = c_.Text_otg[i];
        set_role(box, QPalette::Base, row_colour(list, Text_Back));
        set_role(box, QPalette::Text, row_colour(list, Text_Fore));
        QFont font = box->font();
        // Qt rejects a size of 0 or below, so a row that is no number leaves the box's size
        // unchanged.
        font.setPointSizeF(font_size);
        if (!font_name.isEmpty())
            font.setFamily(font_name);
        box->setFont(font);
    }
    for (int i = 0; i <= state_.Control_Bounds[2]; ++i)
        set_role(c_.cmdTest[i], QPalette::Button, row_colour(list, Button_Back));
}

}  // namespace kvizbor
