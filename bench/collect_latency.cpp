// kvizbor-bench-collect: the time from a batch reaching its results file to its row in the
// archive, with many machines finishing at the same instant. Each round appends one batch to
// every results file given, all at once (one thread each, released together) and with the
// program's own journaled writer, then reads the archive back until every batch is there.
// The collectors that carry the batches over are started by collect_bench.py.
//
//     kvizbor-bench-collect URL ROUNDS TEMPLATE RESULTS_FILE...
//
// TEMPLATE is a results file the program wrote: its batches are appended in turn. Prints one
// line per batch: the milliseconds from the end of its append to the poll that first saw it,
// and, last, "poll MS" with the median time one read of the archive took (the resolution).
#include "archive/archive.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace kvizbor;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: kvizbor-bench-collect URL ROUNDS TEMPLATE RESULTS_FILE...\n");
        return 2;
    }
    const auto address = parse_archive_address(arguments[1]);
    if (!address) {
        std::fprintf(stderr, "%s\n", qPrintable(address.reason()));
        return 1;
    }
    auto archive = Archive::open(*address, Archive::Mode::read_only);
    if (!archive) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.reason()));
        return 1;
    }
    const int rounds = arguments[2].toInt();
    QFile template_file(arguments[3]);
    if (!template_file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray template_bytes = template_file.readAll();
    std::vector<QByteArray> batches;
    for (const Batch_Span& span : split_batches(template_bytes))
        batches.push_back(template_bytes.mid(span.offset, span.size));
    const QStringList files = arguments.mid(4);
    const auto count = static_cast<std::size_t>(files.size());

    std::vector<double> polls;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray& batch = batches[static_cast<std::size_t>(round) % batches.size()];
        std::vector<qint64> offsets(count);
        std::vector<Clock::time_point> written(count);
        std::barrier start(static_cast<std::ptrdiff_t>(count));
        std::vector<std::thread> writers;
        for (std::size_t i = 0; i < count; ++i) {
            writers.emplace_back([&, i] {
                offsets[i] = QFile(files[static_cast<qsizetype>(i)]).size();
                start.arrive_and_wait();
                if (!Results_Batch(files[static_cast<qsizetype>(i)], batch).append())
                    std::abort();
                written[i] = Clock::now();
            });
        }
        for (std::thread& writer : writers)
            writer.join();

        std::vector<std::optional<Clock::time_point>> seen(count);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (std::any_of(seen.begin(), seen.end(), [](const auto& s) { return !s; })) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "round %d: batches missing after 30 s\n", round);
                return 1;
            }
            const auto asked = Clock::now();
            const auto stored = archive.value()->batches();
            const auto answered = Clock::now();
            if (!stored) {
                std::fprintf(stderr, "%s\n", qPrintable(stored.reason()));
                return 1;
            }
            polls.push_back(ms(answered - asked));
            std::map<std::pair<QString, qint64>, bool> present;
            for (const Archived_Batch& b : *stored)
                present[{b.key.file, b.key.offset}] = true;
            for (std::size_t i = 0; i < count; ++i) {
                if (!seen[i] && present.count({files[static_cast<qsizetype>(i)], offsets[i]}))
                    seen[i] = answered;
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            std::printf("%.3f\n", ms(*seen[i] - written[i]));
        std::fflush(stdout);
        QThread::sleep(1); // one lesson's machines finish within a second, not continuously
    }
    std::nth_element(polls.begin(), polls.begin() + static_cast<std::ptrdiff_t>(polls.size() / 2),
                     polls.end());
    std::printf("poll %.3f\n", polls[polls.size() / 2]);
    return 0;
}
