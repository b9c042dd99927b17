/*
 * Turns a student's answer codes into a weighted percentage and that percentage into a verbal
 * grade and the text of a box. Grading walks display positions, maps each to a bank number and
 * fetches the question through the callbacks, so no state survives between calls.
 */
#include "grading/grading.h"

#include "attempt/answers.h"

#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvizbor {
namespace {

int last_entry(const Grading_Scale& scale)
{
    // An index outside the array is pulled to its nearest end, so verbal_grade can use it
    // unchecked; the array must hold at least one entry.
    return std::clamp(scale.last, 0, static_cast<int>(scale.entries.size()) - 1);
}

// A figure that no percentage can be (no weight counted, or beyond any number) reads as 0 %.
std::int16_t held_percent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // The clamp must precede the cast, since converting a double beyond the target's range is
    // undefined.
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(percent, lowest, highest));
}

} // namespace

void Reset_Lowest_Grade(Grading_Scale& scale)
{
    scale.entries[0] = Grade_Entry{0, Lowest_Grade_Text};
}

double question_weight(QStringView weight_text)
{
    return leading_number(weight_text);
}

bool answer_correct(QStringView code, QStringView key)
{
    return check_answer(code, key) == Answer_Verdict::correct;
}

int count_correct(std::span<const QString> codes, std::span<const QString> keys, int Question_Count)
{
    // Index 0 is skipped, hence the count plus one. A negative count checks nothing, and a count
    // of 30 over arrays of 21 stops after number 20.
    const auto end = std::min(
        {static_cast<std::size_t>(std::max(Question_Count, 0)) + 1, codes.size(), keys.size()});
    int count = 0;
    for (std::size_t q = 1; q < end; ++q)
        count += answer_correct(codes[q], keys[q]) ? 1 : 0;
    return count;
}

std::optional<Grade_Outcome>
grade_answers(int Current_Position, int Min_Questions, std::int16_t aid_deduction,
              const std::function<int(int position)>& bank_number_at,
              const std::function<Graded_Answer(int bank_number)>& answer_of)
{
    if (Current_Position < 1)
        return std::nullopt;
    const int count = std::max(Current_Position, Min_Questions);

    double total_weight = 0.0;
    float points = 0.0f;
    for (int i = 1; i <= count; ++i) {
        const Graded_Answer answer = answer_of(bank_number_at(i));
        total_weight += answer.weight;
        // With Aid_Used 1 and a deduction of 25, a weight of 2 earns 1.5 points, yet the total
        // above grows by the full 2.
        if (answer_correct(answer.code, answer.key))
            points +=
                static_cast<float>(answer.weight * (1.0 - answer.Aid_Used * 0.01 * aid_deduction));
    }

    // The fraction is dropped, not rounded: 2 points of 3 give 66.
    const float scaled_points = points * 100.0f;
    const double percent =
        total_weight == 0.0 ? 0.0 : std::floor(static_cast<double>(scaled_points) / total_weight);
    return Grade_Outcome{held_percent(percent), Current_Position >= Min_Questions};
}

QString verbal_grade(const Grading_Scale& scale, int percent)
{
    const int last = last_entry(scale);
    QString grade = scale.entries[last].text;
    // Walking down lets the smallest matching k write last. With thresholds 0, 50 and 70, 60 %
    // takes entry 1 at k = 2 and k = 1 leaves it.
    for (int k = last; k >= 1; --k) {
        if (percent < scale.entries[k].threshold)
            grade = scale.entries[k - 1].text;
    }
    return grade;
}

QString percent_box_text(int percent)
{
    return signed_text(percent) + u'%';
}

} // namespace kvizbor
