// kvizbor-bench-lab: what one refresh of the live view costs, on a SQLite archive of 30 machines
// holding the lesson alone and with earlier lessons before it, against reading the lesson's own
// results files with the results reader (the least any view of the lesson must do). The earlier
// lessons' batches are stored as their days stored them; each machine's status report replaces
// its last one, so the archive holds one a machine.
//
//     kvizbor-bench-lab [FOLDER] [RUNS]

#include "archive/archive.h"
#include "grading/results.h"
#include "lab/lab_feed.h"
#include "report/results_reader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kvizbor {
namespace {

// Sizes both the archive filled in run and the row count the view must return: one row a machine.
constexpr int machines = 30;
constexpr int questions = 21;

// Builds one attempt as it lies in a results file, the header followed at once by its records.
// Only the moment and the machine's number differ between calls, so the lessons cost much the same
// to store and read.
QByteArray attempt_bytes(const QDateTime& moment, int machine)
{
    QByteArray bytes = results_header_bytes(u',', moment.date(), moment.time(), u"3142");
    Results_Records records;
    records.Test_Id = QStringLiteral("ZX_TEMA5");
    records.student = {QStringLiteral("Ученик %1").arg(machine), QStringLiteral("10б"),
                       QString::number(machine)};
    records.Answer_Count = 4;
    records.Percent_Correct = 75;
    records.grade = QStringLiteral("Добър (4.00)");
    for (int q = 0; q < questions; ++q) {
        records.questions.push_back({{QStringLiteral("010000"), QStringLiteral("010000"),
                                      QStringLiteral("1"), 30, 1, QStringLiteral("00000")},
                                     std::nullopt});
    }
    return bytes + results_records_bytes(u',', records);
}

struct Figures {
    double median_ms = 0;
    double p95_ms = 0;
};

// Times each call separately and picks the figures from the sorted times, without interpolation.
// runs must be at least 1, since an empty list has no element to pick. With 20 runs the median is
// element 10, the upper of the two middle ones, and the 95th percentile is element 19, the slowest
// run.
Figures time_runs(int runs, const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.95))]};
}

// Where each earlier lesson's attempt lies in a machine's file: [start, end) from the oldest.
using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

// Each earlier lesson's batches stored on its day (spans[m][i] is the i-th oldest of machine m).
bool backdate(const QString& path, const QDateTime& lesson_start, const std::vector<Spans>& spans)
{
    // Turns false at the first step that fails; every later step tests it, so the commit is
    // reached only when all the updates went through.
    bool done = true;
    {
        // The connection and its query live in this inner block because Qt wants both gone before
        // removeDatabase is called with their name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), u"backdate"_qs);
        db.setDatabaseName(path);
        const auto utc = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
        done = db.open() && db.transaction();
        QSqlQuery stored(db);
        done = done && stored.prepare(QStringLiteral("UPDATE batches SET stored_at = ? WHERE "
                                                     "machine = ? AND byte_offset >= ? AND "
                                                     "byte_offset < ?"));
        for (std::size_t m = 0; m < spans.size() && done; ++m) {
            const QString machine = QStringLiteral("pc-%1").arg(m);
            const qsizetype earlier = qsizetype(spans[m].size());
            for (qsizetype i = 0; i < earlier && done; ++i) {
                // Spans run from the oldest, so the distance in days shrinks as i grows: with 10
                // earlier lessons, i = 0 is 10 days back and i = 9 is one day back. This must
                // match the order in which run appends them.
                const QDateTime day = lesson_start.addDays(-(earlier - i));
                // 2700 seconds is 45 minutes, the same length run gives the current lesson. The
                // four values are bound in the order of the placeholders.
                stored.addBindValue(utc(day.addSecs(2700)));
                stored.addBindValue(machine);
                stored.addBindValue(spans[m][i].first);
                stored.addBindValue(spans[m][i].second);
                done = stored.exec();
            }
        }
        done = done && db.commit();
        if (!done)
            std::fprintf(stderr, "%s\n", qPrintable(stored.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"backdate"_qs);
    return done;
}

int run(const QString& folder, int runs)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The lesson is taken to have begun 45 minutes ago, so the view is read at its end.
    const QDateTime lesson_start = now.addSecs(-2700);
    std::printf("| earlier lessons per machine | attempts in the archive | archive, MB | refresh "
                "median, ms | refresh p95, ms | lesson's files read, median ms |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (const int earlier : {0, 10, 100, 700}) {
        const QString path = QStringLiteral("%1/lab-%2.sqlite").arg(folder).arg(earlier);
        Result<Archive_Address> address = parse_archive_address(path);
        Result<std::unique_ptr<Archive>> archive =
            Archive::open(*address, Archive::Mode::read_write);
        if (!archive) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.reason()));
            return 1;
        }
        std::vector<QByteArray> lesson_files;
        std::vector<Spans> spans(machines);
        for (int m = 0; m < machines; ++m) {
            QByteArray file;
            // Counts down so that the oldest attempt comes first and byte offsets grow with the
            // date, as in a file that is only appended to.
            for (int l = earlier; l > 0; --l) {
                const qsizetype start = file.size();
                file += attempt_bytes(lesson_start.addDays(-l), m);
                spans[m].emplace_back(start, file.size());
            }
            const QByteArray lesson = attempt_bytes(lesson_start.addSecs(60 + m), m);
            // The lesson's own attempt gets no span, so backdate leaves its stored time alone.
            file += lesson;
            lesson_files.push_back(lesson);
            const QString machine = QStringLiteral("pc-%1").arg(m);
            // The whole file is split, not each attempt, so that the batches' offsets count from
            // the start of the file like the spans backdate selects by.
            const std::vector<Archived_Batch> batches =
                batches_of(machine, QStringLiteral("/TEST/ZX_TEMA501.CSV"), file);
            if (Result<std::vector<bool>> stored = (*archive)->store(batches); !stored) {
                std::fprintf(stderr, "%s\n", qPrintable(stored.reason()));
                return 1;
            }
            const Machine_Status status{
                machine,
                now.toUTC(),
                {{QStringLiteral("/TEST/ZX_TEMA501.CSV"), Watched_File::State::finished}}};
            if (Result<> reported = (*archive)->report_status(status); !reported)
                return 1;
        }
        // Has to come before the timing: until then the earlier lessons carry the time of this run
        // instead of their own days.
        if (!backdate(path, lesson_start, spans))
            return 1;
        Result<std::unique_ptr<Archive>> teacher =
            Archive::open(*address, Archive::Mode::read_only);
        // Keeps the count of the last refresh. A failed read sets it to 0, so the check after the
        // timing catches that too.
        std::size_t rows = 0;
        const Figures refresh = time_runs(runs, [&] {
            const Result<Lab_View> view = read_lab_view(**teacher, lesson_start, now);
            rows = view ? view->rows.size() : 0;
        });
        if (rows != std::size_t(machines)) {
            std::fprintf(stderr, "the view has %zu rows, not %d\n", rows, machines);
            return 1;
        }
        const Figures files = time_runs(runs, [&] {
            std::vector<Read_Attempt> attempts;
            std::vector<Read_Problem> problems;
            // Copied because QBuffer takes a pointer to a non-const array; the copy shares its
            // data, so it adds little to the time.
            for (QByteArray bytes : lesson_files) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                read_results(buffer, QStringLiteral("ZX_TEMA501.CSV"), {}, attempts, problems);
            }
            group_attempts(attempts);
        });
        // The attempts include the current lesson: 700 earlier ones give 30 * 701 = 21030. The
        // write-ahead log is added to the size because it can hold pages not yet moved into the
        // main file; if there is none, it counts as 0.
        std::printf(
            "| %d | %d | %.1f | %.1f | %.1f | %.2f |\n", earlier, machines * (earlier + 1),
            double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1e6,
            refresh.median_ms, refresh.p95_ms, files.median_ms);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Lives until main returns, so the archives made in it outlast the run and are then deleted
    // with it.
    QTemporaryDir scratch;
    const QString folder = arguments.size() > 1 ? arguments[1] : scratch.path();
    const int runs = arguments.size() > 2 ? arguments[2].toInt() : 20;
    // Text that is not a number converts to 0, which is raised to the one run time_runs needs.
    return kvizbor::run(folder, std::max(runs, 1));
}
