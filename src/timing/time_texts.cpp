/*
 * Turns a test's minute settings and running second counts into the active limit, the label and
 * penalty texts, and the yes-or-no decisions of one clock tick. No state is kept here: the caller
 * advances its counters first and passes them in. The stored limit and the label both get their
 * seconds from limit_seconds, and the test and text of a delay share penalty_end, so what is shown
 * and what is decided use the same figures.
 */
#include "timing/time_texts.h"

#include <algorithm>
#include <limits>

namespace kvizbor {

int limit_seconds(std::int16_t minutes)
{
    // 546 minutes give 32760 seconds, while 547 would give 32820, past the 32767 the signed 16-bit
    // result of Time_Limit_Seconds can hold.
    return std::min<int>(minutes, Longest_Limit_Minutes) * 60;
}

std::int16_t Time_Limit_Seconds(const Test_Settings& settings)
{
    int seconds = 1;
    if (settings[setting::time_per_question_minutes] > 0)
        seconds = limit_seconds(settings[setting::time_per_question_minutes]);
    // Comes second so that it overwrites the per-question limit when both are set.
    if (settings[setting::time_for_test_minutes] > 0)
        seconds = limit_seconds(settings[setting::time_for_test_minutes]);
    return static_cast<std::int16_t>(seconds);
}

std::optional<Time_Label> time_label(const Test_Settings& settings, int Question_Seconds,
                                     int Limit_Seconds)
{
    if (settings[setting::show_time_label] == 0)
        return std::nullopt;
    const bool per_question = settings[setting::time_per_question_minutes] > 0;
    const int used = per_question ? Question_Seconds : Limit_Seconds;
    const int limit = limit_seconds(per_question ? settings[setting::time_per_question_minutes]
                                                 : settings[setting::time_for_test_minutes]);

    if (settings[setting::count_down] != 0) {
        // With a 300-second limit and 35 seconds counted, 265 are left. From 0 down the spoken
        // form becomes a fixed phrase.
        const int left = limit - Limit_Seconds;
        return Time_Label{true, QStringLiteral(" T: %1 s ").arg(left),
                          left > 0 ? QStringLiteral("Остават %1 секунди").arg(left)
                                   : QStringLiteral("Времето изтече")};
    }
    QString spoken = QStringLiteral("Изминали %1").arg(used);
    if (limit > 0)
        spoken += QStringLiteral(" от %1 секунди, ").arg(limit) +
                  (used < limit ? QStringLiteral("остават %1").arg(limit - used)
                                : QStringLiteral("времето изтече"));
    else
        spoken += QStringLiteral(" секунди");
    return Time_Label{false, QStringLiteral(" t: %1/%2 s ").arg(used).arg(limit), spoken};
}

int penalty_end(const Test_Settings& settings, int Max_Reached)
{
    // Multiplied in 64 bits so that clamping sees the true product: 3000 × 20 = 60000 is held at
    // 32767.
    const long long product =
        static_cast<long long>(settings[setting::penalty_seconds_per_question]) * Max_Reached;
    return static_cast<int>(std::clamp<long long>(product, std::numeric_limits<std::int16_t>::min(),
                                                  std::numeric_limits<std::int16_t>::max()));
}

bool penalty_due(const Test_Settings& settings, int Max_Reached, int Test_Seconds)
{
    // With 20 seconds a question and position 10 reached, the end is 200, so the delay is due up
    // to second 199. Position 0 also divides by 5, but its end is 0.
    return Max_Reached % 5 == 0 && settings[setting::penalty_delay] > 0 &&
           Test_Seconds < penalty_end(settings, Max_Reached);
}

QString penalty_text(const Test_Settings& settings, int Max_Reached, int Test_Seconds,
                     int Penalty_Start)
{
    const int end = penalty_end(settings, Max_Reached);
    if (settings[setting::count_down] != 0)
        return QStringLiteral("Наказателно задържане от: %1 [s]").arg(end - Test_Seconds);
    return QStringLiteral("Наказателно задържане от: %1/%2 [s]")
        .arg(Test_Seconds - Penalty_Start)
        .arg(end - Penalty_Start);
}

bool time_up_offer_due(const Test_Settings& settings, int Limit_Seconds, int time_limit,
                       int Max_Reached, int Question_Count)
{
    // Zero is a multiple of everything, so a count just reset must be excluded. The max keeps the
    // divisor from being 0.
    return Limit_Seconds > 0 && Limit_Seconds % std::max(time_limit, 1) == 0 &&
           settings[setting::time_per_question_minutes] > 0 &&
           settings[setting::move_on_unanswered] > 0 && Max_Reached < Question_Count;
}

bool whole_test_time_up(const Test_Settings& settings, int Limit_Seconds, int time_limit)
{
    // Strictly greater: a 300-second limit ends the test at 301.
    return settings[setting::time_for_test_minutes] > 0 && Limit_Seconds > time_limit;
}

} // namespace kvizbor
