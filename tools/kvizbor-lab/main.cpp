// kvizbor-lab: the teacher's live view of the lesson over the lab's archive.

#include "lab_window.h"

#include "archive/archive.h"
#include "common/command_line.h"
#include "lab/lab_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QTranslator>

#include <variant>

namespace kvizbor {
namespace {

// Given to the parser as the default of --db, so Command_Line::archive is filled even when the
// option is absent. help_text spells the same path out again; change both together.
const QString default_archive = QStringLiteral("/var/lib/kvizbor/archive.sqlite");

// Ends in a newline because help_text appends its own first line straight to it.
const QString usage_lines =
    QStringLiteral("Употреба: kvizbor-lab [--db ФАЙЛ|postgresql://...] [--lesson-start ЧАС]\n");

// Built from usage_lines when the program starts, so it must stay below it: objects at namespace
// scope in one file are initialised in the order of their definitions.
const QString help_text =
    usage_lines +
    QStringLiteral("Изгледът на урока: всяка машина на класната стая с ученика на последния ѝ\n"
                   "опит, кога се е регистрирал, докъде е стигнал (работи, завършил с процент и\n"
                   "оценка, прекъснат) и кога услугата kvizbor-collect на машината е обадила за\n"
                   "последно, и намесите във файловете с резултати. Обновява се сам.\n"
                   "\n"
                   "  --db АРХИВ            архивът: файл SQLite (по подразбиране\n"
                   "                        /var/lib/kvizbor/archive.sqlite) или\n"
                   "                        postgresql://потребител@сървър:порт/база; паролата е\n"
                   "                        в адреса или в ~/.pgpass\n"
                   "  --lesson-start ЧАС    началото на урока, ЧЧ:ММ днес или ГГГГ-ММ-ДД ЧЧ:ММ;\n"
                   "                        по подразбиране началото на днешния ден\n"
                   "  -h, --help            извежда тази помощ\n"
                   "  -v, --version         извежда версията\n"
                   "\n"
                   "Изход: 0 прозорецът е затворен, 2 грешен команден ред или адрес на архива.\n"
                   "Подробности: man kvizbor-lab.\n");

// One stream for all callers, made at the first call. QTextStream buffers, so text written here
// may wait until somebody flushes it.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int wrong_command_line(const QString& problem)
{
    // The qualified name is needed: plain lookup would stop at this one-argument function and
    // never reach the four-argument one of the enclosing namespace.
    return kvizbor::wrong_command_line(err(), QStringLiteral("kvizbor-lab"), usage_lines, problem);
}

// Started from the menu nobody reads the standard error: the reason goes into a box too.
int wrong_address(const QString& reason)
{
    err() << QStringLiteral("kvizbor-lab: ") << reason << u'\n';
    err().flush();
    // The box needs a QApplication, so main may call this only after making one. It also blocks
    // until it is closed, which is why the stream is flushed before it.
    QMessageBox::critical(nullptr, QStringLiteral("Квизбор — изгледът на урока"), reason);
    return Wrong_Command_Line;
}

// What a valid command line gives. The archive is still the text as typed, since main parses the
// address later; the lesson's start is already parsed.
struct Command_Line {
    QString archive;
    QDateTime lesson_start;
};

// The command line, read before the window system is asked for (so that --help and a wrong
// line need no display); nothing when the program ends at once with the exit status.
std::variant<Command_Line, int> read_command_line(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Извежда тази помощ."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Извежда версията."));
    const QCommandLineOption database(QStringLiteral("db"), QStringLiteral("Архивът."),
                                      QStringLiteral("АРХИВ"), default_archive);
    const QCommandLineOption lesson(QStringLiteral("lesson-start"),
                                    QStringLiteral("Началото на урока."), QStringLiteral("ЧАС"));
    const QList<QCommandLineOption> options{help, version, database, lesson};
    parser.addOptions(options);
    // parse() only reports a failure, whereas process() would print Qt's own message and end the
    // program itself.
    if (!parser.parse(arguments))
        return wrong_command_line(parse_problem(parser, arguments, options));
    // Help and version are answered before the stray words and the lesson's start are checked, so
    // "--help extra" still prints the help and ends with 0. An unknown option has already failed
    // above.
    if (parser.isSet(help)) {
        QTextStream(stdout) << help_text;
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout)
            << QStringLiteral("kvizbor-lab %1\n").arg(QStringLiteral(KVIZBOR_VERSION));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return wrong_command_line(
            QStringLiteral("излишни думи: %1").arg(parser.positionalArguments().join(u' ')));
    // The current time goes along because an hour alone, ЧЧ:ММ, means that hour today.
    const Result<QDateTime> lesson_start =
        parse_lesson_start(parser.value(lesson), QDateTime::currentDateTime());
    if (!lesson_start)
        return wrong_command_line(lesson_start.reason());
    return Command_Line{parser.value(database), *lesson_start};
}

// The translator is the caller's because installTranslator does not take ownership: it has to live
// as long as Qt's texts are shown. If the load fails, those texts simply stay untranslated.
void use_bulgarian_and_cyrillic_fonts(QTranslator& qt_bulgarian)
{
    if (qt_bulgarian.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_bulgarian);
    // Left to fontconfig a lean Debian may pick a face without Cyrillic.
    QFont font = QApplication::font();
    // The families are tried in this order; the style hint matters only when neither is installed.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    // Taken from argv by hand, because QCoreApplication::arguments() works only once the
    // application object exists, and that is made further down.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto command_line = kvizbor::read_command_line(arguments);
    if (const int* status = std::get_if<int>(&command_line))
        return *status;
    // These names refer into command_line, which therefore has to outlive them.
    const auto& [archive, lesson_start] = std::get<kvizbor::Command_Line>(command_line);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvizbor-lab"));
    QApplication::setApplicationVersion(QStringLiteral(KVIZBOR_VERSION));
    QTranslator qt_bulgarian;
    kvizbor::use_bulgarian_and_cyrillic_fonts(qt_bulgarian);
    // Parsed only now because wrong_address shows a box, which needs app.
    const kvizbor::Result<kvizbor::Archive_Address> address =
        kvizbor::parse_archive_address(archive);
    if (!address)
        return kvizbor::wrong_address(address.reason());
    // Declared after app and the translator, so it is destroyed before both; a widget must not
    // outlive the QApplication.
    kvizbor::Lab_Window window(*address, lesson_start);
    window.resize(1100, 700);
    window.show();
    return app.exec();
}
