/*
 * Checks the small texts and decisions behind a displayed question against tables of literal
 * values. One key string feeds two separate decisions: its leading characters, as many as there
 * are answers, tell how many are correct, and its seventh bears on the argument flag. Each
 * decision also depends on a setting.
 */
#include "attempt/presentation.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

// A prefix is five characters wide in every row, blanks included, so that answers line up. A style
// or position the table lacks gives five blanks and not an error.
TEST(attempt_presentation, answer_prefix_of_every_style)
{
    struct Case {
        int style, p;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, 2, u"     "},
        {1, 2, u" -   "},
        {2, 2, u" *   "},
        {3, 2, u" 2.  "},
        {4, 2, u" 2)  "},
        {5, 2, u" B.  "},
        {6, 2, u" b)  "},
        {7, 2, u" Б.  "},
        {8, 2, u" б)  "},
        {9, 2, u" II. "},
        {10, 2, u" ii) "},
        {7, 1, u" А.  "},
        {7, 3, u" В.  "},
        {7, 4, u" Г.  "},
        {7, 6, u" Е.  "},
        {8, 1, u" а)  "},
        {8, 3, u" в)  "},
        {8, 4, u" г)  "},
        {8, 6, u" е)  "},
        {9, 3, u" III."},
        {10, 3, u" iii)"},
        {9, 6, u" VI. "},
        {3, 6, u" 6.  "},
        {9, 7, u" VII."}, // the table's
                          // last entry
        {11, 2, u"     "},
        {-1, 2, u"     "}, // no such style: unnumbered
        {3, 0, u"     "},
        {9, 8, u"     "}, // no such position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Answer_Prefix(c.style, c.p), QStringView(c.expected))
            << "style " << c.style << ", position " << c.p;
    }
}

// The digits of the first Answer_Count characters are added up, and a sum of at most 1 with
// setting 21 at exactly 1 means single choice. A key with no correct answer therefore passes as
// well, while 257, whose low byte is 1, does not.
TEST(attempt_presentation, single_choice_needs_one_correct_answer_and_setting_21_at_1)
{
    struct Case {
        const char16_t* key;
        int Answer_Count, setting21, correct;
        bool single;
    };
    const Case cases[] = {
        {u"0100000", 4, 1, 1, true},
        {u"0110000", 4, 1, 2, false},
        {u"0100000", 4, 0, 1, false},
        {u"0100000", 4, 257, 1, false}, // not read as 1 through a byte
        {u"0000000", 4, 1, 0, true},
        {u"0000111", 4, 1, 0, true},  // past Answer_Count, and the
                                      // argument flag, never count
        {u"0200000", 4, 1, 2, false}, // a digit counts by its value
        {u"01", 4, 1, 1, true},       // a short key: the missing characters count 0
        {u"1x10000", 4, 1, 2, false}, // a non-digit counts 0
    };
    for (const Case& c : cases) {
        const QStringView key(c.key);
        const auto Answer_Count = static_cast<std::uint8_t>(c.Answer_Count);
        EXPECT_EQ(correct_answer_count(key, Answer_Count), c.correct)
            << key.toString().toStdString();
        EXPECT_EQ(Single_Choice_for(key, Answer_Count, c.setting21), c.single)
            << key.toString().toStdString() << " setting 21 = " << c.setting21;
    }
}

// With setting 20 at 0 the seventh key character decides: 0 gives flag 0, while 1, x or a missing
// character gives 1. The setting is clamped, not cut, so 300 becomes 255 and not its low byte, 44.
TEST(attempt_presentation, argument_flag_from_key_and_setting_20)
{
    struct Case {
        const char16_t* key;
        int setting20, flag;
    };
    const Case cases[] = {
        {u"0100000", 0, 0},  {u"0100000", 1, 1},     {u"0100000", 2, 2},
        {u"0100001", 0, 1},  {u"010000x", 0, 1},     {u"010000", 0, 1}, // blank-padded: always
        {u"0100000", -1, 0}, {u"0100000", 300, 255},                    // held to a byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(argument_flag(c.key, c.setting20), c.flag)
            << QStringView(c.key).toString().toStdString() << " setting 20 = " << c.setting20;
    }
}

// An empty question keeps the blank after its number.
TEST(attempt_presentation, question_line_and_position_counter)
{
    EXPECT_EQ(question_text_line(3, u"Коя функция?"), QStringLiteral(" 3. Коя функция?"));
    EXPECT_EQ(question_text_line(21, u""), QStringLiteral(" 21. "));
    EXPECT_EQ(position_counter(3, 5, 21), QStringLiteral("№3/5/21"));
    EXPECT_EQ(position_counter(4, 5, 21), QStringLiteral("№4/5/21"));
}

} // namespace
} // namespace kvizbor
