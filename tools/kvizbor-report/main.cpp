// kvizbor-report: the teacher's report over the results files of a class, with the analysis of
// every question, as a page and four CSV tables; optionally kept in a SQLite archive.

#include "archive.h"
#include "report_files.h"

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
#include <set>

namespace kvizbor {
namespace {

// One buffered stream shared by all messages, created at the first call. A second QTextStream over
// stderr would have a buffer of its own and could mix up the order of the lines.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Kept apart from 1, which means that the command line was understood but the report was not
// written.
constexpr int Wrong_Command_Line = 2;

const QString usage_lines =
    QStringLiteral("Употреба: kvizbor-report ФАЙЛ|ПАПКА... -o ПАПКА [--db ФАЙЛ]\n"
                   "          kvizbor-report --db ФАЙЛ -o ПАПКА\n");

// Built from usage_lines when the program starts, so it has to stay below it: variables in one
// file are initialised in the order of their definitions.
const QString help_text =
    usage_lines +
    QStringLiteral(
        "Отчет за учителя по файловете с резултати (.CSV и .TXT) на kvizbor: резултатите на\n"
        "учениците и анализ на всеки въпрос, в report.html и в таблиците tests.csv,\n"
        "questions.csv, attempts.csv и responses.csv.\n"
        "\n"
        "  ФАЙЛ|ПАПКА          файлове с резултати или папки с такива (и подпапките им)\n"
        "  -o, --output ПАПКА  папката на отчета (създава се)\n"
        "  --db ФАЙЛ           архив SQLite: прочетените опити се добавят в него, всеки\n"
        "                      веднъж; без файлове отчетът е по целия архив\n"
        "  -h, --help          извежда тази помощ\n"
        "  -v, --version       извежда версията\n"
        "\n"
        "Изход: 0 отчетът е записан, 1 не е записан, 2 грешен команден ред.\n"
        "Подробности: man kvizbor-report.\n");

// A wrong command line: what is wrong, and how the command goes.
int wrong_command_line(const QString& problem)
{
    err() << QStringLiteral("kvizbor-report: ") << problem << u'\n' << usage_lines
          << QStringLiteral("Помощ: kvizbor-report --help\n");
    return Wrong_Command_Line;
}

// What QCommandLineParser::parse found wrong, in Bulgarian: an option it does not know, a value
// option at the end of the line without its value, or a value given to an option without one.
QString parse_problem(const QCommandLineParser& parser, const QStringList& arguments,
                      const QStringList& value_options)
{
    // The causes are tried one after another and the first that fits is told. The parser gives
    // these names without dashes, so they are put back: one for a single letter, two for a longer
    // name.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QString& name : unknown)
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        return (names.size() == 1 ? QStringLiteral("непозната настройка: %1")
                                  : QStringLiteral("непознати настройки: %1"))
            .arg(names.join(QStringLiteral(", ")));
    }
    // The value options are given with their dashes, as typed. The first argument is the name of
    // the program, hence the size check here and mid(1) below.
    if (arguments.size() > 1 && value_options.contains(arguments.last()))
        return QStringLiteral("след %1 липсва стойност").arg(arguments.last());
    // Takes "--help=1" and names the part before the first equals sign, "--help".
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(u'-') && argument.contains(u'='))
            return QStringLiteral("настройката %1 не приема стойност")
                .arg(argument.section(u'=', 0, 0));
    }
    return QStringLiteral("неразбран команден ред");
}

// Looks only at the part after the last dot, in either case: "A.CSV" and "a.old.txt" pass,
// "a.csv.bak" does not. It is asked only about files found in folders.
bool results_file_name(const QFileInfo& file)
{
    const QString suffix = file.suffix();
    return suffix.compare(u"csv", Qt::CaseInsensitive) == 0 ||
           suffix.compare(u"txt", Qt::CaseInsensitive) == 0;
}

// The files named and the results files found in the folders named (and below them), each once;
// never the report's own folder.
std::optional<QStringList> files_to_read(const QStringList& arguments, const QString& report_folder)
{
    // Empty when the report folder does not exist yet; then there is nothing in it to leave out.
    const QString own_folder = QFileInfo(report_folder).canonicalFilePath();
    // The closing slash keeps a neighbour with a longer name readable: "/a/report/" is not the
    // start of "/a/report2/x.csv".
    const QString own = own_folder.isEmpty() ? QString() : own_folder + u'/';
    QStringList files;
    std::set<QString> seen;
    // Compares by canonical path, so a file reached twice, by name and through its folder or a
    // link, is read once. The path as first given is kept, and it is the one shown in messages.
    const auto add = [&](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (seen.insert(canonical).second)
            files.append(path);
    };
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                if (results_file_name(file) &&
                    (own.isEmpty() || !file.canonicalFilePath().startsWith(own)))
                    found.append(file.filePath());
            }
            // The iterator promises no order; sorting makes the reading order the same from run to
            // run.
            found.sort();
            for (const QString& file : found)
                add(file);
        } else if (info.isFile()) {
            // A file named outright is taken whatever its suffix, and even from the report folder.
            add(argument);
        } else {
            // One wrong name stops the whole run before anything is read or written. A folder
            // without results files is no error and adds nothing.
            err()
                << QStringLiteral("kvizbor-report: %1: няма такъв файл или папка\n").arg(argument);
            return std::nullopt;
        }
    }
    return files;
}

// Runs the command from start to end and returns the exit status. What can fail early is checked
// first: the command line, the inputs, the report folder, the archive. Only then are files read,
// and the report is written last.
int run(const QStringList& arguments)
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
    parser.addOptions({help, version, output, database});
    // parse() leaves the reporting to the caller, where process() would print its own message and
    // exit; so the wording and the status 2 stay in this program's hands.
    if (!parser.parse(arguments)) {
        return wrong_command_line(parse_problem(
            parser, arguments,
            {QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--db")}));
    }
    // Help and version are answered before the checks for -o and inputs, so they work alone.
    if (parser.isSet(help)) {
        out() << help_text;
        return 0;
    }
    if (parser.isSet(version)) {
        out() << QStringLiteral("kvizbor-report %1\n").arg(QCoreApplication::applicationVersion());
        return 0;
    }

    const QStringList inputs = parser.positionalArguments();
    if (!parser.isSet(output))
        return wrong_command_line(QStringLiteral("липсва -o с папката на отчета"));
    if (inputs.isEmpty() && !parser.isSet(database))
        return wrong_command_line(QStringLiteral("няма файлове или папки с резултати, нито --db"));
    // Done before the report folder is made, so a mistyped input does not leave a new empty folder
    // behind.
    const std::optional<QStringList> files = files_to_read(inputs, parser.value(output));
    if (!files)
        return 1;
    QDir folder(parser.value(output));
    // Creates the folder itself together with missing parents, and also succeeds when it already
    // exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        err() << QStringLiteral("kvizbor-report: %1: папката не може да се създаде\n")
                     .arg(parser.value(output));
        return 1;
    }

    // Stays null without --db, and the later steps test for that.
    std::unique_ptr<Archive> archive;
    if (parser.isSet(database)) {
        QString error;
        archive = Archive::open(
            parser.value(database),
            inputs.isEmpty() ? Archive::Mode::read_only : Archive::Mode::read_write, error);
        if (!archive) {
            err() << QStringLiteral("kvizbor-report: %1\n").arg(error);
            return 1;
        }
    }

    std::vector<Read_Attempt> attempts;
    std::vector<Read_Problem> problems;
    const Reader_Options options{.keep_arguments = archive != nullptr};
    for (const QString& path : *files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problems.push_back({path, 0, QStringLiteral("не се чете: %1").arg(file.errorString()),
                                Read_Problem::Kind::file});
            continue;
        }
        read_results(file, path, options, attempts, problems);
    }
    // Attempts are gathered from all files before repeated ones are dropped, because the copies
    // may lie in different files. This comes before storing and before the statistics, so that
    // neither gets an attempt twice.
    group_attempts(attempts);
    drop_repeated_attempts(attempts, problems);

    QString source = QStringLiteral("Прочетени файлове: %1").arg(files->size());
    if (archive) {
        // No files were read in this case, so the attempts all come from the archive and need the
        // grouping and the dropping here.
        if (inputs.isEmpty()) {
            if (auto error = archive->load(attempts)) {
                err() << QStringLiteral("kvizbor-report: %1: %2\n")
                             .arg(parser.value(database), *error);
                return 1;
            }
            group_attempts(attempts);
            // An archive kept before the pieces of an attempt were replaced on storing may hold
            // them beside the whole attempt; and a copy cut at a line end is told only now.
            drop_repeated_attempts(attempts, problems);
            source = QStringLiteral("Архив %1").arg(parser.value(database));
        } else {
            // With files given, the archive only receives attempts; the report still covers just
            // the files read now.
            int added = 0;
            if (auto error = archive->store(attempts, added)) {
                err() << QStringLiteral("kvizbor-report: %1: опитите не се записаха: %2\n")
                             .arg(parser.value(database), *error);
                return 1;
            }
            out() << QStringLiteral("В архива %1: %2 нови опита.\n")
                         .arg(parser.value(database))
                         .arg(added);
        }
    }

    // Computed once the list of attempts is final, since a later removal would leave the figures
    // out of step with the tables.
    const std::vector<Test_Statistics> tests = statistics_by_test(attempts);
    const Report report{attempts, problems, tests, int(files->size()), source};
    // What could not be read goes to the standard error; an attempt left out as a copy of one
    // read elsewhere is no fault, and is told on the standard output.
    for (const Read_Problem& p : problems) {
        const QString where = p.line > 0 ? QStringLiteral("%1:%2").arg(p.file).arg(p.line) : p.file;
        (p.kind == Read_Problem::Kind::copy ? out() : err())
            << where << QStringLiteral(": ") << p.text << u'\n';
    }
    // The stream is buffered; flushing shows the problems before the report files are written.
    err().flush();
    // The two writers share one signature, so they can be called through a pointer. The first
    // failure ends the run: if the tables cannot be saved, the page is not attempted.
    for (auto* write : {&write_csv_tables, &write_html_page}) {
        if (auto error = write(folder, report)) {
            err() << QStringLiteral("kvizbor-report: %1\n").arg(*error);
            return 1;
        }
    }
    const auto finished = std::count_if(attempts.begin(), attempts.end(),
                                        [](const Read_Attempt& a) { return a.finished; });
    const auto count = [&](Read_Problem::Kind kind) {
        return std::count_if(problems.begin(), problems.end(),
                             [&](const Read_Problem& p) { return p.kind == kind; });
    };
    out() << QStringLiteral("Опити: %1 (завършени %2, незавършени %3) в %4 теста; "
                            "непрочетени редове: %5")
                 .arg(attempts.size())
                 .arg(finished)
                 .arg(qsizetype(attempts.size()) - finished)
                 .arg(tests.size())
                 .arg(unreadable_lines(problems));
    // Unread files and skipped copies are mentioned only when there are some; the full stop
    // follows after both.
    if (const auto files_unread = count(Read_Problem::Kind::file))
        out() << QStringLiteral(", непрочетени файлове: %1").arg(files_unread);
    if (const auto copies = count(Read_Problem::Kind::copy))
        out() << QStringLiteral("; пропуснати копия на опити: %1").arg(copies);
    out() << QStringLiteral(".\nОтчетът: %1\n")
                 .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("report.html"))));
    // Success means that the report was written, even if some files or lines could not be read.
    return 0;
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvizbor-report"));
    // The build has to define KVIZBOR_VERSION as a string literal, since QStringLiteral accepts
    // nothing else.
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIZBOR_VERSION));
    // The arguments come from the application object, which therefore has to be created first.
    return kvizbor::run(QCoreApplication::arguments());
}
