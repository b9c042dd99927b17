/*
 * Converts the style rows between text and numbers, and a colour number into the texts that its
 * rows and label show.
 */
#include "style/style_rules.h"

#include "common/text.h"

namespace kvizbor {

Style_Numbers read_style_numbers(const QStringList& rows)
{
    Style_Numbers numbers{};
    // value() gives an empty string past the end of a short list, so a missing row reads 0.
    for (int i = Style_Size_Row; i < Style_Row_Count; ++i)
        numbers[static_cast<std::size_t>(i)] = rows.value(i).toInt();
    return numbers;
}

QStringList style_rows(const Style_Numbers& numbers, const QString& font_name)
{
    QStringList rows;
    for (const std::int32_t number : numbers)
        rows << QString::number(number);
    rows[Style_Font_Row] = font_name;
    return rows;
}

std::array<QString, 4> colour_rows(std::int32_t colour)
{
    const Colour_Parts parts = parts_of(colour);
    return {QString::number(colour), QString::number(parts.red), QString::number(parts.green),
            QString::number(parts.blue)};
}

QString colour_label_text(std::int32_t colour)
{
    // The hex is not padded: 255 ends in /HFF, 16711680 in /HFF0000.
    return QStringLiteral("Цвят в 10/16-тичен код =") + signed_text(colour) +
           QStringLiteral(" /H") + QString::number(colour, 16).toUpper();
}

} // namespace kvizbor
