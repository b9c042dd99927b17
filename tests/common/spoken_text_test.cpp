/*
 * Checks how a shown text is turned into words to be spoken: signs of logic and № become Bulgarian
 * words, and line breaks and extra blanks become single blanks. Each row of a table pairs a shown
 * text with the spoken one expected, and a single parameterised test runs over the rows. The row's
 * name serves both as test name and in failure messages.
 */
#include "common/spoken_text.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

struct Spoken_Case {
    const char* name;
    QString shown;
    QString spoken;
};

void PrintTo(const Spoken_Case& row, std::ostream* stream)
{
    *stream << row.name;
}

class common_spoken_text : public ::testing::TestWithParam<Spoken_Case> {};

TEST_P(common_spoken_text, says_the_signs_in_words)
{
    EXPECT_EQ(spoken_form(GetParam().shown), GetParam().spoken);
}

// A small v counts as a sign only when it stands alone, so in "eval(v1) v vv" just the middle one
// is spoken. An exclamation mark means negation only directly before what it negates: !A changes,
// while "! A" and a mark ending a word stay.
const Spoken_Case spoken_cases[] = {
    {"negations_and_disjunctions", QStringLiteral("!A v !B v !C"),
     QStringLiteral("не A или не B или не C")},
    {"conjunction_signs", QStringLiteral("(A ^ B) & C ∧ D"), QStringLiteral("(A и B) и C и D")},
    {"negated_bracket", QStringLiteral("!(A ^ B) = !A v !B"),
     QStringLiteral("не (A и B) = не A или не B")},
    {"signs_without_blanks", QStringLiteral("A^!B"), QStringLiteral("A и не B")},
    {"unicode_signs", QStringLiteral("¬A ∨ B"), QStringLiteral("не A или B")},
    {"v_inside_a_word_is_a_letter", QStringLiteral("eval(v1) v vv"),
     QStringLiteral("eval(v1) или vv")},
    {"capital_v_is_a_name", QStringLiteral("V v A"), QStringLiteral("V или A")},
    {"exclamation_ending_a_sentence", QStringLiteral("Изложете аргументите! Сега!"),
     QStringLiteral("Изложете аргументите! Сега!")},
    {"exclamation_before_a_blank", QStringLiteral("Внимание ! A"), QStringLiteral("Внимание ! A")},
    {"number_sign", QStringLiteral("№ в клас, №5"), QStringLiteral("номер в клас, номер 5")},
    {"lines_become_one", QStringLiteral(" 1. A\r\n  v B \n"), QStringLiteral("1. A или B")},
    {"plain_text_unchanged", QStringLiteral("Зависи от стойностите на A и B"),
     QStringLiteral("Зависи от стойностите на A и B")},
    {"empty", QString(), QString()},
};

INSTANTIATE_TEST_SUITE_P(, common_spoken_text, ::testing::ValuesIn(spoken_cases),
                         [](const ::testing::TestParamInfo<Spoken_Case>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
