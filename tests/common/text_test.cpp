#include "common/code_page.h"
#include "common/text.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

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

TEST(common_text, leading_number_reads_the_number_a_text_starts_with)
{
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {{u"21", 21}, {u"  4 answers", 4}, {u"3.5x", 3.5}, {u"-2", -2}, {u"abc", 0}, {u"", 0}, {u"+7", 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leading_number(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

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
    EXPECT_EQ(to_1251(u"А я"), QByteArray("\xC0\x20\xFF"));
    EXPECT_EQ(to_1251(u"漢x"), QByteArray("?x"));
    EXPECT_EQ(to_1251(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));  // one "?" for an emoji
    EXPECT_EQ(char_1251(191 + 2), QChar(u'Б'));
    EXPECT_EQ(char_1251(223 + 1), QChar(u'а'));
}
