// The editor's changes to a test.

#include "editor/test_edits.h"

#include "common/test_limits.h"

#include <algorithm>

namespace kvizbor {
namespace {

// Also the fallback of answer_count when a test has no questions to count from.
constexpr int Usual_Answers = 4;
constexpr qsizetype Label_Length = 40;

Authored_Question empty_question(int answers)
{
    Authored_Question question;
    question.answers = QStringList(answers, QString());
    question.right = std::vector<bool>(std::size_t(answers), false);
    return question;
}

} // namespace

Authored_Test new_test()
{
    Authored_Test test;
    test.instructions = default_instructions();
    test.questions.push_back(empty_question(Usual_Answers));
    return test;
}

int answer_count(const Authored_Test& test)
{
    return test.questions.empty() ? Usual_Answers : int(test.questions.front().answers.size());
}

Authored_Test with_new_question(Authored_Test test, std::size_t at)
{
    const Authored_Question question = empty_question(answer_count(test));
    // A position past the end is brought back to the end: with 3 questions, at = 10 appends the
    // new one as the fourth.
    test.questions.insert(test.questions.begin() + qsizetype(std::min(at, test.questions.size())),
                          question);
    return test;
}

Authored_Test with_copy(Authored_Test test, std::size_t at)
{
    if (at < test.questions.size()) {
        const Authored_Question copy = test.questions[at];
        test.questions.insert(test.questions.begin() + qsizetype(at) + 1, copy);
    }
    return test;
}

Authored_Test without_question(Authored_Test test, std::size_t at)
{
    // A position past the end changes nothing. Removing the only question leaves an empty list,
    // for which answer_count gives Usual_Answers.
    if (at < test.questions.size())
        test.questions.erase(test.questions.begin() + qsizetype(at));
    return test;
}

Authored_Test with_move(Authored_Test test, std::size_t from, std::size_t to)
{
    if (from >= test.questions.size() || to >= test.questions.size() || from == to)
        return test;
    // Rotating just the stretch between the two positions moves one question and keeps the order
    // of the rest. For A B C D, from 0 to 2 gives B C A D, and from 3 to 1 gives A D B C.
    const auto first = test.questions.begin();
    if (from < to)
        std::rotate(first + qsizetype(from), first + qsizetype(from) + 1,
                    first + qsizetype(to) + 1);
    else
        std::rotate(first + qsizetype(to), first + qsizetype(from), first + qsizetype(from) + 1);
    return test;
}

Authored_Test with_answer_count(Authored_Test test, int count)
{
    // Holds count within the limits before it sizes anything, so a count of 0 or below cannot
    // empty the questions.
    count = std::clamp(count, Fewest_Answers, Most_Answers);
    for (Authored_Question& question : test.questions) {
        while (question.answers.size() < count)
            question.answers.append(QString());
        question.answers.resize(count);
        // The marks must stay as many as the answers. Going from 4 to 3 drops the fourth answer
        // with its mark, so a question whose only right answer was the fourth is left with none.
        question.right.resize(std::size_t(count), false);
    }
    return test;
}

QString list_label(const Authored_Question& question, std::size_t at)
{
    const QString text = question.text.simplified();
    // A text of 40 characters is shown whole; one of 41 is cut to 39 and the ellipsis, 40 again.
    // Line breaks have already become single blanks, so the label stays on one line.
    const QString start = text.size() > Label_Length ? text.left(Label_Length - 1) + u'…' : text;
    // The text is filled in last, so a "%1" or "%2" typed in a question is not taken for a
    // placeholder.
    return QStringLiteral("%1. %2").arg(at + 1).arg(start.isEmpty() ? QStringLiteral("(без текст)")
                                                                    : start);
}

} // namespace kvizbor
