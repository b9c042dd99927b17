// The floor the report is measured against: the least a program can do to give the report's
// figures over the same results files. Plain C++ without Qt, one pass over the bytes of each
// file: lines split at "\n", fields at the separator byte, numbers read in place, no text
// decoded, no check beyond telling the program's lines apart; then the figures of the test
// (mean, median, sd, skewness and kurtosis of the percentages; facility, sd, discrimination,
// efficiency, no answer, options, seconds and aid of every question; Cronbach's alpha), which it
// prints. It assumes what the benchmark's files hold (one test, weights of whole numbers) and
// reads nothing else correctly.
//   kvizbor-bench-report-floor FOLDER

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The titles of the header and summary lines in Windows-1251.
constexpr std::string_view header_title = "\xC8\xEC\xE5 \xED\xE0 \xF2\xE5\xF1\xF2\xE0";
constexpr std::string_view summary_title = "% \xF3\xF1\xEF\xE5\xE2\xE0\xE5\xEC\xEE\xF1\xF2: ";

// One question as answered. Bit k of answer is set when option k was chosen, so 0 means no answer
// at all.
struct Response {
    std::uint8_t answer;
    bool right;
    bool aid;
    double weight;
    double seconds;
};

// One sitting of the test. The responses stand in question order, so the index is the question
// number less one.
struct Attempt {
    int percent = 0;
    std::vector<Response> responses;
};

// Skips one leading space, which from_chars would not accept, and reads up to the first character
// that is no digit: " 12" gives 12. A field without a number leaves the value at 0.
int number_of(std::string_view field)
{
    if (!field.empty() && field[0] == ' ')
        field.remove_prefix(1);
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Turns a row of '0' and '1' into a bit mask, the first character in the lowest bit: "101" gives 1
// + 4 = 5. It stops at the first space, so a field that begins with one gives 0.
std::uint8_t code_of(std::string_view field)
{
    std::uint8_t code = 0;
    for (std::size_t k = 0; k < field.size() && field[k] != ' '; ++k)
        code = static_cast<std::uint8_t>(code | ((field[k] == '1') << k));
    return code;
}

// Appends the complete attempts of one file to finished; a file that cannot be opened adds none.
// The line and field views point into bytes, which must not change once the splitting has begun.
void read_file(const std::string& path, std::vector<Attempt>& finished)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    std::string bytes;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, got);
    std::fclose(file);

    Attempt attempt;
    bool in_records = false;
    char separator = ',';
    std::string_view fields[12];
    // Ends the attempt being read. It is kept only with all 70 responses, because main() indexes
    // that many in each attempt; a shorter one is dropped. The reset gives the moved-from attempt
    // a known state again.
    const auto close = [&] {
        if (in_records && attempt.responses.size() == 70)
            finished.push_back(std::move(attempt));
        attempt = Attempt();
        in_records = false;
    };
    std::string_view rest(bytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack its "\n". Without the npos case, end + 1 would wrap to 0 and the
        // same line would be read for ever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with(header_title)) {
            close();
            continue;
        }
        if (line.starts_with(summary_title)) {
            // The character right after the title is the separator for this line and for the
            // records that follow it.
            separator = line[summary_title.size()];
            in_records = true;
            const std::size_t start = summary_title.size() + 1;
            attempt.percent = number_of(line.substr(start, line.find(separator, start) - start));
            continue;
        }
        if (!in_records)
            continue;
        // Room for 12 fields, one more than a record has, so that a longer line ends with a count
        // of 12 and is told apart from one of 11.
        std::size_t count = 0;
        for (std::size_t start = 0; count < 12;) {
            const std::size_t at = line.find(separator, start);
            fields[count++] = line.substr(start, at - start);
            if (at == std::string_view::npos)
                break;
            start = at + 1;
        }
        // A record carries the number of the next question: after three responses only a 4 is
        // taken. The count is tested first, as a shorter line leaves older views in the later
        // fields.
        if (count != 11 || number_of(fields[4]) != int(attempt.responses.size()) + 1)
            continue; // an argument line
        attempt.responses.push_back({code_of(fields[5]), fields[6].starts_with(" 1"),
                                     fields[10][1] == '2', double(number_of(fields[7])),
                                     double(number_of(fields[8]))});
    }
    // No header line follows the last attempt, so it is closed here.
    close();
}

// Divides by the size, so v must not be empty; main() goes on only with four attempts or more.
double mean(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Sum of the products of both deviations from the mean, not divided by anything. Both vectors need
// the same length. A vector with itself gives its sum of squares: {1, 2, 3} gives 1 + 0 + 1 = 2.
double co_deviation(const std::vector<double>& x, const std::vector<double>& y)
{
    const double mx = mean(x);
    const double my = mean(y);
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += (x[i] - mx) * (y[i] - my);
    return sum;
}

// Takes a copy, so that sorting leaves the caller's order alone. {4, 1, 3, 2} has n / 2 = 2 and
// gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The sample deviation, divided by n - 1: {1, 2, 3} gives sqrt(2 / 2) = 1.
double sd(const std::vector<double>& v)
{
    return std::sqrt(co_deviation(v, v) / double(v.size() - 1));
}

// Sum of the standardised values raised to power, the part that skewness (3) and kurtosis (4)
// share.
double power_sum(const std::vector<double>& v, int power)
{
    const double m = mean(v);
    const double s = sd(v);
    double sum = 0.0;
    for (const double x : v)
        sum += std::pow((x - m) / s, power);
    return sum;
}

} // namespace

// Exits with 2 on a wrong call, and with 1 when the folder cannot be opened or holds fewer than
// four complete attempts.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvizbor-bench-report-floor FOLDER\n");
        return 2;
    }
    std::vector<std::string> paths;
    DIR* folder = opendir(argv[1]);
    if (!folder)
        return 1;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            paths.push_back(std::string(argv[1]) + '/' + entry->d_name);
    }
    closedir(folder);
    // readdir promises no order; sorting fixes the order in which the attempts are summed.
    std::sort(paths.begin(), paths.end());
    std::vector<Attempt> attempts;
    for (const std::string& path : paths)
        read_file(path, attempts);
    // The kurtosis divides by n - 3, so three attempts would divide by zero.
    if (attempts.size() < 4)
        return 1;

    const std::size_t n = attempts.size();
    const double dn = double(n);
    std::vector<double> percents(n);
    for (std::size_t a = 0; a < n; ++a)
        percents[a] = attempts[a].percent;
    std::printf("attempts %zu mean %.4f median %.4f sd %.4f skewness %.4f kurtosis %.4f\n", n,
                mean(percents), median(percents), sd(percents),
                dn / ((dn - 1) * (dn - 2)) * power_sum(percents, 3),
                dn * (dn + 1) / ((dn - 1) * (dn - 2) * (dn - 3)) * power_sum(percents, 4) -
                    3 * (dn - 1) * (dn - 1) / ((dn - 2) * (dn - 3)));

    // Must equal the count that read_file() demands of an attempt.
    const std::size_t questions = 70;
    std::vector<double> totals(n, 0.0);
    // Question first, attempt second, so that a question's row can go to sd() as it is.
    std::vector<std::vector<double>> weighted(questions, std::vector<double>(n));
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t q = 0; q < questions; ++q) {
            const Response& r = attempts[a].responses[q];
            weighted[q][a] = r.right ? r.weight : 0.0;
            totals[a] += weighted[q][a];
        }
    }
    std::vector<double> scores(n), rest(n), seconds(n);
    double item_variances = 0.0;
    for (std::size_t q = 0; q < questions; ++q) {
        std::size_t none = 0, aid = 0, chosen[6] = {};
        for (std::size_t a = 0; a < n; ++a) {
            const Response& r = attempts[a].responses[q];
            scores[a] = r.right;
            // The total without this question, so that the question is not correlated with itself:
            // a total of 50 with a right answer of weight 2 leaves 48.
            rest[a] = totals[a] - weighted[q][a];
            seconds[a] = r.seconds;
            none += r.answer == 0;
            aid += r.aid;
            // An answer of 5 counts for options 0 and 2, so the shares of the options may add up
            // to more than 1.
            for (std::size_t k = 0; k < 6; ++k)
                chosen[k] += (r.answer >> k) & 1u;
        }
        const double discrimination =
            co_deviation(scores, rest) /
            std::sqrt(co_deviation(scores, scores) * co_deviation(rest, rest));
        // Pairing both lists in ascending order gives the largest co-deviation these values can
        // reach; efficiency is the share of it that the real pairing attains.
        std::vector<double> sorted_scores = scores, sorted_rest = rest;
        std::sort(sorted_scores.begin(), sorted_scores.end());
        std::sort(sorted_rest.begin(), sorted_rest.end());
        const double efficiency =
            co_deviation(scores, rest) / co_deviation(sorted_scores, sorted_rest);
        item_variances += std::pow(sd(weighted[q]), 2);
        std::printf("%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n", q + 1,
                    mean(scores), sd(scores), discrimination, efficiency, double(none) / dn,
                    double(chosen[0]) / dn, double(chosen[1]) / dn, double(chosen[2]) / dn,
                    double(chosen[3]) / dn, mean(seconds), median(seconds), double(aid) / dn);
    }
    // Alpha compares the sum of the questions' variances with the variance of the totals; for 70
    // questions the factor is 70 / 69.
    const double k = double(questions);
    const double total_sd = sd(totals);
    std::printf("alpha %.4f\n", k / (k - 1) * (1.0 - item_variances / (total_sd * total_sd)));
    return 0;
}
