#include "attempt/answers.h"

#include "attempt/order.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

TEST(attempt_answers, clicks_make_the_code)
{
    std::uint8_t tries = 0;
    QString code = option_click(2);
    tries = count_try(tries);
    code = option_click(4);
    tries = count_try(tries);
    EXPECT_EQ(code, QStringLiteral("000100"));
    EXPECT_EQ(tries, 2);

    code = unanswered_code();
    code = check_click(code, 1, true);
    code = check_click(code, 3, true);
    code = check_click(code, 1, false);
    EXPECT_EQ(code, QStringLiteral("001000"));
    code = check_click(code, 3, false);
    EXPECT_EQ(check_answer(code, u"001000"), Answer_Verdict::unanswered);

    EXPECT_EQ(check_click(u"7     ", 2, true), QStringLiteral("71    ")); // length kept
    EXPECT_EQ(check_click(u"010000", 7, true), QStringLiteral("010000")); // no such box
}

TEST(attempt_answers, tries_stop_at_255)
{
    std::uint8_t tries = 0;
    for (int click = 0; click < 300; ++click)
        tries = count_try(tries);
    EXPECT_EQ(tries, 255);
}

TEST(attempt_answers, checking_rule)
{
    struct Case {
        const char16_t *code, *key;
        Answer_Verdict verdict;
    };
    const Case cases[] = {
        {u"000000", u"010000", Answer_Verdict::unanswered},
        {u"000000", u"000000", Answer_Verdict::unanswered},
        {u"010000", u"010000", Answer_Verdict::correct},
        {u"011000", u"011000", Answer_Verdict::correct},
        {u"010000", u"011000", Answer_Verdict::wrong}, // one of two: no partial credit
        {u"011100", u"011000", Answer_Verdict::wrong},
        {u"100000", u"010000", Answer_Verdict::wrong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_answer(c.code, c.key), c.verdict)
            << QStringView(c.code).toString().toStdString();
    }

    // A shuffled order: bank answer 3 shown at display position 1.
    const QString key = Permute_Code(u"3142", u"0010000", u"1", 4);
    EXPECT_EQ(check_answer(option_click(1), key), Answer_Verdict::correct);
    EXPECT_EQ(check_answer(option_click(3), key), Answer_Verdict::wrong);
}

TEST(attempt_answers, lock_rule_after_a_move)
{
    struct Case {
        const char16_t* code;
        int setting3, setting4, setting5, position, max_reached;
        Lock_Test test;
        bool locked;
    };
    const Case cases[] = {
        {u"010000", 1, 0, 0, 2, 3, Lock_Test::strict, true},
        {u"010000", 0, 1, 0, 2, 3, Lock_Test::strict, true},
        {u"010000", 0, 0, 1, 2, 3, Lock_Test::strict, true},
        {u"010000", 1, 0, 0, 3, 3, Lock_Test::strict, false}, // the furthest stays changeable
        {u"010000", 1, 0, 0, 3, 3, Lock_Test::inclusive, true},
        {u"000000", 1, 1, 1, 2, 3, Lock_Test::strict, false}, // never answered
        {u"000000", 1, 1, 1, 2, 3, Lock_Test::inclusive, false},
        {u"010000", 0, 0, 0, 2, 3, Lock_Test::strict, false}, // no grade, no explanation
        {u"010000", -1, -5, 0, 1, 3, Lock_Test::inclusive, false},
    };
    for (const Case& c : cases) {
        Test_Settings settings{};
        settings[setting::show_grade] = static_cast<std::int16_t>(c.setting3);
        settings[setting::explanations] = static_cast<std::int16_t>(c.setting4);
        settings[setting::training_mode] = static_cast<std::int16_t>(c.setting5);
        EXPECT_EQ(lock_after_move(c.code, settings, c.position, c.max_reached, c.test), c.locked)
            << QStringView(c.code).toString().toStdString() << " settings " << c.setting3
            << c.setting4 << c.setting5 << " at " << c.position << "/" << c.max_reached
            << (c.test == Lock_Test::strict ? " strict" : " inclusive");
    }
}

TEST(attempt_answers, explanation_marks_correct_bold_and_wrong_choices_underlined)
{
    // Positions: 1 correct and marked, 2 correct and missed, 3 wrong and marked, 4 plain,
    // 5 past Answer_Count (marked in both, still plain).
    const auto marks = answer_marks(u"101010", u"110010", 4);
    const bool bold[] = {true, true, false, false, false, false};
    const bool underline[] = {false, false, true, false, false, false};
    for (std::size_t p = 0; p < marks.size(); ++p) {
        EXPECT_EQ(marks[p].bold, bold[p]) << "position " << p + 1;
        EXPECT_EQ(marks[p].underline, underline[p]) << "position " << p + 1;
    }
}

TEST(attempt_answers, aid_removes_a_wrong_answer_or_nothing)
{
    struct Case {
        int q;
        const char16_t* key;
        int Answer_Count;
        std::optional<int> removed;
    };
    const Case cases[] = {
        {6, u"010000", 4, 3}, // starts at 2, which is correct
        {4, u"000100", 4, 1}, // 4 mod 4 is read as 4, correct; wraps to 1
        {6, u"011000", 4, 4}, // never a correct one
        {5, u"011000", 4, 1}, // a wrong start is removed at once
        {3, u"111000", 4, 4},
        {1, u"011111", 6, 1},
        {2, u"011111", 6, 1},            // the only wrong answer, reached after a wrap
        {4, u"111100", 4, std::nullopt}, // every answer correct: nothing to remove
        {7, u"111111", 6, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(removed_position(c.q, c.key, static_cast<std::uint8_t>(c.Answer_Count)),
                  c.removed)
            << "q " << c.q << " key " << QStringView(c.key).toString().toStdString();
    }
    // The bank key in display order, as the window passes it.
    EXPECT_EQ(removed_position(6, Permute_Code(u"1234", u"0100000", u"1", 4), 4), 3);
}

} // namespace
} // namespace kvizbor
