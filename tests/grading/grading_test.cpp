/*
 * Checks how an attempt turns into a percentage, and a percentage into the words of a grade. For
 * the tables of cases, grade() hands a row to grade_answers as two lookups, position to bank
 * number and bank number to answer, key, weight and aid, and the outcome is compared with the
 * expected figure. The grade lookup is tested apart, on scales that scale_of builds and finishes
 * with Reset_Lowest_Grade. The tests share constants only, so their order does not matter.
 */
#include "grading/grading.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kvizbor {
namespace {

// Choices two and four are right; an answer earns its weight when it marks exactly these.
const QString key = QStringLiteral("010100");

// One question as the student left it.
struct Question {
    const char* weight;
    const char* code; // "000000" unanswered; key for a correct answer
    std::uint8_t aid = 0;
};

// reached is the expected compulsory_reached: whether the position has come as far as
// Min_Questions.
struct Percent_Case {
    const char* name;
    int position, Min_Questions, setting_41;
    std::vector<Question> questions; // bank numbers 1, 2, ...; position i holds bank number i
    int percent;
    bool reached;
};

// Position i asks for bank number i. Bank numbers start at 1 and the list at 0, hence q - 1. A row
// must list at least as many questions as the larger of position and Min_Questions, or at()
// throws.
Grade_Outcome grade(const Percent_Case& c)
{
    const auto outcome = grade_answers(
        c.position, c.Min_Questions, static_cast<std::int16_t>(c.setting_41),
        [](int position) { return position; },
        [&](int q) {
            const Question& question = c.questions.at(static_cast<std::size_t>(q - 1));
            return Graded_Answer{QString::fromLatin1(question.code), key,
                                 question_weight(QString::fromLatin1(question.weight)),
                                 question.aid};
        });
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(Grade_Outcome{});
}

std::vector<Question> repeated(int count, Question question)
{
    return std::vector<Question>(static_cast<std::size_t>(count), question);
}

std::vector<Question> joined(std::vector<Question> first, const std::vector<Question>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Question right{"1", "010100"};
const Question blank{"1", "000000"};

TEST(grading_percent, weighted_share_of_correct_answers)
{
    // The divisor is the weight of the first max(position, Min_Questions) questions: four right
    // with 10 compulsory give 4 x 100 / 10 = 40 on position 4, but 4 x 100 / 12 = 33.3, cut to 33,
    // on position 12. An aid of 1 takes setting 41 per cent off the weight: at 150 the answer
    // counts 1 - 1.5 = -0.5, which is -10 % of 5. In the row held at 32767 the total is 1 - 0.999
    // = 0.001, which would make about 100000 %.
    const Percent_Case cases[] = {
        {"nothing correct", 5, 5, 0, repeated(5, blank), 0, true},
        {"one choice missing or one added earns nothing",
         5,
         5,
         0,
         {right, {"1", "010000"}, {"1", "011100"}, blank, blank},
         20,
         true},
        {"nine plus one aided at 10: 9.9 points in single precision give 98", 10, 5, 10,
         joined(repeated(9, right), {{"1", "010100", 1}}), 98, true},
        {"aided answer earns 0.9 of its weight", 5, 5, 10,
         joined({{"1", "010100", 1}}, repeated(4, blank)), 18, true},
        {"the aid costs nothing on a wrong answer", 5, 5, 10,
         joined({{"1", "011100", 1}, right}, repeated(3, blank)), 20, true},
        {"compulsory 10, four correct, on position 4: 4 of 10 weights", 4, 10, 0,
         joined(repeated(4, right), repeated(8, blank)), 40, false},
        {"compulsory 10, four correct, on position 12", 12, 10, 0,
         joined(repeated(4, right), repeated(8, blank)), 33, true},
        {"weights count, not questions",
         5,
         5,
         0,
         {{"3", "010100"}, {"0.5", "000000"}, {"0.5", "000000"}, blank, blank},
         50,
         true},
        {"setting 41 above 100 takes points away", 5, 5, 150,
         joined({{"1", "010100", 1}}, repeated(4, blank)), -10, true},
        {"a weight that is not a number weighs nothing",
         5,
         5,
         0,
         {right, {"abc", "000000"}, right, blank, {"", "000000"}},
         66,
         true},
        {"total weight 0 gives 0 %", 5, 5, 0, repeated(5, {"0", "010100"}), 0, true},
        {"weights summing to 0 give 0 %",
         5,
         5,
         0,
         {right, {"-1", "000000"}, {"0", "000000"}, {"0", "000000"}, {"0", "000000"}},
         0,
         true},
        {"a figure beyond 16 bits is held at its end",
         5,
         5,
         0,
         {right, {"-0.999", "000000"}, {"0", "000000"}, {"0", "000000"}, {"0", "000000"}},
         32767,
         true},
    };
    for (const Percent_Case& c : cases) {
        const Grade_Outcome outcome = grade(c);
        EXPECT_EQ(outcome.Percent_Correct, c.percent) << c.name;
        EXPECT_EQ(outcome.compulsory_reached, c.reached) << c.name;
    }
}

// Decimal weights as a teacher writes them. Each percentage was worked out by hand: the weights
// are the doubles nearest their texts, their total is summed in double precision, the points of
// the right answers in single precision, and floor(points x 100 / total) is the percentage.
TEST(grading_percent, decimal_weights_count_at_the_value_written)
{
    struct Case {
        std::vector<const char*> weights;
        const char* right; // one mark per question: 1 right, 0 unanswered
        int percent;
    };
    const Case cases[] = {
        // total 4.6499999999999995 against 4.65000010 points, not 4.65 (99 %)
        {{"0.35", "0.4", "2.3", "1", "0.6"}, "11111", 100},
        // 1.70000005 points of a total of 3.4, not 3.4000000000000004 (49 %, a lower grade)
        {{"1.7", "0.35", "0.9", "0.35", "0.1"}, "01111", 50},
        {{"0.15", "0.15", "0.6", "0.6", "0.05"}, "11111", 100},
        {{"1.7", "0.05", "0.3", "0.35", "0.7"}, "11111", 100},
        {{"0.3", "0.3", "1", "0.05", "0.15"}, "01001", 25}, // 0.45 of 1.8
        {{"0.3", "0.6", "0.3", "0.7", "0.6"}, "00010", 28}, // 0.7 of 2.5
        {{"0.7", "0.75", "1", "0.35", "0.7"}, "01100", 50}, // 1.75 of 3.5
        {{"1", "0.3", "0.35", "0.75", "0.6"}, "11100", 55}, // 1.65 of 3
    };
    for (const Case& c : cases) {
        // Position and compulsory number are both 5, so all five weights enter the total.
        Percent_Case graded{"", 5, 5, 0, {}, c.percent, true};
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            graded.questions.push_back({c.weights[i], c.right[i] == '1' ? "010100" : "000000"});
        EXPECT_EQ(grade(graded).Percent_Correct, c.percent)
            << c.weights[0] << ", " << c.weights[1] << ", " << c.weights[2] << ", ...";
    }
}

TEST(grading_percent, counts_positions_of_the_attempt_not_bank_numbers)
{
    // Ten questions in the order 3, 6, 9, 2, ...; only bank numbers 1 to 4 answered correctly.
    int asked = 0;
    // Position p gets bank number 3p mod 10. Counting bank numbers 1 to 4 would give 100 %;
    // counting the first four positions gives 2 of 4.
    const auto outcome = grade_answers(
        4, 4, 0, [](int position) { return (3 * position) % 10; },
        [&](int q) {
            ++asked;
            const bool correct = q >= 1 && q <= 4;
            return Graded_Answer{correct ? key : QStringLiteral("000000"), key, 1.0, 0};
        });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->Percent_Correct, 50); // banks 3 and 2 of 3, 6, 9, 2
    EXPECT_EQ(asked, 4);
}

TEST(grading_percent, nothing_before_the_first_question)
{
    bool asked = false;
    // Position 0 gives no outcome even with 5 compulsory questions, and neither lookup may be
    // called.
    const auto outcome = grade_answers(
        0, 5, 0,
        [&](int) {
            asked = true;
            return 1;
        },
        [&](int) {
            asked = true;
            return Graded_Answer{};
        });
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(asked);
}

TEST(grading_percent, correctness_and_weights)
{
    EXPECT_TRUE(answer_correct(u"010100", u"010100"));
    EXPECT_FALSE(answer_correct(u"000000", u"000000")); // unanswered never earns
    EXPECT_FALSE(answer_correct(u"0101", u"010100"));   // padded with blanks, not zeros
    EXPECT_FALSE(answer_correct(u"010101", u"010100"));

    EXPECT_DOUBLE_EQ(question_weight(u"1.5"), 1.5);
    EXPECT_DOUBLE_EQ(question_weight(u" 2 points"), 2.0);
    EXPECT_DOUBLE_EQ(question_weight(u"x1"), 0.0);

    // 71 places let question numbers 1 to 70 index directly, with place 0 outside the count.
    std::array<QString, 71> codes;
    std::array<QString, 71> keys;
    codes.fill(QStringLiteral("000000"));
    keys.fill(key);
    codes[0] = key; // the state before the first question is no question
    codes[1] = key;
    codes[5] = key;
    codes[6] = key; // beyond Question_Count
    codes[3] = QStringLiteral("011100");
    // Places 1 and 5 match, 0 and 6 lie outside 1 to 5, and 3 has a choice too many: 2. The
    // shortened span holds places 0 to 2, which leaves place 1 alone.
    EXPECT_EQ(count_correct(codes, keys, 5), 2);
    EXPECT_EQ(count_correct(std::span(codes).first(3), keys, 5), 1); // a short array ends it
}

TEST(grading_percent, percent_box_text)
{
    // A blank stands where a negative figure has its minus sign.
    EXPECT_EQ(percent_box_text(85), QStringLiteral(" 85%"));
    EXPECT_EQ(percent_box_text(0), QStringLiteral(" 0%"));
    EXPECT_EQ(percent_box_text(-10), QStringLiteral("-10%"));
}

// Fills the entries in the order given and leaves last on the index of the final one, not on the
// count. Reset_Lowest_Grade then overwrites entry 0, so "entry 0" turns up in no expected grade.
Grading_Scale scale_of(std::initializer_list<int> thresholds)
{
    Grading_Scale scale;
    int k = 0;
    for (const int threshold : thresholds) {
        scale.entries[static_cast<std::size_t>(k)] =
            Grade_Entry{static_cast<std::uint8_t>(threshold), QStringLiteral("entry %1").arg(k)};
        scale.last = k++;
    }
    Reset_Lowest_Grade(scale);
    return scale;
}

TEST(grading_percent, verbal_grade_lookup)
{
    struct Case {
        std::initializer_list<int> thresholds;
        int percent;
        const char* grade;
    };
    // A grade starts at its threshold: 50 is entry 1, 49 still the lowest. The entry before the
    // first threshold above the percentage is taken, so in {0, 80, 50} a 60 stops at 80 and gets
    // entry 0, though 50 would fit, while an 85 stops nowhere and gets the last entry. A
    // percentage below 0 still gets the lowest grade.
    const Case cases[] = {
        {{0, 50, 65, 80, 90}, 49, "Слаб (2.00)"},
        {{0, 50, 65, 80, 90}, 50, "entry 1"},
        {{0, 50, 65, 80, 90}, 89, "entry 3"},
        {{0, 50, 65, 80, 90}, 100, "entry 4"},
        {{0, 50, 65, 80, 90}, 90, "entry 4"},
        {{0, 50, 65, 80, 90}, -10, "Слаб (2.00)"},
        {{0}, 0, "Слаб (2.00)"},
        {{0}, 100, "Слаб (2.00)"},
        {{0}, -5, "Слаб (2.00)"},
        // Out of order: the smallest k whose threshold is above the percentage decides.
        {{0, 80, 50}, 60, "Слаб (2.00)"},
        {{0, 80, 50}, 85, "entry 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verbal_grade(scale_of(c.thresholds), c.percent), QString::fromUtf8(c.grade))
            << c.percent;
    }
}

TEST(grading_percent, reset_lowest_grade_touches_entry_0_only)
{
    Grading_Scale scale;
    // Entry 0 starts with a threshold and a text unlike the reset ones, so that the replacement of
    // both can be seen.
    scale.entries[0] = Grade_Entry{40, QStringLiteral("from the file")};
    scale.entries[1] = Grade_Entry{60, QStringLiteral("Добър (4.00)")};
    scale.last = 1;
    Reset_Lowest_Grade(scale);
    EXPECT_EQ(scale.entries[0].threshold, 0);
    EXPECT_EQ(scale.entries[0].text, QStringLiteral("Слаб (2.00)"));
    EXPECT_EQ(scale.entries[1].text, QStringLiteral("Добър (4.00)"));
    EXPECT_EQ(scale.last, 1);
}

} // namespace
} // namespace kvizbor
