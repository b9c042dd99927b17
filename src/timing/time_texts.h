#pragma once
// The rules of the one-second clock: the active time limit, the time label and penalty texts,
// and the tests of a tick (penalty due, time-up offer, whole-test end). Pure functions of the
// counters passed in; the timer, the widgets and the counters themselves are the window's.

#include "common/settings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kvizbor {

// The longest limit in whole minutes whose seconds fit a signed 16-bit count.
inline constexpr int Longest_Limit_Minutes = 546;

// A limit setting in minutes as seconds; a longer limit is held at Longest_Limit_Minutes, so
// the label, the offer and the whole-test end all agree on it.
int limit_seconds(std::int16_t minutes);

// 1 without a limit; otherwise the per-question limit (setting 33) or, winning over it, the
// whole-test limit (setting 34), in seconds.
std::int16_t Time_Limit_Seconds(const Test_Settings& settings);

struct Time_Label {
    bool bordered = false; // the countdown form sits in a single-line border, sized to its text
    QString caption;       // " t: 35/300 s " or " T: 265 s "
    QString spoken;        // the same for a screen reader, in words, with the time left
};

// Show_Time_Label's caption, after the second has been added to the question's seconds.
// Nothing when the label is not refreshed (setting 9 is 0). The per-question limit counts the
// question's seconds, otherwise the seconds against the limit count; setting 14 nonzero counts
// down the remaining seconds.
std::optional<Time_Label> time_label(const Test_Settings& settings, int Question_Seconds,
                                     int Limit_Seconds);

// The second at which a penalty delay at Max_Reached ends: setting 35 × Max_Reached, held
// inside the signed 16-bit range instead of wrapping round to a negative or short delay.
int penalty_end(const Test_Settings& settings, int Max_Reached);

// A tick's penalty test: on every fifth position reached, with setting 7 positive, until the
// test has run setting 35 seconds for each position reached.
bool penalty_due(const Test_Settings& settings, int Max_Reached, int Test_Seconds);

// The instruction line during a delay: the seconds still to wait (setting 14 nonzero) or the
// seconds waited and the length of the whole delay.
QString penalty_text(const Test_Settings& settings, int Max_Reached, int Test_Seconds,
                     int Penalty_Start);

// A tick's time-up offer (message 8): at every whole multiple of a per-question limit, when the
// offer is allowed (setting 6) and a further question exists.
bool time_up_offer_due(const Test_Settings& settings, int Limit_Seconds, int time_limit,
                       int Max_Reached, int Question_Count);

// A tick's end of the whole test: a whole-test limit whose seconds have run out.
bool whole_test_time_up(const Test_Settings& settings, int Limit_Seconds, int time_limit);

} // namespace kvizbor
