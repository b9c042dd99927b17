#pragma once
// The style rows shared by the main window's style list and the colour and font dialog: which
// row holds what, colours and their parts, rows read as numbers and written back as text, and
// the dialog's number label. Plain QtCore: never a widget, a palette or a font here.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace kvizbor {

// The style proper is rows 0 to 18; the screen font names follow from row 19 on.
constexpr int Style_Row_Count = 19;
constexpr int Style_Font_Row = 1; // font name of the text boxes; empty keeps their font
constexpr int Style_Size_Row = 2; // font size of the text boxes, in points
constexpr int First_Font_Name_Row = Style_Row_Count;

// The four colour targets, each a colour row followed by its red, green and blue rows.
enum class Colour_Target { Window_Back = 0, Text_Back = 1, Text_Fore = 2, Button_Back = 3 };
constexpr int colour_row(Colour_Target target)
{
    return 3 + 4 * static_cast<int>(target);
}

struct Colour_Parts {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// red + 256 × green + 65536 × blue.
constexpr std::int32_t colour_of(Colour_Parts parts)
{
    return parts.red + 256 * parts.green + 65536 * parts.blue;
}

// Bits 0-7, 8-15 and 16-23 of a colour.
constexpr Colour_Parts parts_of(std::int32_t colour)
{
    return {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
}

// The dialog's working copy of rows 0 to 18.
using Style_Numbers = std::array<std::int32_t, Style_Row_Count>;

// Rows 2 to 18 as whole numbers (text that is no number reads 0); entries 0 and 1 stay 0.
Style_Numbers read_style_numbers(const QStringList& rows);

// Rows 0 to 18 as "Запис" writes them: every number as text, then row 1 the chosen font name.
QStringList style_rows(const Style_Numbers& numbers, const QString& font_name);

// A colour and its red, green and blue parts as the four text rows of a target.
std::array<QString, 4> colour_rows(std::int32_t colour);

// The dialog's number label: decimal with a leading blank, then " /H" and upper-case hex.
QString colour_label_text(std::int32_t colour);

} // namespace kvizbor
