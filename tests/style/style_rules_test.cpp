// The style rows: colours and their parts, rows read as numbers and written back, the number label.

#include "style/style_rules.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace kvizbor {
namespace {

// The hexadecimal part has no leading zeros: 65280 is /HFF00, not /H00FF00.
TEST(style_rules, NumberLabelIsDecimalWithLeadingBlankThenUpperCaseHex)
{
    const struct {
        std::int32_t colour;
        const char* label;
    } cases[] = {
        {0, "Цвят в 10/16-тичен код = 0 /H0"},
        {255, "Цвят в 10/16-тичен код = 255 /HFF"},
        {65, "Цвят в 10/16-тичен код = 65 /H41"},
        {8421504, "Цвят в 10/16-тичен код = 8421504 /H808080"},
        {16777215, "Цвят в 10/16-тичен код = 16777215 /HFFFFFF"},
        {65280, "Цвят в 10/16-тичен код = 65280 /HFF00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colour_label_text(c.colour), QString::fromUtf8(c.label)) << c.colour;
}

// Red is the lowest byte, then green, then blue: 18 + 70 * 256 + 30 * 65536 is 1984018. Each
// direction is checked against the table rather than against the other, so an error made alike in
// both would still show.
TEST(style_rules, ColourAndPartsGoBothWays)
{
    const struct {
        std::int32_t colour;
        Colour_Parts parts;
    } cases[] = {
        {65, {65, 0, 0}},      {1984018, {18, 70, 30}},     {13553353, {201, 206, 206}},
        {32833, {65, 128, 0}}, {16777215, {255, 255, 255}}, {0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Colour_Parts parts = parts_of(c.colour);
        EXPECT_EQ(parts.red, c.parts.red) << c.colour;
        EXPECT_EQ(parts.green, c.parts.green) << c.colour;
        EXPECT_EQ(parts.blue, c.parts.blue) << c.colour;
        EXPECT_EQ(colour_of(c.parts), c.colour);
    }
    // A colour fills four rows: the whole number first, then its red, green and blue parts.
    EXPECT_EQ(colour_rows(1984018),
              (std::array<QString, 4>{u"1984018"_s, u"18"_s, u"70"_s, u"30"_s}));
    // The index of the first of a colour's four rows, so Window_Back takes rows 3 to 6 and
    // Button_Back 15 to 18.
    EXPECT_EQ(colour_row(Colour_Target::Window_Back), 3);
    EXPECT_EQ(colour_row(Colour_Target::Button_Back), 15);
}

TEST(style_rules, RowsReadFromSizeOnAndWriteBackWithTheFontName)
{
    // Rows 0 and 1 are not numbers and are never read; text that is no number reads 0.
    QStringList rows = {u"Times New Roman"_s,
                        u"Arial"_s,
                        u"12"_s,
                        u"65"_s,
                        u"65"_s,
                        u"0"_s,
                        u"0"_s,
                        u"1984018"_s,
                        u"18"_s,
                        u"70"_s,
                        u"30"_s,
                        u"13553353"_s,
                        u"201"_s,
                        u"206"_s,
                        u"206"_s,
                        u"32833"_s,
                        u"65"_s,
                        u"128"_s,
                        u"x"_s,
                        u"Liberation Serif"_s};
    // The numbers keep the index of their row, so numbers[7] comes from rows[7].
    const Style_Numbers numbers = read_style_numbers(rows);
    EXPECT_EQ(numbers[0], 0);
    EXPECT_EQ(numbers[1], 0);
    EXPECT_EQ(numbers[2], 12);
    EXPECT_EQ(numbers[7], 1984018);
    EXPECT_EQ(numbers[17], 128);
    EXPECT_EQ(numbers[18], 0);

    // The numbers cannot carry a font name, so it is passed separately and goes to row 1. Row 0 is
    // written from its number, 0, and its old text does not come back.
    const QStringList written = style_rows(numbers, QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(written.size(), Style_Row_Count);
    EXPECT_EQ(written[0], "0");
    EXPECT_EQ(written[1], "DejaVu Sans");
    // Compares rows 2 to 17 only. Row 18 was x and read as 0, so its text cannot return either.
    EXPECT_EQ(written.mid(2, 16), rows.mid(2, 16));
    EXPECT_EQ(style_rows(numbers, QString())[1], QString());

    // Fewer rows than the style has read as 0, never out of range.
    EXPECT_EQ(read_style_numbers({"a", "b", "9"})[18], 0);
}

} // namespace
} // namespace kvizbor
