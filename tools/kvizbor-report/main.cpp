// kvizbor-report: the teacher's report over the results files of a class, with the analysis of
// every question, as a page and four CSV tables; from files, from the archive of a lab, or both.

#include "archive_step.h"
#include "report_files.h"

#include "common/command_line.h"
#include "common/outcome.h"
#include "report/results_file.h"
#include "report/results_reader.h"
#include "report/statistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <set>
#include <variant>

namespace kvizbor {
namespace {

// One stream for the whole program, made at first use. It holds its text until it is flushed, its
// buffer fills or the program ends, so messages here and on out() may appear in another order than
// they were written.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Also handed to initialise_lab_archive(), so that its lines go through the same buffer as the
// rest and keep their order.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

const QString usage_lines =
    QStringLiteral("Употреба: kvizbor-report ФАЙЛ|ПАПКА... -o ПАПКА [--db АРХИВ]\n"
                   "          kvizbor-report --db АРХИВ -o ПАПКА\n"
                   "          kvizbor-report --db-init postgresql://...\n");

// Begins with usage_lines, which must stay defined above: constants of one source file are
// initialised in the order they are written in, and the other way round an unmade string would be
// read.
const QString help_text =
    usage_lines +
    QStringLiteral(
        "Отчет за учителя по файловете с резултати (.CSV и .TXT) на kvizbor: резултатите на\n"
        "учениците и анализ на всеки въпрос, в report.html и в таблиците tests.csv,\n"
        "questions.csv, attempts.csv и responses.csv.\n"
        "\n"
        "  ФАЙЛ|ПАПКА          файлове с резултати или папки с такива (и подпапките им)\n"
        "  -o, --output ПАПКА  папката на отчета (създава се)\n"
        "  --db АРХИВ          файл SQLite или postgresql://потребител@сървър:порт/база:\n"
        "                      прочетените опити се добавят в него, всеки веднъж; без\n"
        "                      файлове отчетът е по целия архив; tampering.csv и\n"
        "                      страницата изброяват промените на файловете след архивирането\n"
        "  --wait СЕКУНДИ      колко да чака друг, който пише в архива SQLite (20)\n"
        "  --db-init URL       прави архив за компютърен клас в съществуваща база на\n"
        "                      PostgreSQL (с връзка на суперпотребител): таблиците и ролите\n"
        "                      kvizbor_collect и kvizbor_teacher; извежда редовете за\n"
        "                      collect.conf; повторен, не променя нищо\n"
        "  -h, --help          извежда тази помощ\n"
        "  -v, --version       извежда версията\n"
        "\n"
        "Изход: 0 отчетът е записан, 1 не е записан, 2 грешен команден ред.\n"
        "Подробности: man kvizbor-report.\n");

// A wrong command line: what is wrong, and how the command goes.
int wrong_command_line(const QString& problem)
{
    // The qualified name calls the common function of kvizbor; without it the compiler would find
    // this function, which hides that one. The value is the exit status.
    return kvizbor::wrong_command_line(err(), QStringLiteral("kvizbor-report"), usage_lines,
                                       problem);
}

// Asked of files found in folders; a file named on the command line is taken whatever its name.
// The suffix is what follows the last dot, so "7a.2.CSV" passes.
bool results_file_name(const QFileInfo& file)
{
    const QString suffix = file.suffix();
    return suffix.compare(u"csv", Qt::CaseInsensitive) == 0 ||
           suffix.compare(u"txt", Qt::CaseInsensitive) == 0;
}

// The files named and the results files found in the folders named (and below them), each once;
// never the report's own folder. Links, FIFOs and devices among them are listed too, so that
// reading them tells why they are not read.
Result<QStringList> files_to_read(const QStringList& arguments, const QString& report_folder)
{
    // Empty when the folder does not exist yet, and then there is nothing of the report to leave
    // out. The slash added below keeps the match to whole names: "/r/out/" is not the beginning of
    // "/r/out2/a.csv".
    const QString own_folder = QFileInfo(report_folder).canonicalFilePath();
    const QString own = own_folder.isEmpty() ? QString() : own_folder + u'/';
    QStringList files;
    std::set<QString> seen;
    const auto add = [&](const QString& path) {
        // A link counts as itself: it is not followed.
        const QFileInfo info(path);
        // The canonical path makes "a.csv" and "./a.csv" one file. For a broken link it would be
        // empty, and two such links would pass for the same one; the absolute path keeps them
        // apart.
        const QString canonical =
            info.isSymLink() ? info.absoluteFilePath() : info.canonicalFilePath();
        // The list keeps the path as it was first given, since that is how messages name the file;
        // the canonical one serves the comparison alone.
        if (seen.insert(canonical).second)
            files.append(path);
    };
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            QStringList found;
            // System adds FIFOs, devices and broken links to the plain files. Links to folders are
            // not followed, so a link that points back up cannot make the walk endless.
            QDirIterator it(argument, QDir::Files | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                // The report has .csv files of its own, so with its folder inside a folder of
                // results the next run would take attempts.csv for results. The test for an empty
                // own is needed because every path starts with an empty string, and all files
                // would be left out.
                if (results_file_name(file) &&
                    (own.isEmpty() || !file.canonicalFilePath().startsWith(own)))
                    found.append(file.filePath());
            }
            // A folder lists its files in no fixed order; sorted, two runs over the same files
            // read them alike. The arguments themselves keep the order of the command line.
            found.sort();
            for (const QString& file : found)
                add(file);
        } else if (info.exists() || info.isSymLink()) {
            // A broken link does not exist for exists(), so it needs the second test to get into
            // the list.
            add(argument);
        } else {
            // One wrong name ends the whole run, before the report's folder is made, rather than
            // giving a report that silently lacks some files.
            return Failure{QStringLiteral("%1: няма такъв файл или папка").arg(argument)};
        }
    }
    return files;
}

// What the command line asks for.
struct Report_Options {
    QStringList inputs;            // files and folders of results
    QString output;                // the report's folder
    QString database;              // the archive; empty for none
    std::chrono::seconds wait{20}; // for another writer of an SQLite archive
    QString lab_archive{}; // --db-init: the superuser's URL of the database to make an archive
};

// The command line as options, or the exit status when nothing more is to be done (help,
// version, or a wrong command line, each told on its stream).
std::variant<Report_Options, int> parse_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Извежда тази помощ."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Извежда версията."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Папката на отчета (създава се)."),
                                    QStringLiteral("ПАПКА"));
    const QCommandLineOption database(
        QStringLiteral("db"),
        QStringLiteral("Архив SQLite: прочетените опити се добавят в него, всеки веднъж; без "
                       "файлове отчетът е по целия архив."),
        QStringLiteral("ФАЙЛ"));
    // The 20 also stands in help_text and as the default of Report_Options::wait; the three have
    // to be changed together.
    const QCommandLineOption wait(
        QStringLiteral("wait"),
        QStringLiteral("Колко секунди да чака друг, който пише в архива SQLite."),
        QStringLiteral("СЕКУНДИ"), QStringLiteral("20"));
    const QCommandLineOption init(
        QStringLiteral("db-init"),
        QStringLiteral("Прави архив за компютърен клас в база на PostgreSQL."),
        QStringLiteral("URL"));
    // The same list goes to the parser and to parse_problem(), so that both know the same options.
    const QList<QCommandLineOption> known{help, version, output, database, wait, init};
    parser.addOptions(known);
    // parse() tells of a mistake and leaves the rest to the caller, where process() would print
    // its own message and end the program.
    if (!parser.parse(arguments))
        return wrong_command_line(parse_problem(parser, arguments, known));
    // Help and version come before the checks for what is required, so that -h alone is a complete
    // command line.
    if (parser.isSet(help)) {
        out() << help_text;
        return 0;
    }
    if (parser.isSet(version)) {
        out() << QStringLiteral("kvizbor-report %1\n").arg(QCoreApplication::applicationVersion());
        return 0;
    }
    Report_Options options{.inputs = parser.positionalArguments(),
                           .output = parser.value(output),
                           .database = parser.value(database)};
    if (parser.isSet(init)) {
        // Making an archive is a command of its own and writes no report, so anything that asks
        // for a report beside it is refused instead of being ignored.
        if (!options.inputs.isEmpty() || parser.isSet(output) || parser.isSet(database))
            return wrong_command_line(
                QStringLiteral("--db-init не се съчетава с файлове, -o или --db"));
        options.lab_archive = parser.value(init);
        return options;
    }
    bool number = false;
    // Without --wait the value is the option's default, "20", and goes through the same check.
    // toInt() gives 0 for "5s" as well as for "0", so the flag is what tells a mistake from a wait
    // of zero, which is allowed.
    const int seconds = parser.value(wait).toInt(&number);
    if (!number || seconds < 0 || seconds > 3600)
        return wrong_command_line(QStringLiteral("--wait иска цял брой секунди от 0 до 3600, не %1")
                                      .arg(parser.value(wait)));
    options.wait = std::chrono::seconds(seconds);
    if (!parser.isSet(output))
        return wrong_command_line(QStringLiteral("липсва -o с папката на отчета"));
    // Files or an archive, at least one of them: with --db alone the report is over what the
    // archive holds.
    if (options.inputs.isEmpty() && !parser.isSet(database))
        return wrong_command_line(QStringLiteral("няма файлове или папки с резултати, нито --db"));
    return options;
}

// The attempts and problems of the files, each attempt once.
void read_files(const QStringList& files, const Reader_Options& reader_options,
                std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems)
{
    for (const QString& path : files) {
        QFile file;
        if (const Result<> opened = open_results_file(file, path); !opened) {
            problems.push_back({path, 0, QStringLiteral("не се чете: %1").arg(opened.reason()),
                                Read_Problem::Kind::file});
            continue;
        }
        read_results(file, path, reader_options, attempts, problems);
    }
    // Both run once, after the last file, so that copies of one attempt from different files are
    // in the same list. With no files the lists are empty and stay so.
    group_attempts(attempts);
    drop_repeated_attempts(attempts, problems);
}

// The --db step: stores the files read, or reads the whole archive when there are none; either
// way takes its tampering events, and the lines of the files that differ from it. The value is
// the archive as the page names it (never with a password).
Result<QString> archive_step(const Report_Options& options, const QStringList& files,
                             std::vector<Read_Attempt>& attempts,
                             std::vector<Read_Problem>& problems, From_Archive& loaded,
                             std::vector<File_Difference>& differences)
{
    const Result<Archive_Address> address = parse_archive_address(options.database);
    if (!address)
        return Failure{address.reason()};
    // Decided by what was named, not by what was found: a folder without results files still means
    // storing, with nothing to store, and does not turn into a report over the whole archive.
    const bool storing = !options.inputs.isEmpty();
    // Opened for reading alone when there is nothing to store.
    Result<std::unique_ptr<Archive>> archive = Archive::open(
        *address, storing ? Archive::Mode::read_write : Archive::Mode::read_only, options.wait);
    if (!archive)
        return Failure{archive.reason()};
    // Has three outcomes: a failure to find out, which ends the step; true, and the files are
    // stored; false, and they are just compared. Note the two tests below: !may_store asks whether
    // there is an answer, *may_store what it is.
    const Result<bool> may_store = storing ? archive.value()->may_store() : false;
    if (!may_store)
        return Failure{QStringLiteral("%1: %2").arg(address->shown(), may_store.reason())};
    if (*may_store) {
        const Result<qsizetype> added = store_files(*archive.value(), files);
        if (!added)
            return Failure{added.reason()};
        out() << QStringLiteral("В архива %1: %2 нови опита.\n")
                     .arg(address->shown(), QString::number(*added));
    } else if (storing) {
        out() << QStringLiteral("Архивът %1 е само за четене с тази връзка: файловете са "
                                "сравнени с него, без да се добавят.\n")
                     .arg(address->shown());
    }
    // Has to come after store_files(), so that it reads the archive as the storing left it.
    Result<From_Archive> read = load_archive(*archive.value(), storing);
    if (!read)
        return Failure{read.reason()};
    loaded = std::move(read).value();
    // The attempts come from one source: with files named, read_files() has filled the list and
    // the archive is compared with them; without files the list is still empty and is filled here
    // from the archive. Doing both would count the stored attempts twice.
    if (storing)
        differences = compare_with_archive(files, loaded.batches);
    else
        read_streams(loaded.batches, Reader_Options{}, attempts, problems);
    loaded.batches = {}; // read: the report needs the attempts alone
    if (!loaded.tampering.empty())
        out() << QStringLiteral("Промени на файлове след архивирането им: %1 (в tampering.csv).\n")
                     .arg(loaded.tampering.size());
    if (!differences.empty())
        out() << QStringLiteral("Редове на файловете, различни от архива: %1 (изброени в "
                                "report.html).\n")
                     .arg(differences.size());
    return address->shown();
}

// The problems on their streams, the files of the report, and its summary.
Result<> write_report(const QDir& folder, const Report& report)
{
    // What could not be read goes to the standard error; an attempt left out as a copy of one
    // read elsewhere is no fault, and is told on the standard output.
    for (const Read_Problem& p : report.problems) {
        const QString where =
            p.line > 0 ? QStringLiteral("%1:%2").arg(p.file, QString::number(p.line)) : p.file;
        (p.kind == Read_Problem::Kind::copy ? out() : err())
            << where << QStringLiteral(": ") << p.text << u'\n';
    }
    // The problems are shown before the slower work of writing the files begins, and not when the
    // program ends.
    err().flush();
    // Both functions have the same signature, which is what lets them stand in one list. The
    // tables come first, and the first failure stops the rest, so after a failed table no page is
    // written.
    for (auto* write : {&write_csv_tables, &write_html_page}) {
        if (Result<> written = write(folder, report); !written)
            return written;
    }
    const auto finished = std::count_if(report.attempts.begin(), report.attempts.end(),
                                        [](const Read_Attempt& a) { return a.finished; });
    const auto count = [&](Read_Problem::Kind kind) {
        return std::count_if(report.problems.begin(), report.problems.end(),
                             [&](const Read_Problem& p) { return p.kind == kind; });
    };
    // The numbers go into one line that is put together in pieces; unread files and copies are
    // added when there are some, and the full stop comes last.
    out() << QStringLiteral("Опити: %1 (завършени %2, незавършени %3) в %4 теста; "
                            "непрочетени редове: %5")
                 .arg(report.attempts.size())
                 .arg(finished)
                 .arg(qsizetype(report.attempts.size()) - finished)
                 .arg(report.tests.size())
                 .arg(unreadable_lines(report.problems));
    if (const auto files_unread = count(Read_Problem::Kind::file))
        out() << QStringLiteral(", непрочетени файлове: %1").arg(files_unread);
    if (const auto copies = count(Read_Problem::Kind::copy))
        out() << QStringLiteral("; пропуснати копия на опити: %1").arg(copies);
    out() << QStringLiteral(".\nОтчетът: %1\n")
                 .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("report.html"))));
    return {};
}

int make_report(const Report_Options& options)
{
    // Before the folder is made, so that a mistyped name leaves no empty folder behind.
    const Result<QStringList> files = files_to_read(options.inputs, options.output);
    if (!files) {
        err() << QStringLiteral("kvizbor-report: %1\n").arg(files.reason());
        return 1;
    }
    QDir folder(options.output);
    // Makes the folder with the ones above it that are missing; a folder that is there already is
    // a success too, so a report can be written over an older one.
    if (!folder.mkpath(QStringLiteral("."))) {
        err() << QStringLiteral("kvizbor-report: %1: папката не може да се създаде\n")
                     .arg(options.output);
        return 1;
    }

    std::vector<Read_Attempt> attempts;
    std::vector<Read_Problem> problems;
    const bool archive = !options.database.isEmpty();
    // Also called without files, when it leaves both lists empty for archive_step() to fill.
    read_files(*files, Reader_Options{}, attempts, problems);
    QString source = QStringLiteral("Прочетени файлове: %1").arg(files->size());
    From_Archive loaded;
    std::vector<File_Difference> differences;
    if (archive) {
        const Result<QString> done =
            archive_step(options, *files, attempts, problems, loaded, differences);
        if (!done) {
            err() << QStringLiteral("kvizbor-report: %1\n").arg(done.reason());
            return 1;
        }
        // The page says where its attempts are from: the archive when nothing else was named,
        // otherwise the number of files, even if they were stored in an archive as well.
        if (options.inputs.isEmpty())
            source = QStringLiteral("Архив %1").arg(*done);
    }

    // The lists must be complete by now: the statistics keep pointers to the attempts, and the
    // page works out an attempt's place from them. Adding to the vector or moving an attempt after
    // this line would make them wrong.
    const std::vector<Test_Statistics> tests = statistics_by_test(attempts);
    const Report report{attempts, problems,         tests,      int(files->size()), source,
                        archive,  loaded.tampering, differences};
    if (const Result<> written = write_report(folder, report); !written) {
        err() << QStringLiteral("kvizbor-report: %1\n").arg(written.reason());
        return 1;
    }
    return 0;
}

int run(const QStringList& arguments)
{
    const std::variant<Report_Options, int> parsed = parse_command_line(arguments);
    // An int means that the command line has been dealt with, and it is the exit status: 0 after
    // help or version.
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const Report_Options& options = std::get<Report_Options>(parsed);
    if (!options.lab_archive.isEmpty()) {
        const Result<Archive_Address> address = parse_archive_address(options.lab_archive);
        // Both branches have to be of one type, so the failure is wrapped in a Result<> by hand. A
        // wrong address then takes the same way to the message below as a failure in the database.
        const Result<> made =
            address ? initialise_lab_archive(*address, out()) : Result<>(Failure{address.reason()});
        if (!made) {
            err() << QStringLiteral("kvizbor-report: %1\n").arg(made.reason());
            return 1;
        }
        return 0;
    }
    return make_report(options);
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    // Must exist before arguments() is asked, as it is what keeps the command line.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvizbor-report"));
    // KVIZBOR_VERSION is a string literal given by the build; --version prints it through
    // applicationVersion().
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIZBOR_VERSION));
    return kvizbor::run(QCoreApplication::arguments());
}
