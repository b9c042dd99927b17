// The editor's changes to a test: every question keeps the test's number of answers, and the
// list moves keep the other questions in their order.

#include "support/qstring_printer.h"

#include "editor/test_edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kvizbor;

namespace {

// A test whose questions are named by their texts "a", "b", ...
Authored_Test named(const QString& names)
{
    // Any questions that new_test brings are dropped, so the list holds only the named ones.
    Authored_Test test = new_test();
    test.questions.clear();
    for (const QChar name : names) {
        // Inserting at the current size appends, so back() on the next line is the question just
        // added.
        test = with_new_question(test, test.questions.size());
        test.questions.back().text = name;
    }
    return test;
}

// Joins the texts in list order. A question with an empty text adds nothing to the result.
QString names(const Authored_Test& test)
{
    QString result;
    for (const Authored_Question& question : test.questions)
        result += question.text;
    return result;
}

// The edit is applied to the test "abcde", and order is what names() must then give.
struct Order_Case {
    const char* name;
    std::function<Authored_Test(Authored_Test)> edit;
    const char16_t* order;
};

// A case is named by its name, in test names and messages alike.
void PrintTo(const Order_Case& row, std::ostream* out)
{
    *out << row.name;
}

class editor_test_edits_order : public testing::TestWithParam<Order_Case> {};

TEST_P(editor_test_edits_order, keeps_the_others_in_order)
{
    EXPECT_EQ(names(GetParam().edit(named(QStringLiteral("abcde")))), GetParam().order);
}

// Positions count from 0, and a move's target is the place in the finished list: moving 1 to 3
// takes "b" out, leaving "acde", and puts it back at 3, giving "acdbe". Position 5 is outside the
// five questions, so that move changes nothing. In new_before the sixth question has no text, so
// the string still reads "abcde".
const Order_Case order_cases[] = {
    {"move_down", [](Authored_Test t) { return with_move(t, 1, 3); }, u"acdbe"},
    {"move_up", [](Authored_Test t) { return with_move(t, 4, 0); }, u"eabcd"},
    {"move_to_itself", [](Authored_Test t) { return with_move(t, 2, 2); }, u"abcde"},
    {"move_past_the_end", [](Authored_Test t) { return with_move(t, 1, 5); }, u"abcde"},
    {"copy_goes_after", [](Authored_Test t) { return with_copy(t, 1); }, u"abbcde"},
    {"remove", [](Authored_Test t) { return without_question(t, 0); }, u"bcde"},
    {"new_before", [](Authored_Test t) { return with_new_question(t, 2); }, u"abcde"},
};

// The row names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, editor_test_edits_order, testing::ValuesIn(order_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

TEST(editor_test_edits, the_answer_count_holds_for_every_question)
{
    Authored_Test test = named(QStringLiteral("abc"));
    test.questions[0].answers = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4")};
    // Only the fourth answer is right, so the cut to three removes it and no other answer is
    // marked in its place.
    test.questions[0].right = {false, false, false, true};
    test = with_answer_count(test, 3);
    for (const Authored_Question& question : test.questions) {
        EXPECT_EQ(question.answers.size(), 3);
        EXPECT_EQ(question.right.size(), 3u);
    }
    EXPECT_EQ(test.questions[0].right, std::vector<bool>(3, false)) << "its right answer went";
    // Growing again adds empty answers; the "4" that was cut does not come back.
    test = with_answer_count(test, 6);
    EXPECT_EQ(
        test.questions[0].answers,
        (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), {}, {}, {}}));
    test = with_new_question(test, 0);
    EXPECT_EQ(test.questions[0].answers.size(), 6) << "a new question has the test's count";
    // Counts outside 2 to 6 are brought to the nearer limit: 9 gives 6 and 1 gives 2.
    EXPECT_EQ(with_answer_count(test, 9).questions[0].answers.size(), 6);
    EXPECT_EQ(with_answer_count(test, 1).questions[0].answers.size(), 2);
}

TEST(editor_test_edits, list_label_is_the_number_and_the_start)
{
    Authored_Question question;
    EXPECT_EQ(list_label(question, 0), u"1. (без текст)");
    question.text = QStringLiteral("Кратък въпрос?");
    EXPECT_EQ(list_label(question, 6), u"7. Кратък въпрос?");
    question.text = QString(60, u'я');
    // Of 60 letters, 39 stay and the ellipsis makes 40; the number in front is not counted.
    EXPECT_EQ(list_label(question, 0), QStringLiteral("1. ") + QString(39, u'я') + u'…');
}
