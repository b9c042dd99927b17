/*
 * Checks the figures computed from finished attempts against numbers worked out by hand or by a
 * script, and pins down when a figure has to stay empty. The fixture table is written out as
 * results-file bytes, read back, and handed on as pointers, so trouble in the reader shows here
 * too. Later tests build their own bytes for what the table lacks: two question counts under one
 * test code, and weights that binary fractions cannot hold. The last two tests call the numeric
 * helpers directly.
 */
#include "report/statistics.h"

#include "results_lines.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

using test::Fixture_Question;

// The hand-checked fixture: eight attempts of five questions. Its figures below are the output of
// tests/report/fixture_figures.py, which computes them from the same table with Python's
// statistics module and the definitions written out, independently of the code under test.
const char* const keys[] = {"1000", "0100", "0010", "1100", "0001"};
// They add up to 4.5, so attempt 2, which misses only question 4, has 4 of 4.5 points and a
// percent of 89. Question 5 weighs 0: it has figures of its own but adds nothing to a total.
const char* const weights[] = {"1", "1", "2", "0.5", "0"};
struct Fixture_Attempt {
    const char* answers[5];
    int seconds[5];
    bool aid_on_2;
    // Written to the records as given, not worked out from the answers, so a test can set it apart
    // from them. Mean, median, sd, skewness and kurtosis come from this column, alpha from the
    // weighted answers.
    int percent;
};
const Fixture_Attempt fixture[] = {
    {{"1000", "0100", "0010", "1100", "0001"}, {10, 20, 30, 40, 5}, false, 100},
    {{"1000", "0100", "0010", "1000", "0001"}, {12, 18, 25, 44, 6}, true, 89},
    {{"1000", "0010", "0010", "1100", "0000"}, {8, 30, 41, 35, 4}, false, 78},
    {{"1000", "0100", "0001", "0100", "0001"}, {15, 22, 33, 20, 7}, true, 44},
    {{"0100", "0010", "0010", "0000", "1000"}, {9, 25, 28, 0, 3}, false, 44},
    {{"1000", "0010", "0100", "1100", "0001"}, {11, 27, 35, 38, 5}, false, 33},
    {{"0010", "0010", "0001", "0000", "0001"}, {7, 19, 22, 0, 2}, true, 0},
    {{"0000", "0010", "0010", "0100", "0010"}, {0, 21, 30, 31, 9}, false, 44},
};

// The shares run from 0 to 1 over all eight attempts. With one marked option an answer, none and
// options add up to 1; question 4 has two right options and reaches 0.25 + 0.5 + 0.625 = 1.375.
struct Expected_Question {
    double facility, sd, discrimination, efficiency, none;
    double options[4];
    double mean_seconds, median_seconds, aid_share;
    const char* flags;
};
// The sd is the same throughout because it is taken before the weight: sqrt(0.625 * 0.375 * 8 / 7)
// = 0.517549, and 3 right of 8 spread as much as 5. Seconds of 0 stay in: question 1 has a mean of
// 72 / 8 = 9.
const Expected_Question expected[] = {
    {0.625,
     0.517549169507,
     0.324458983295,
     0.365079365079,
     0.125,
     {0.625, 0.125, 0.125, 0.0},
     9,
     9.5,
     0,
     ""},
    {0.375,
     0.517549169507,
     0.292770021885,
     0.344262295082,
     0.0,
     {0.0, 0.375, 0.625, 0.0},
     22.75,
     21.5,
     0.375,
     "distractor_3"},
    {0.625,
     0.517549169507,
     0.016701497774,
     0.017543859649,
     0.0,
     {0.0, 0.125, 0.625, 0.25},
     30.5,
     30.0,
     0,
     "low_discrimination"},
    {0.375,
     0.517549169507,
     0.248451997500,
     0.294117647059,
     0.25,
     {0.5, 0.625, 0.0, 0.0},
     26,
     33.0,
     0,
     ""},
    {0.625,
     0.517549169507,
     -0.035100325557,
     -0.049180327869,
     0.125,
     {0.125, 0.0, 0.125, 0.625},
     5.125,
     5.0,
     0,
     "negative_discrimination"},
};
// The expected figures are rounded to twelve decimals, an error of at most 5e-13; ten times that
// leaves room for the last bits of the sums.
constexpr double tolerance = 5e-12;

std::vector<Read_Attempt> read_fixture(std::span<const Fixture_Attempt> attempts)
{
    QByteArray bytes;
    for (const Fixture_Attempt& a : attempts) {
        std::vector<Fixture_Question> questions;
        // aid_on_2 touches index 1 alone; three such attempts of eight give question 2 its aid
        // share of 0.375.
        for (int q = 0; q < 5; ++q)
            questions.push_back({a.answers[q], keys[q], weights[q], a.seconds[q],
                                 a.aid_on_2 && q == 1 ? "20000" : "10000"});
        bytes += test::header_bytes(u',') +
                 test::records_bytes(
                     u',', {QStringLiteral("Ученик"), QStringLiteral("9в"), QStringLiteral("1")},
                     a.percent, questions);
    }
    test::Read read = test::read_bytes(bytes);
    // EXPECT and not ASSERT, which returns without a value on failure and so does not compile in a
    // function that returns one.
    EXPECT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
    return read.attempts;
}

// Treats each attempt read as finished and passes unfinished on as a bare count. The pointers lead
// into read, so that vector must not grow once they are taken.
Test_Statistics statistics_of(std::span<const Fixture_Attempt> attempts, int unfinished = 0)
{
    const std::vector<Read_Attempt> read = read_fixture(attempts);
    std::vector<const Read_Attempt*> finished;
    for (const Read_Attempt& a : read)
        finished.push_back(&a);
    return test_statistics(QStringLiteral("ZX_TEMA5"), finished, unfinished);
}

TEST(report_statistics, the_hand_checked_fixture)
{
    const Test_Statistics stats = statistics_of(fixture, 2);
    EXPECT_EQ(stats.attempts, 8);
    EXPECT_EQ(stats.unfinished, 2);
    EXPECT_EQ(stats.answer_count, 4);
    EXPECT_NEAR(*stats.mean, 54.0, tolerance);
    EXPECT_NEAR(*stats.median, 44.0, tolerance);
    EXPECT_NEAR(*stats.sd, 32.893768406797, tolerance);
    // Both shape figures are corrected for a small sample. Skewness is 8 / (7 * 6) times the sum
    // of the cubed deviations in units of sd: 0.190476 * -0.440841 = -0.08397. Kurtosis is the
    // excess over the normal curve, so it can be negative.
    EXPECT_NEAR(*stats.skewness, -0.083969728509, tolerance);
    EXPECT_NEAR(*stats.kurtosis, -0.496162765214, tolerance);
    // Four questions count here, not five, as question 5 weighs 0. The weighted question variances
    // add up to 1.674107 and the variance of the totals is 2.174107, so alpha is 4 / 3 * (1 -
    // 1.674107 / 2.174107) = 0.30664.
    EXPECT_NEAR(*stats.alpha, 0.306639288159, tolerance);
    // In percentage points: the sd of the percentages times sqrt(1 - alpha), 32.8938 * 0.83268 =
    // 27.390.
    EXPECT_NEAR(*stats.sem, 27.390076491536, tolerance);
    // Eight attempts say little of the reliability: the interval runs from below 0 to near 1.
    EXPECT_NEAR(*stats.alpha_low, -1.058331642276, 1e-9);
    // Each limit is 1 - (1 - alpha) * F, with F the 0.025 quantile for this one and the 0.975
    // quantile for the lower, at 8 - 1 = 7 and 7 * (4 - 1) = 21 degrees of freedom.
    EXPECT_NEAR(*stats.alpha_high, 0.844260084236, 1e-9);
    ASSERT_EQ(stats.questions.size(), 5u);
    for (std::size_t q = 0; q < 5; ++q) {
        const Question_Statistics& item = stats.questions[q];
        const Expected_Question& e = expected[q];
        EXPECT_EQ(item.question, int(q + 1));
        EXPECT_NEAR(*item.facility, e.facility, tolerance) << q + 1;
        EXPECT_NEAR(*item.sd, e.sd, tolerance) << q + 1;
        // Correlation with the rest score, the total less the question's own points, so that a
        // question is not correlated with itself. For question 1 it is 1.4375 / sqrt(1.875 *
        // 10.46875) = 0.32446.
        EXPECT_NEAR(*item.discrimination, e.discrimination, tolerance) << q + 1;
        // The same 1.4375 over the most it could be, had the highest rest scores gone with the
        // right answers: 1.4375 / 3.9375 = 0.36508.
        EXPECT_NEAR(*item.efficiency, e.efficiency, tolerance) << q + 1;
        EXPECT_NEAR(*item.no_answer, e.none, tolerance) << q + 1;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(*item.options[k], e.options[k], tolerance) << q + 1 << " option " << k + 1;
        // The fixture has four options, so the fifth and sixth places must be empty; a 0 would
        // mean an option nobody marked, like option 4 of question 1.
        EXPECT_FALSE(item.options[4]);
        EXPECT_FALSE(item.options[5]);
        EXPECT_NEAR(*item.mean_seconds, e.mean_seconds, tolerance) << q + 1;
        EXPECT_NEAR(*item.median_seconds, e.median_seconds, tolerance) << q + 1;
        EXPECT_NEAR(*item.aid_share, e.aid_share, tolerance) << q + 1;
        // The whole list is compared, so a flag too many fails as well: a discrimination of -0.035
        // gives the negative flag without the low one. Question 2 is flagged for option 3, marked
        // by 0.625 against 0.375 for the right one.
        EXPECT_EQ(item.flags.codes().join(u';'), QLatin1StringView(e.flags)) << q + 1;
    }
    EXPECT_EQ(stats.questions[2].weight, 2.0);
    EXPECT_EQ(stats.questions[3].weight, 0.5);
}

TEST(report_statistics, figures_the_attempts_do_not_define)
{
    const std::span<const Fixture_Attempt> all(fixture);
    // One attempt: no spread of anything.
    const Test_Statistics one = statistics_of(all.first(1));
    EXPECT_EQ(*one.mean, 100.0);
    EXPECT_FALSE(one.sd || one.skewness || one.kurtosis || one.alpha || one.sem);
    EXPECT_EQ(*one.questions[0].facility, 1.0);
    EXPECT_FALSE(one.questions[0].sd || one.questions[0].discrimination ||
                 one.questions[0].efficiency);
    EXPECT_EQ(one.questions[0].flags.codes().join(u';'), u"easy");

    // Two and three attempts: sd, then skewness, but no kurtosis yet.
    const Test_Statistics two = statistics_of(all.first(2));
    // The divisor of skewness holds n - 2 and that of kurtosis n - 3 as well, so they need three
    // and four values.
    EXPECT_TRUE(two.sd && !two.skewness && !two.kurtosis);
    const Test_Statistics three = statistics_of(all.first(3));
    EXPECT_TRUE(three.sd && three.skewness && !three.kurtosis);
    // Question 1 right in all three: facility 1, nothing to correlate.
    EXPECT_EQ(*three.questions[0].facility, 1.0);
    EXPECT_EQ(*three.questions[0].sd, 0.0);
    EXPECT_FALSE(three.questions[0].discrimination || three.questions[0].efficiency);

    // Every percentage the same: sd 0, no skewness or kurtosis.
    Fixture_Attempt same[4] = {fixture[0], fixture[1], fixture[2], fixture[3]};
    // These are copies, so the shared table stays as it is. The answers still give totals of 4.5,
    // 4, 3.5 and 2, so alpha exists and sem comes out as 0, not empty.
    for (Fixture_Attempt& a : same)
        a.percent = 50;
    const Test_Statistics flat = statistics_of(same);
    EXPECT_EQ(*flat.sd, 0.0);
    EXPECT_FALSE(flat.skewness || flat.kurtosis);
    EXPECT_EQ(*flat.sem, 0.0);

    // Every total the same: no alpha. Attempts 5 and 8 score 2 each, question 3 right in both.
    const Test_Statistics equal_totals = statistics_of(std::array{fixture[4], fixture[7]});
    EXPECT_FALSE(equal_totals.alpha || equal_totals.sem || equal_totals.alpha_low ||
                 equal_totals.alpha_high);

    // No attempt at all.
    const Test_Statistics none = test_statistics(QStringLiteral("X"), {}, 3);
    EXPECT_EQ(none.unfinished, 3);
    EXPECT_FALSE(none.mean || none.median || none.sd);
    EXPECT_TRUE(none.questions.empty());
}

// A test whose new version has another number of questions is another test, named so; each
// attempt is finished or not by its own records, whatever the other version has.
TEST(report_statistics, versions_of_a_test_with_other_question_counts)
{
    const Registered_Student student{QStringLiteral("Ученик"), QStringLiteral("9в"),
                                     QStringLiteral("1")};
    const auto questions = [](int count) {
        return std::vector<Fixture_Question>(std::size_t(count), {"1000", "1000"});
    };
    // Year and hour decide which version a lone header joins: the one of 2026 at 10:00 is an hour
    // after the attempt of five questions and nearly a year before the first of six.
    const auto header = [](int year, int hour) {
        return results_header_bytes(u',', QDate(year, 12, 22), QTime(hour, 0, 0), u"1234");
    };
    const QByteArray bytes =
        header(2026, 9) + test::records_bytes(u',', student, 100, questions(5)) + header(2026, 10) +
        header(2027, 9) + test::records_bytes(u',', student, 100, questions(6)) + header(2027, 10) +
        test::records_bytes(u',', student, 100, questions(6)) + header(2027, 11);
    const test::Read read = test::read_bytes(bytes);
    ASSERT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
    ASSERT_EQ(read.attempts.size(), 5u);
    EXPECT_TRUE(read.attempts[0].finished);
    EXPECT_EQ(read.attempts[0].question_count, 5);
    EXPECT_TRUE(read.attempts[2].finished);
    EXPECT_EQ(read.attempts[2].question_count, 6);

    // The result points at the elements it was given, as the address comparisons below show, so
    // read.attempts must stay in place while it is used.
    const std::vector<Test_Statistics> tests = statistics_by_test(read.attempts);
    ASSERT_EQ(tests.size(), 2u);
    const struct {
        const char* title;
        int question_count, finished, unfinished;
    } expected_tests[] = {{"ZX_TEMA5 (5 въпроса)", 5, 1, 1}, {"ZX_TEMA5 (6 въпроса)", 6, 2, 1}};
    for (std::size_t i = 0; i < tests.size(); ++i) {
        EXPECT_EQ(tests[i].test, u"ZX_TEMA5");
        EXPECT_EQ(tests[i].title, QString::fromUtf8(expected_tests[i].title));
        EXPECT_EQ(tests[i].question_count, expected_tests[i].question_count);
        EXPECT_EQ(tests[i].attempts, expected_tests[i].finished) << i;
        EXPECT_EQ(tests[i].unfinished, expected_tests[i].unfinished) << i;
        EXPECT_EQ(tests[i].questions.size(), std::size_t(expected_tests[i].question_count));
    }
    // Each header alone counts with the version of the finished attempt nearest to it.
    EXPECT_EQ(tests[0].unfinished_attempts, std::vector{&read.attempts[1]});
    EXPECT_EQ(tests[1].unfinished_attempts, std::vector{&read.attempts[4]});

    // One version alone keeps the code as its name.
    const std::vector<Test_Statistics> one =
        statistics_by_test(std::span(read.attempts).subspan(2));
    // subspan(2) drops both attempts of 2026, which leaves six as the only question count.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].title, u"ZX_TEMA5");
}

// Totals that are equal in the file are equal here, whatever the binary fractions of the
// weights make of their sums: figures without spread stay undefined.
TEST(report_statistics, weights_with_binary_noise)
{
    struct Case {
        const char* what;
        std::array<const char*, 5> weights;
        std::vector<std::array<bool, 5>> right; // of each attempt
        bool alpha;
        // The named question must differ between the attempts, or its own lack of spread would
        // explain the empty figure. Question 3 is wrong once and right once, while the totals of
        // 0.2 and 0.3 still define alpha.
        int question_without_discrimination; // from 1; 0 for none
    };
    // In doubles 0.1 + 0.1 + 0.1 is 0.30000000000000004 and not 0.3. Taken bit for bit, such
    // totals would show a tiny variance, and dividing by it would give a figure made of rounding
    // noise.
    const Case cases[] = {
        // 0.1 + 0.1 + 0.1 against 0.3.
        {"equal totals",
         {"0.1", "0.1", "0.1", "0.1", "0.3"},
         {{true, true, true, false, false}, {false, false, false, false, true}},
         false,
         0},
        // Question 3 against the rest, 0.1 + 0.1 in both.
        {"equal rest scores",
         {"0.1", "0.1", "0.1", "0.1", "0.1"},
         {{false, false, false, true, true}, {false, false, true, true, true}},
         true,
         3},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        int minute = 0;
        for (const auto& right : c.right) {
            std::vector<Fixture_Question> questions;
            for (std::size_t q = 0; q < 5; ++q)
                questions.push_back({right[q] ? "1000" : "0100", "1000", c.weights[q]});
            bytes +=
                test::header_bytes(u',', QTime(9, minute++, 0)) +
                test::records_bytes(
                    u',', {QStringLiteral("Ученик"), QStringLiteral("9в"), QStringLiteral("1")}, 50,
                    questions);
        }
        const test::Read read = test::read_bytes(bytes);
        std::vector<const Read_Attempt*> finished;
        for (const Read_Attempt& a : read.attempts)
            finished.push_back(&a);
        const Test_Statistics stats = test_statistics(QStringLiteral("ZX_TEMA5"), finished, 0);
        EXPECT_EQ(stats.alpha.has_value(), c.alpha) << c.what << " " << stats.alpha.value_or(0);
        if (c.question_without_discrimination > 0) {
            const Question_Statistics& q =
                stats.questions[std::size_t(c.question_without_discrimination - 1)];
            EXPECT_FALSE(q.discrimination) << c.what << " " << q.discrimination.value_or(0);
            EXPECT_FALSE(q.efficiency) << c.what;
        }
    }
}

// Quantiles of the F distribution behind the interval of alpha, against fixture_figures.py.
TEST(report_statistics, f_quantiles)
{
    struct Case {
        double probability, d1, d2, quantile;
    };
    // For alpha the degrees of freedom are n - 1 and (n - 1)(k - 1), so 10 000 attempts of 70
    // questions need 9999 and 9999 * 69 = 689931.
    const Case cases[] = {
        {0.975, 1, 1, 647.789011477844},       {0.95, 5, 10, 3.325834530413},
        {0.975, 10, 20, 2.773671375199},       {0.025, 10, 20, 0.292522237984},
        {0.5, 3, 7, 0.870944253187},           {0.999, 69, 4761, 1.616937925564},
        {0.975, 9999, 689931, 1.028117070563}, // 10 000 attempts of 70 questions
    };
    for (const Case& c : cases) {
        const Figure q = f_quantile(c.probability, c.d1, c.d2);
        ASSERT_TRUE(q) << c.probability << " " << c.d1 << " " << c.d2;
        // Compared as a ratio, since the quantiles run from 0.29 to 647 and one absolute tolerance
        // would not suit both ends.
        EXPECT_NEAR(*q / c.quantile, 1.0, 1e-10) << c.probability << " " << c.d1 << " " << c.d2;
    }
    EXPECT_FALSE(f_quantile(0.0, 1, 1) || f_quantile(1.0, 1, 1) || f_quantile(0.5, 0, 1));
}

TEST(report_statistics, basic_figures)
{
    const std::vector<double> values = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(*median_of(values), 4.5);
    // The values need not come sorted.
    EXPECT_EQ(*median_of({3, 1, 2}), 2.0);
    EXPECT_NEAR(*sd_of(values), 2.138089935299395, 1e-12); // sqrt(32 / 7)
    EXPECT_FALSE(mean_of({}) || median_of({}) || sd_of(std::vector<double>{1}));
    EXPECT_NEAR(*correlation_of(std::vector<double>{1, 2, 3}, std::vector<double>{3, 2, 1}), -1.0,
                1e-12);
    // Efficiency is 1 where the correlation is only 0.866: the two right answers already go with
    // the two highest scores, and no other order does better.
    EXPECT_NEAR(*efficiency_of(std::vector<double>{0, 1, 1}, std::vector<double>{1, 3, 2}), 1.0,
                1e-12);
    EXPECT_FALSE(correlation_of(std::vector<double>{1, 1}, std::vector<double>{1, 2}));
}

} // namespace
} // namespace kvizbor
