/*
 * Checks text and number conversions whose exact results matter, using tables of literal values.
 * Reading and writing decimals are tested as a pair, and so are the two directions of code page
 * 1251, so that a loss in either one shows up.
 */
#include "common/code_page.h"
#include "common/text.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace kvizbor;

TEST(common_text, fixed_texts_pad_and_cut)
{
    EXPECT_EQ(fixed_text(u"7", 6), QStringLiteral("7     "));
    EXPECT_EQ(fixed_text(u"01000001", 7), QStringLiteral("0100000"));
    EXPECT_EQ(fixed_text(u"", 2), QStringLiteral("  "));
}

TEST(common_text, signed_text_has_a_blank_before_zero_and_positive_numbers)
{
    EXPECT_EQ(signed_text(12), QStringLiteral(" 12"));
    EXPECT_EQ(signed_text(0), QStringLiteral(" 0"));
    EXPECT_EQ(signed_text(-3), QStringLiteral("-3"));
}

// Leading blanks and tabs are skipped, then one sign, digits and one point are taken, and the
// first character that does not fit ends the number. Exponents and hexadecimal are not known, so
// 1e3 reads as 1 and 0x10 as 0. Without a digit the result is 0.
TEST(common_text, leading_number_reads_the_number_a_text_starts_with)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::u16string text;
        double value;
    } cases[] = {
        {u"21", 21},
        {u"  4 answers", 4},
        {u"3.5x", 3.5},
        {u"-2", -2},
        {u"abc", 0},
        {u"", 0},
        {u"+7", 7},
        {u"\t.5", 0.5},
        {u"5.", 5},
        {u"-.25", -0.25},
        {u"1e3", 1},
        {u"- 2", 0},
        {u".", 0},
        {u"-", 0},
        {u"1.2.3", 1.2},
        {u"0x10", 0},
        {u"12,5", 12},
        {u"+-1", 0},
        {u"007.50", 7.5},
        // Beyond the range of a double: infinity with the sign, or zero.
        {u"1" + std::u16string(400, u'0'), infinity},
        {u"-1" + std::u16string(400, u'0'), -infinity},
        {u"0." + std::u16string(400, u'0') + u"1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leading_number(c.text), c.value)
            << QString::fromStdU16String(c.text).toStdString();
}

// Values are compared exactly, so reading must reach the same double as the compiler does for the
// literal. Writing uses no exponent for these values: 1e-6 comes out as 0.000001.
TEST(common_text, decimals_read_as_the_nearest_double_and_write_back_shortest)
{
    const struct {
        const char16_t* text;
        double value;
        const char* written;
    } cases[] = {
        {u"0.05", 0.05, "0.05"},
        {u"0.15", 0.15, "0.15"},
        {u"0.3", 0.3, "0.3"},
        {u"0.35", 0.35, "0.35"},
        {u"0.6", 0.6, "0.6"},
        {u"0.7", 0.7, "0.7"},
        {u"0.75", 0.75, "0.75"},
        {u"1.7", 1.7, "1.7"},
        {u"2.3", 2.3, "2.3"},
        {u"100000", 1e5, "100000"},
        {u"0.000001", 1e-6, "0.000001"},
        {u"-0.35", -0.35, "-0.35"},
        // More digits than a double holds: the nearest double, written with the digits it needs.
        {u"123456789.987654321", 123456789.987654321, "123456789.98765433"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leading_number(c.text), c.value) << c.written;
        EXPECT_EQ(shortest_decimal(c.value), QLatin1StringView(c.written));
    }
}

// 2.5 and 3.5 both lie on a half and go to 2 and 4, where rounding halves up would give 3 and 4.
TEST(common_text, rounding_goes_to_the_even_neighbour_on_halves)
{
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-0.5), 0);
    EXPECT_EQ(round_half_even(20.4), 20);
}

TEST(common_text, trim_right_removes_trailing_blanks_only)
{
    EXPECT_EQ(Trim_Right(u"  a b  "), QStringLiteral("  a b"));
    EXPECT_EQ(Trim_Right(u"   "), QString());
}

TEST(common_code_page, cyrillic_round_trips_and_foreign_characters_become_question_marks)
{
    const QString text = QStringLiteral("Име № Ёё „да“ – €");
    EXPECT_EQ(from_1251(to_1251(text)), text);
    // In code page 1251 the capital А is 0xC0 and the small я is 0xFF, the last code.
    EXPECT_EQ(to_1251(u"А я"), QByteArray("\xC0\x20\xFF"));
    EXPECT_EQ(to_1251(u"漢x"), QByteArray("?x"));
    EXPECT_EQ(to_1251(QStringLiteral("a\U0001F600b")), QByteArray("a?b")); // one "?" for an emoji
    // 193 and 224 are the second capital and the first small letter, which pins both runs of the
    // alphabet.
    EXPECT_EQ(char_1251(191 + 2), QChar(u'Б'));
    EXPECT_EQ(char_1251(223 + 1), QChar(u'а'));
}
