// Fuzz target: any bytes as a results file for kvizbor-report. The reader must neither crash nor
// take an attempt as finished without its summary and all its question lines, and the statistics
// over whatever it read must hold no figure that is not a number.

#include "fuzz_check.h"

#include "report/results_reader.h"
#include "report/statistics.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace kvizbor;

void require_number(const Figure& figure)
{
    FUZZ_REQUIRE(!figure || std::isfinite(*figure));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Read_Attempt> attempts;
    std::vector<Read_Problem> problems;
    read_results(buffer, QStringLiteral("ZX_TEMA500.TXT"), Reader_Options{true, 50}, attempts,
                 problems);
    group_attempts(attempts);
    drop_repeated_attempts(attempts, problems);
    for (const Read_Attempt& a : attempts) {
        FUZZ_REQUIRE(a.arguments.size() == a.responses.size());
        if (a.finished)
            FUZZ_REQUIRE(a.has_summary && !a.damaged() && !a.responses.empty() &&
                         a.responses.size() == std::size_t(a.question_count));
        for (const Read_Response& r : a.responses)
            FUZZ_REQUIRE(r.validity >= -1 && r.validity <= 1 && std::isfinite(r.weight));
    }
    for (const Read_Problem& p : problems)
        FUZZ_REQUIRE(p.line >= 0 && !p.text.isEmpty());
    for (const Test_Statistics& t : statistics_by_test(attempts)) {
        for (const Figure& f : {t.mean, t.median, t.sd, t.skewness, t.kurtosis, t.alpha, t.sem,
                                t.alpha_low, t.alpha_high})
            require_number(f);
        for (const Question_Statistics& q : t.questions) {
            for (const Figure& f : {q.facility, q.sd, q.discrimination, q.efficiency, q.no_answer,
                                    q.mean_seconds, q.median_seconds, q.aid_share})
                require_number(f);
            for (const Figure& f : q.options)
                require_number(f);
        }
    }
    return 0;
}
