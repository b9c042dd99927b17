/*
 * Turns clicks into six-character answer codes and works out what follows from a code: the
 * verdict, the lock and the emphasis. option_click and check_click make the code, and
 * check_answer, lock_after_move and answer_marks read it later, with the key beside it where one
 * is needed. No state is kept between calls, so whoever calls must hold the code and pass it in
 * again.
 */
#include "attempt/answers.h"

#include "common/text.h"

#include <QStringLiteral>

#include <algorithm>

namespace kvizbor {
namespace {

constexpr int code_length = 6;

// Codes and keys pass through here before they are indexed or compared: the loops below reach up
// to index 5 and rely on six characters being there.
QString fixed_code(QStringView code)
{
    return fixed_text(code, code_length);
}

// Character i (1 to 6) of a code set to a mark; any other i leaves the code as it is.
QString with_mark(QStringView code, int i, bool marked)
{
    QString result = fixed_code(code);
    if (i >= 1 && i <= code_length)
        result[i - 1] = marked ? u'1' : u'0';
    return result;
}

// Keeps loops inside the six characters of a code and the six entries of the marks: a count of 9
// gives 6.
int answer_positions(std::uint8_t Answer_Count)
{
    return std::min<int>(Answer_Count, code_length);
}

} // namespace

QString unanswered_code()
{
    return QStringLiteral("000000");
}

// Starts from the blank code, so an earlier choice is dropped: option 3 gives "001000".
QString option_click(int i)
{
    return with_mark(unanswered_code(), i, true);
}

QString check_click(QStringView code, int i, bool checked)
{
    return with_mark(code, i, checked);
}

std::uint8_t count_try(std::uint8_t tries)
{
    // Without the stop, 255 + 1 would wrap to 0 in a byte and the count would start again.
    return tries < 255 ? static_cast<std::uint8_t>(tries + 1) : tries;
}

Answer_Verdict check_answer(QStringView code, QStringView key)
{
    const QString answer = fixed_code(code);
    // Tested before the key is looked at, so a blank answer is never reported as wrong.
    if (answer == unanswered_code())
        return Answer_Verdict::unanswered;
    return answer == fixed_code(key) ? Answer_Verdict::correct : Answer_Verdict::wrong;
}

bool lock_after_move(QStringView code, const Test_Settings& settings, int Current_Position,
                     int Max_Reached, Lock_Test test)
{
    const bool answered = fixed_code(code) != unanswered_code();
    const bool feedback_possible = settings[setting::show_grade] > 0 ||
                                   settings[setting::explanations] > 0 ||
                                   settings[setting::training_mode] > 0;
    // At position 5 with 5 as the furthest, strict gives false and inclusive true.
    const bool behind = test == Lock_Test::strict ? Current_Position < Max_Reached
                                                  : Current_Position <= Max_Reached;
    return answered && feedback_possible && behind;
}

std::array<Answer_Emphasis, 6> answer_marks(QStringView code, QStringView key,
                                            std::uint8_t Answer_Count)
{
    const QString answer = fixed_code(code);
    const QString correct = fixed_code(key);
    std::array<Answer_Emphasis, 6> marks{};
    for (int p = 0; p < answer_positions(Answer_Count); ++p) {
        marks[static_cast<std::size_t>(p)].bold = correct[p] == u'1';
        // With key "100000" and answer "010000", position 1 turns bold and position 2 underlined;
        // a correct choice is bold only.
        marks[static_cast<std::size_t>(p)].underline = answer[p] == u'1' && correct[p] != u'1';
    }
    return marks;
}

std::optional<int> removed_position(int q, QStringView key, std::uint8_t Answer_Count)
{
    const QString correct = fixed_code(key);
    const int count = answer_positions(Answer_Count);
    // One round of the cycle at most: past it, every position has been found correct.
    for (int step = 0; step < count; ++step) {
        // A remainder of 0 stands for the last position. For question 7 with 4 answers and key
        // "001000", position 3 is correct, so the next step gives 8 % 4 = 0 and position 4 is
        // returned.
        const int p = (q + step) % count;
        const int position = p == 0 ? count : p;
        if (correct[position - 1] != u'1')
            return position;
    }
    return std::nullopt;
}

} // namespace kvizbor
