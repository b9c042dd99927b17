// kvizbor-lab: the teacher's live view of the lesson over the lab's archive.

#include "lab_window.h"

#include "archive/archive.h"
#include "lab/lab_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QTranslator>

namespace kvizbor {
namespace {

constexpr int Wrong_Command_Line = 2;
const QString default_archive = QStringLiteral("/var/lib/kvizbor/archive.sqlite");

const QString usage_lines =
    QStringLiteral("Употреба: kvizbor-lab [--db ФАЙЛ|postgresql://...] [--lesson-start ЧАС]\n");

const QString help_text =
    usage_lines +
    QStringLiteral(
        "Изгледът на урока: всяка машина на класната стая с ученика на последния ѝ\n"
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
        "Изход: 0 прозорецът е затворен, 1 архивът не се отваря, 2 грешен команден ред.\n"
        "Подробности: man kvizbor-lab.\n");

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int wrong_command_line(const QString& problem)
{
    err() << QStringLiteral("kvizbor-lab: ") << problem << u'\n' << usage_lines
          << QStringLiteral("Помощ: kvizbor-lab --help\n");
    return Wrong_Command_Line;
}

// Started from the menu nobody reads the standard error: the reason goes into a box too.
int cannot_open(const QString& reason)
{
    err() << QStringLiteral("kvizbor-lab: ") << reason << u'\n';
    err().flush();
    QMessageBox::critical(nullptr, QStringLiteral("Квизбор — изгледът на урока"), reason);
    return 1;
}

int run(QApplication& app)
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
    parser.addOptions({help, version, database, lesson});
    if (!parser.parse(QApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        return wrong_command_line(
            unknown.isEmpty() ? QStringLiteral("неразбран команден ред: %1").arg(parser.errorText())
                              : QStringLiteral("непозната настройка: %1")
                                    .arg(unknown.join(QStringLiteral(", "))));
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << help_text;
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QStringLiteral("kvizbor-lab %1\n").arg(app.applicationVersion());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return wrong_command_line(
            QStringLiteral("излишни думи: %1").arg(parser.positionalArguments().join(u' ')));
    const Result<QDateTime> lesson_start =
        parse_lesson_start(parser.value(lesson), QDateTime::currentDateTime());
    if (!lesson_start)
        return wrong_command_line(lesson_start.reason());

    const Result<Archive_Address> address = parse_archive_address(parser.value(database));
    if (!address)
        return wrong_command_line(address.reason());
    Result<std::unique_ptr<Archive>> archive = Archive::open(*address, Archive::Mode::read_only);
    if (!archive)
        return cannot_open(archive.reason());

    Lab_Window window(std::move(archive).value(), *lesson_start);
    window.resize(1100, 700);
    window.show();
    return app.exec();
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvizbor-lab"));
    QApplication::setApplicationVersion(QStringLiteral(KVIZBOR_VERSION));
    QTranslator qt_bulgarian;
    if (qt_bulgarian.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_bulgarian);
    // Left to fontconfig a lean Debian may pick a face without Cyrillic.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    return kvizbor::run(app);
}
