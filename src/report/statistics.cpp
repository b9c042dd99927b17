/*
 * Turns read attempts into per-test figures in two layers: small numeric helpers over spans of
 * doubles, and two functions that feed them. statistics_by_test sorts attempts into versions (one
 * code and one number of questions), gives each unfinished attempt to a version, then calls
 * test_statistics for each version and fills in what that call leaves open. test_statistics builds
 * weighted totals first, because each question is then compared with the total less its own score.
 * A figure that cannot be computed stays empty and is passed on as such, so a value is tested
 * before it is used wherever it may be missing.
 */
#include "report/statistics.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace kvizbor {
namespace {

// Compares the values themselves instead of testing a computed deviation for 0: the mean of equal
// values can be off in its last bit, which would leave a tiny false spread to divide by. True for
// no values as well.
bool all_equal(std::span<const double> values)
{
    return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) == values.end();
}

// Needs at least one value, or it divides 0 by 0; callers check the size first.
double plain_mean(std::span<const double> values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// Σ (x − mean x)(y − mean y).
double co_deviation(std::span<const double> x, std::span<const double> y)
{
    // y is indexed by the size of x, so both must be equally long. The sum is not divided by n - 1
    // here: sd_of does that, and in the ratios of correlation_of and efficiency_of the divisor
    // would cancel out.
    const double mx = plain_mean(x);
    const double my = plain_mean(y);
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += (x[i] - mx) * (y[i] - my);
    return sum;
}

// The decimal places of the weights, at most 9: in units of their last place the weighted scores
// are whole numbers, and their sums exact, so that totals equal in the file are equal here.
double weight_unit(std::span<const Read_Attempt* const> attempts)
{
    constexpr int most_places = 9;
    int places = 0;
    for (const Read_Attempt* a : attempts) {
        for (const Read_Response& r : a->responses) {
            // places only grows, carried from one weight to the next: weights 1, 0.5 and 1.25
            // raise it from 0 to 1 to 2, and the unit is 100. A weight such as 1/3 never comes out
            // whole and stops at the limit.
            while (places < most_places) {
                const double scaled = r.weight * std::pow(10.0, places);
                // The tolerance accepts products that binary rounding leaves just off a whole
                // number, as 0.29 × 100 is.
                if (std::abs(scaled - std::round(scaled)) <= 1e-6)
                    break;
                ++places;
            }
        }
    }
    return std::pow(10.0, places);
}

double share(std::size_t count, std::size_t of)
{
    return double(count) / double(of);
}

// The sum of ((v - mean) / sd)^power over values whose sd is defined and not 0.
double standardized_power_sum(std::span<const double> values, int power)
{
    const double m = plain_mean(values);
    // The dereference relies on the caller having ruled out fewer than 2 values, and the division
    // on it having ruled out equal ones.
    const double s = *sd_of(values);
    double sum = 0.0;
    for (const double v : values)
        sum += std::pow((v - m) / s, power);
    return sum;
}

// The regularized incomplete beta function I_x(a, b), by its continued fraction (modified Lentz),
// on the side of x where the fraction converges fast.
double incomplete_beta(double x, double a, double b)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a). The mirrored x lies below the mirrored limit, so the
    // recursion goes one level deep at most.
    if (x > (a + 1.0) / (a + b + 2.0))
        return 1.0 - incomplete_beta(1.0 - x, b, a);
    constexpr double tiny = 1e-300;
    // Lentz's method divides by these running terms; one that comes to 0 is replaced by a tiny
    // value so that the iteration can go on.
    const auto guarded = [](double v) { return std::abs(v) < tiny ? tiny : v; };
    double c = 1.0;
    double d = 1.0 / guarded(1.0 - (a + b) * x / (a + 1.0));
    double fraction = d;
    // Each round applies two coefficients of the fraction, the even and the odd one. The bound of
    // 1e-16 is smaller than the gap between 1 and its nearest double, so the loop ends early only
    // when the last factor is exactly 1.
    for (int m = 1; m <= 1000; ++m) {
        const double even = m * (b - m) * x / ((a + 2.0 * m - 1.0) * (a + 2.0 * m));
        d = 1.0 / guarded(1.0 + even * d);
        c = guarded(1.0 + even / c);
        fraction *= c * d;
        const double odd = -(a + m) * (a + b + m) * x / ((a + 2.0 * m) * (a + 2.0 * m + 1.0));
        d = 1.0 / guarded(1.0 + odd * d);
        c = guarded(1.0 + odd / c);
        const double step = c * d;
        fraction *= step;
        if (std::abs(step - 1.0) < 1e-16)
            break;
    }
    // The factor before the fraction is built from logarithms because the gamma function itself
    // overflows for quite moderate degrees of freedom; log1p keeps the digits of a small x.
    const double log_front =
        std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
    return std::exp(log_front) * fraction / a;
}

} // namespace

Figure f_quantile(double probability, double d1, double d2)
{
    // Written as a negated condition so that a NaN argument is turned away too.
    if (!(probability > 0.0 && probability < 1.0 && d1 > 0.0 && d2 > 0.0))
        return std::nullopt;
    // F = d2·x / (d1·(1 − x)) for x of the beta distribution (d1/2, d2/2), which rises with x:
    // halving the interval of x to the last bit finds the quantile.
    double low = 0.0;
    double high = 1.0;
    // Stops once the middle coincides with an end, no double being left between them. Near 0
    // doubles lie ever denser, so the count of rounds bounds the search there.
    for (int i = 0; i < 200 && low < high; ++i) {
        const double middle = low + (high - low) / 2.0;
        if (middle == low || middle == high)
            break;
        (incomplete_beta(middle, d1 / 2.0, d2 / 2.0) < probability ? low : high) = middle;
    }
    const double x = low + (high - low) / 2.0;
    // With probability 0.5 and d1 = d2 = 2, I_x(1, 1) is x itself, so x = 0.5 and the quantile is
    // 2 · 0.5 / (2 · 0.5) = 1.
    return d2 * x / (d1 * (1.0 - x));
}

Figure mean_of(std::span<const double> values)
{
    if (values.empty())
        return std::nullopt;
    return plain_mean(values);
}

// Takes its values as a copy because nth_element reorders them.
Figure median_of(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // After nth_element everything before the middle is no larger than it, so the other central
    // value is the maximum of that part: 4, 1, 3, 2 gives upper 3, lower 2 and median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return (lower + upper) / 2.0;
}

Figure sd_of(std::span<const double> values)
{
    if (values.size() < 2)
        return std::nullopt;
    // Equal values give exactly 0, which callers can compare with 0.
    if (all_equal(values))
        return 0.0;
    return std::sqrt(co_deviation(values, values) / double(values.size() - 1));
}

Figure correlation_of(std::span<const double> x, std::span<const double> y)
{
    if (x.size() < 2 || x.size() != y.size() || all_equal(x) || all_equal(y))
        return std::nullopt;
    return co_deviation(x, y) / std::sqrt(co_deviation(x, x) * co_deviation(y, y));
}

Figure efficiency_of(std::span<const double> x, std::span<const double> y)
{
    if (x.size() < 2 || x.size() != y.size() || all_equal(x) || all_equal(y))
        return std::nullopt;
    std::vector<double> sorted_x(x.begin(), x.end());
    std::vector<double> sorted_y(y.begin(), y.end());
    std::sort(sorted_x.begin(), sorted_x.end());
    std::sort(sorted_y.begin(), sorted_y.end());
    // Pairing both sets in ascending order gives the largest co-deviation possible, so the result
    // is at most 1. For x = 0, 1, 0, 1 and y = 1, 2, 3, 4 the actual sum is 1, the sorted one 2,
    // and the efficiency 0.5.
    const double largest = co_deviation(sorted_x, sorted_y);
    if (!(largest > 0.0))
        return std::nullopt;
    return co_deviation(x, y) / largest;
}

Figure skewness_of(std::span<const double> values)
{
    // n is a double so that the products below are neither integer divisions nor able to overflow.
    // The size check keeps n - 2 above 0.
    const double n = double(values.size());
    if (values.size() < 3 || all_equal(values))
        return std::nullopt;
    return n / ((n - 1) * (n - 2)) * standardized_power_sum(values, 3);
}

Figure kurtosis_of(std::span<const double> values)
{
    const double n = double(values.size());
    if (values.size() < 4 || all_equal(values))
        return std::nullopt;
    // The subtracted term makes this excess kurtosis, near 0 for normally distributed values.
    return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * standardized_power_sum(values, 4) -
           3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
}

QStringList Question_Flags::codes() const
{
    QStringList list;
    if (hard)
        list.append(QStringLiteral("hard"));
    if (easy)
        list.append(QStringLiteral("easy"));
    if (low_discrimination)
        list.append(QStringLiteral("low_discrimination"));
    if (negative_discrimination)
        list.append(QStringLiteral("negative_discrimination"));
    for (const int option : distractors)
        list.append(QStringLiteral("distractor_%1").arg(option));
    return list;
}

// Leaves question_count and unfinished_attempts to statistics_by_test, which may also replace the
// title. Without finished attempts only the names and counts are set and every figure stays empty.
Test_Statistics test_statistics(const QString& test, std::span<const Read_Attempt* const> finished,
                                int unfinished)
{
    Test_Statistics stats;
    stats.test = test;
    stats.title = test;
    stats.finished_attempts.assign(finished.begin(), finished.end());
    stats.attempts = int(finished.size());
    stats.unfinished = unfinished;
    if (finished.empty())
        return stats;

    const std::size_t n = finished.size();
    // The first attempt sets the number of questions, and every other attempt is indexed up to it,
    // so all must hold that many responses.
    const std::size_t question_count = finished.front()->responses.size();
    for (const Read_Attempt* a : finished)
        stats.answer_count = std::max(stats.answer_count, a->answer_count);

    std::vector<double> percents;
    percents.reserve(n);
    for (const Read_Attempt* a : finished)
        percents.push_back(a->percent);
    stats.mean = mean_of(percents);
    stats.median = median_of(percents);
    stats.sd = sd_of(percents);
    stats.skewness = skewness_of(percents);
    stats.kurtosis = kurtosis_of(percents);

    // Weighted scores w·x of every attempt and question, and their totals, in units of the
    // weights' last decimal place: the figures made of them do not depend on the unit. A
    // question's scores are made again where they are needed rather than kept for every
    // question and attempt.
    const double unit = weight_unit(finished);
    // Only a right answer scores; a wrong or missing one gives 0. Rounding removes the binary
    // error of the product, so 0.29 in units of 100 counts as exactly 29.
    const auto weighted_score = [&](std::size_t a, std::size_t q) {
        const Read_Response& r = finished[a]->responses[q];
        return r.validity == 1 ? std::round(r.weight * unit) : 0.0;
    };
    // The totals over every question, and over those that count for alpha (weighing above 0).
    std::vector<double> totals(n, 0.0);
    std::vector<double> counted_totals(n, 0.0);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t q = 0; q < question_count; ++q) {
            const double score = weighted_score(a, q);
            totals[a] += score;
            // Asks the first attempt's weight, as item.weight does below, so that the totals and
            // the item variances of alpha cover the same questions.
            if (finished.front()->responses[q].weight > 0.0)
                counted_totals[a] += score;
        }
    }

    // Shared by all questions: each round overwrites all n entries, so nothing carries over.
    std::vector<double> scores(n);
    std::vector<double> weighted(n);
    std::vector<double> rest(n);
    std::vector<double> seconds(n);
    double item_variances = 0.0; // of the questions that count for alpha
    int counted = 0;
    for (std::size_t q = 0; q < question_count; ++q) {
        Question_Statistics& item = stats.questions.emplace_back();
        const Read_Response& first = finished.front()->responses[q];
        item.question = int(q + 1);
        item.weight = first.weight;
        item.key = first.key;
        std::size_t none = 0;
        std::size_t aid = 0;
        std::array<std::size_t, 6> chosen{};
        for (std::size_t a = 0; a < n; ++a) {
            const Read_Response& r = finished[a]->responses[q];
            scores[a] = r.validity == 1 ? 1.0 : 0.0;
            weighted[a] = weighted_score(a, q);
            // Left in, the question would correlate with itself and look more discriminating than
            // it is. The scores are whole numbers, so the difference is exact and equal rests are
            // recognised as equal.
            rest[a] = totals[a] - weighted[a];
            seconds[a] = r.seconds;
            none += r.answer == 0 ? 1 : 0;
            aid += r.aid_used() ? 1 : 0;
            // An answer may have several bits set and counts for each: 0b0101 adds to options 1
            // and 3. The shares of a question can therefore sum to more than 1.
            for (std::size_t k = 0; k < chosen.size(); ++k)
                chosen[k] += (r.answer >> k) & 1u;
        }
        if (item.weight > 0.0) {
            ++counted;
            // The square of the sd is the variance; with a single attempt there is none, and 0 is
            // added.
            item_variances += std::pow(sd_of(weighted).value_or(0.0), 2);
        }
        item.facility = mean_of(scores);
        item.sd = sd_of(scores);
        item.discrimination = correlation_of(scores, rest);
        item.efficiency = efficiency_of(scores, rest);
        item.no_answer = share(none, n);
        for (int k = 0; k < stats.answer_count; ++k)
            item.options[std::size_t(k)] = share(chosen[std::size_t(k)], n);
        item.mean_seconds = mean_of(seconds);
        item.median_seconds = median_of(seconds);
        item.aid_share = share(aid, n);

        // facility can be dereferenced because n is at least 1 here. discrimination may be empty,
        // for instance when everyone answered correctly, and then neither discrimination flag is
        // raised.
        item.flags.hard = *item.facility < hard_below;
        item.flags.easy = *item.facility > easy_above;
        item.flags.negative_discrimination = item.discrimination && *item.discrimination < 0.0;
        item.flags.low_discrimination = item.discrimination && *item.discrimination >= 0.0 &&
                                        *item.discrimination < discrimination_below;
        // Stays empty when the key marks no option, and then no distractor is reported. With key
        // 0b0101 and options chosen 7, 4, 2 and 5 times, the least chosen right one has 2, so
        // options 2 and 4 are listed; a tie is not.
        std::optional<std::size_t> least_right;
        for (int k = 0; k < stats.answer_count; ++k) {
            if (item.key & (1u << k))
                least_right = std::min(least_right.value_or(n), chosen[std::size_t(k)]);
        }
        for (int k = 0; least_right && k < stats.answer_count; ++k) {
            if (!(item.key & (1u << k)) && chosen[std::size_t(k)] > *least_right)
                item.flags.distractors.push_back(k + 1);
        }
    }

    // Cronbach's alpha over the questions that weigh above 0.
    const Figure total_sd = sd_of(counted_totals);
    // One question would make k - 1 zero, and equal totals would divide by 0. Two questions each
    // with variance 1/3 and totals with variance 4/3 give 2 · (1 - (2/3) / (4/3)) = 1.
    if (counted >= 2 && total_sd && *total_sd > 0.0) {
        const double k = counted;
        stats.alpha = k / (k - 1) * (1.0 - item_variances / (*total_sd * *total_sd));
    }
    if (stats.alpha) {
        // (1 − alpha) / (1 − its estimate) follows F with n − 1 and (n − 1)(k − 1) degrees.
        const double d1 = double(n) - 1.0;
        const double d2 = d1 * (counted - 1);
        const double tail = (1.0 - alpha_confidence) / 2.0;
        const Figure upper_f = f_quantile(1.0 - tail, d1, d2);
        const Figure lower_f = f_quantile(tail, d1, d2);
        if (upper_f && lower_f) {
            // The upper quantile gives the lower bound, since a larger F takes more away from 1.
            stats.alpha_low = 1.0 - (1.0 - *stats.alpha) * *upper_f;
            stats.alpha_high = 1.0 - (1.0 - *stats.alpha) * *lower_f;
        }
    }
    if (stats.alpha && stats.sd)
        stats.sem = *stats.sd * std::sqrt(1.0 - *stats.alpha);
    return stats;
}

std::vector<Test_Statistics> statistics_by_test(std::span<const Read_Attempt> attempts)
{
    struct Version {
        std::vector<const Read_Attempt*> finished;
        std::vector<const Read_Attempt*> unfinished;
        std::vector<qint64> moments; // of the finished, sorted
    };
    // By code, then by number of questions.
    std::map<QString, std::map<int, Version>> tests;
    // An unfinished attempt only registers its code here, so that a code without finished attempts
    // still gets an entry. It is placed later, once all versions are known.
    for (const Read_Attempt& a : attempts) {
        if (a.finished)
            tests[a.test][a.question_count].finished.push_back(&a);
        else
            tests[a.test];
    }
    const auto moment = [](const Read_Attempt& a) {
        // Only differences between moments matter; UTC keeps clock changes from shifting them.
        return QDateTime(a.date, a.time, Qt::UTC).toSecsSinceEpoch();
    };
    for (auto& [code, versions] : tests) {
        for (auto& [count, version] : versions) {
            for (const Read_Attempt* a : version.finished)
                version.moments.push_back(moment(*a));
            std::sort(version.moments.begin(), version.moments.end());
        }
    }
    for (const Read_Attempt& a : attempts) {
        if (a.finished)
            continue;
        std::map<int, Version>& versions = tests[a.test];
        // Without a finished attempt the code gets one version under 0 questions. Later unfinished
        // attempts of that code find it and join it through the search below.
        if (versions.empty()) {
            versions[0].unfinished.push_back(&a);
            continue;
        }
        const qint64 at = moment(a);
        const auto distance = [&](const Version& version) {
            // The nearest moment is one of the two neighbours of the insertion point: among 100
            // and 200, an attempt at 160 is 40 away. This needs the moments sorted. A version
            // without any is at the greatest distance.
            const auto next = std::lower_bound(version.moments.begin(), version.moments.end(), at);
            qint64 nearest = std::numeric_limits<qint64>::max();
            if (next != version.moments.end())
                nearest = *next - at;
            if (next != version.moments.begin())
                nearest = std::min(nearest, at - *std::prev(next));
            return nearest;
        };
        // With versions of 20 and 30 questions, an attempt with 25 read can only belong to the 30.
        // With 35 read neither fits, and then both compete by time alone, so that a version is
        // always found.
        const bool fits_any = std::any_of(versions.begin(), versions.end(), [&](const auto& v) {
            return v.first >= int(a.responses.size());
        });
        Version* nearest = nullptr;
        qint64 nearest_distance = 0;
        for (auto& [count, version] : versions) {
            if (fits_any && count < int(a.responses.size()))
                continue;
            const qint64 d = distance(version);
            // The null test accepts the first candidate even at the greatest distance. On equal
            // distances the version with fewer questions stays, as the map runs upwards.
            if (!nearest || d < nearest_distance) {
                nearest = &version;
                nearest_distance = d;
            }
        }
        nearest->unfinished.push_back(&a);
    }

    std::vector<Test_Statistics> all;
    for (const auto& [code, versions] : tests) {
        for (const auto& [count, version] : versions) {
            // The results keep pointers into the attempts passed in, which must therefore outlive
            // them and not be moved.
            Test_Statistics& stats = all.emplace_back(
                test_statistics(code, version.finished, int(version.unfinished.size())));
            stats.question_count = count;
            // The number is shown only where it tells versions apart. All three parts go into one
            // arg call, so a percent sign with a digit inside the code is not taken for a
            // placeholder.
            if (versions.size() > 1) {
                stats.title =
                    QStringLiteral("%1 (%2 %3)")
                        .arg(code, QString::number(count),
                             count == 1 ? QStringLiteral("въпрос") : QStringLiteral("въпроса"));
            }
            stats.unfinished_attempts = version.unfinished;
        }
    }
    return all;
}

} // namespace kvizbor
