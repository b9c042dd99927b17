// The Help menu's texts, character for character: blanks, CR LF and the mode lines.

#include "support/qstring_printer.h"

#include "content/help_views.h"

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

// Only this one list is set, so asking the bank for another list exercises the missing-list case.
Question_Bank bank_with(List_Family family, int entry, const QStringList& items)
{
    Question_Bank bank;
    bank.set_list(family, entry, items);
    return bank;
}

} // namespace

TEST(content_help, instructions_start_with_a_blank_line)
{
    // The empty last item shows that breaks go between items: the text ends with the break before
    // it, and none follows it.
    const Question_Bank bank =
        bank_with(List_Family::List_awtori, 1, {u"Първо"_qs, u"  второ"_qs, u""_qs});
    EXPECT_EQ(instructions_text(bank), u" \r\nПърво\r\n  второ\r\n");
    EXPECT_EQ(instructions_text(Question_Bank()), u" ");
}

TEST(content_help, whole_test_list_puts_a_line_break_after_every_item)
{
    const Question_Bank bank =
        bank_with(List_Family::Distrak, 0, {u"Литература"_qs, u"1. Книга"_qs, u"2. Друга"_qs});
    // Here the first item follows the leading blank directly, and the last item gets a break too,
    // unlike in the instructions.
    EXPECT_EQ(list_text(bank, List_Family::Distrak, 0), u" Литература\r\n1. Книга\r\n2. Друга\r\n");
    EXPECT_EQ(list_text(bank, List_Family::Text_wyp, 0), u" ") << "an empty whole-test list";
}

TEST(content_help, question_list_shows_only_its_item_0)
{
    const Question_Bank bank =
        bank_with(List_Family::Text_Opis, 7, {u" "_qs, u"Верен отговор: 2"_qs});
    // Two blanks are expected, the leading one and item 0 itself; the answer in item 1 must not
    // appear.
    EXPECT_EQ(list_text(bank, List_Family::Text_Opis, 7), u"  \r\n");
    // A missing question list reads as an empty item 0, so its line break stays, whereas the empty
    // whole-test list above gives the blank alone.
    EXPECT_EQ(list_text(bank, List_Family::Text_Opis, 8), u" \r\n") << "a list the bank lacks";
}

TEST(content_help, mode_text_quotes_every_line_exactly)
{
    // The braces zero every setting, so only those assigned below differ from 0.
    Test_Settings training{};
    for (const int setting : {0, 1, 2, 5, 20, 21})
        training[setting] = 1;
    // The last line ends without a line break.
    EXPECT_EQ(
        mode_text(training, u"21"_qs, 5),
        u" \r\n"
        u"Режимът на теста в момента е:\r\n"
        u"   - динамичен  - с промяна поредността на въпроси/отговори\r\n"
        u"   - едновариантен отговор\r\n"
        u"   - с възможност за връщане към предходен въпрос\r\n"
        u"   - полуотворен тест - задължително се въвежда текст за аргументиране на отговора\r\n"
        u"   - обучаващ и оценяващ\r\n"
        u"     Броят въпроси в теста е 21\r\n"
        u"     Минималният брой въпроси, на който задължително трябва да отговорите е  5");

    // Only a setting of exactly 1 reads as "on" here; 2 and -1 read as off.
    Test_Settings other{};
    other[1] = 2;
    other[2] = 2;
    other[5] = -1;
    other[20] = 2;
    other[21] = 0;
    // The question count is free text inserted unchanged, so its own leading blank adds to the one
    // before it. The minimum follows two blanks whether it is 5 or 12, so it is not padded to a
    // fixed width.
    EXPECT_EQ(mode_text(other, u" 3 въпроса"_qs, 12),
              u" \r\n"
              u"Режимът на теста в момента е:\r\n"
              u"   - статичен - без промяна поредността на въпроси/отговори\r\n"
              u"   - многовариантен отговор\r\n"
              u"   - без възможност за връщане към предходен въпрос\r\n"
              u"   - затворен тест\r\n"
              u"   - оценяващ\r\n"
              u"     Броят въпроси в теста е  3 въпроса\r\n"
              u"     Минималният брой въпроси, на който задължително трябва да отговорите е  12");
}

TEST(content_help, setting_0_alone_makes_the_test_dynamic)
{
    Test_Settings settings{};
    // All other settings stay 0, so the dynamic line cannot depend on them being on.
    settings[setting::shuffle_questions] = 1;
    EXPECT_TRUE(mode_text(settings, u"21"_qs, 5).contains(u"   - динамичен  - с промяна"));
}
