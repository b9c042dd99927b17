#pragma once
// The item analysis of a test over its finished attempts: how hard each question was, how well
// it told the stronger students from the weaker, which answers were chosen, and how reliable the
// test as a whole measured. Pure arithmetic over read attempts; a figure that the attempts do
// not define (too few of them, no spread) is nothing, never a NaN.

#include "report/results_reader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kvizbor {

using Figure = std::optional<double>;

// Sample figures, n - 1 in the denominator of every variance.
Figure mean_of(std::span<const double> values);
Figure median_of(std::vector<double> values);
Figure sd_of(std::span<const double> values); // at least 2 values
// Pearson's correlation; nothing when either side has no spread.
Figure correlation_of(std::span<const double> x, std::span<const double> y);
// The covariance over the largest covariance the same two sets of values could have (each
// sorted in the same order and paired); nothing when that is 0.
Figure efficiency_of(std::span<const double> x, std::span<const double> y);
// As the spreadsheet functions SKEW (at least 3 values) and KURT (at least 4).
Figure skewness_of(std::span<const double> values);
Figure kurtosis_of(std::span<const double> values);
// The value below which the F distribution with d1 and d2 degrees of freedom lies with the
// probability given (0 < probability < 1, d1 and d2 above 0).
Figure f_quantile(double probability, double d1, double d2);

// Why a question needs the teacher's look.
struct Question_Flags {
    bool hard = false;               // facility below 0.2
    bool easy = false;               // facility above 0.95
    bool low_discrimination = false; // discrimination from 0 to below 0.2
    // Below 0: the stronger students chose it less often than the weaker, as with a wrong key.
    bool negative_discrimination = false;
    std::vector<int> distractors; // wrong options (bank order, from 1) chosen more often
                                  // than the least chosen right one

    bool any() const
    {
        return hard || easy || low_discrimination || negative_discrimination ||
               !distractors.empty();
    }
    // "hard", "easy", "low_discrimination", "negative_discrimination", "distractor_3": the codes
    // of the CSV files.
    QStringList codes() const;
};

inline constexpr double hard_below = 0.2;
inline constexpr double easy_above = 0.95;
inline constexpr double discrimination_below = 0.2;
inline constexpr double alpha_confidence = 0.95;

struct Question_Statistics {
    int question = 0;     // bank number
    double weight = 0.0;  // as the first finished attempt has it
    std::uint8_t key = 0; // its right answers, as the first finished attempt has them
    Figure facility;
    Figure sd;
    Figure discrimination; // against the rest of the test, this question left out
    Figure efficiency;
    Figure no_answer;
    std::array<Figure, 6> options; // nothing beyond the test's number of answers
    Figure mean_seconds;
    Figure median_seconds;
    Figure aid_share;
    Question_Flags flags;
};

struct Test_Statistics {
    QString test;
    int question_count = 0; // of its finished attempts; 0 without one
    // What the report calls it: its code, and its number of questions where the code has other
    // versions with another number.
    QString title;
    int attempts = 0; // finished
    int unfinished = 0;
    int answer_count = 0;
    Figure mean; // of the percentages of the summary lines
    Figure median;
    Figure sd;
    Figure skewness;
    Figure kurtosis;
    Figure alpha; // Cronbach's, of the weighted scores of the questions weighing above 0
    // Feldt's interval of alpha at 95 % confidence: from few attempts it is wide, which tells
    // how little the alpha of so few can say.
    Figure alpha_low;
    Figure alpha_high;
    Figure sem; // sd × √(1 − alpha)
    std::vector<Question_Statistics> questions;
    // The attempts it counts, in the order read; set by statistics_by_test.
    std::vector<const Read_Attempt*> finished_attempts;
    std::vector<const Read_Attempt*> unfinished_attempts;
};

// finished: the finished attempts of the test, all with the same number of question lines.
Test_Statistics test_statistics(const QString& test, std::span<const Read_Attempt* const> finished,
                                int unfinished);

// The statistics of every test the attempts belong to, a test being one code and one number of
// questions, in the order of the codes and then of the numbers (a header alone whose test is
// unknown counts under the empty code). An unfinished attempt counts under the version of its
// code that it can belong to (as many questions as it has read, at least) with a finished
// attempt nearest to it in time.
std::vector<Test_Statistics> statistics_by_test(std::span<const Read_Attempt> attempts);

} // namespace kvizbor
