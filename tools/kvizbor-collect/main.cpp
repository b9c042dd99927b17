// kvizbor-collect: the lab's collector service. On every student machine it copies each whole
// batch the test program appends to a results file into the archive (SQLite or PostgreSQL), as
// its own system user, so that no student can change what was written. See collector.h and
// src/collect/.

#include "collector.h"

#include "collect/collect_config.h"
#include "collect/cursor.h"
#include "common/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

namespace kvizbor {
namespace {

// The stream is made on the first call and lives until the program exits. Nothing here flushes it,
// so its text is sure to be out only when main returns and the static is destroyed.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Exit status for bad settings, an unusable archive or state folder, and a refused --check; a
// wrong command line ends with a different status, 2 in the help text.
constexpr int Not_Working = 1;

// Everything the service needs, complete and parsed: read_setup returns either all three members
// or a reason, so neither check nor the Collector meets a half-filled one.
struct Setup {
    Collect_Config config;
    QString machine;
    Archive_Address address;
};

// Stops at the first problem and returns its reason, which main prints as it is. The machine name
// and the archive address are both derived from the parsed settings, so those come first.
Result<Setup> read_setup(const QString& config_path)
{
    QFile file(config_path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Настройките %1 не могат да се прочетат: %2")
                           .arg(config_path, file.errorString())};
    Result<Collect_Config> config = parse_collect_config(file.readAll());
    if (!config)
        return Failure{QStringLiteral("%1: %2").arg(config_path, config.reason())};
    Result<QString> machine = machine_name(*config, QString::fromLatin1(machine_id_file));
    if (!machine)
        return Failure{machine.reason()};
    Result<Archive_Address> address = parse_archive_address(config->archive, config->password_file);
    if (!address)
        return Failure{QStringLiteral("%1: ключ archive: %2").arg(config_path, address.reason())};
    // The moves wait until here because both steps above still read config.
    return Setup{std::move(config).value(), std::move(machine).value(), std::move(address).value()};
}

// Whether the service could do its work now: the archive opened and written (a status report is
// a real insert with the service's own rights), the state folder writable, the TEST folders
// readable.
int check(const Setup& setup)
{
    // Cleared by a failed archive or state folder without returning early, so one run shows every
    // problem.
    bool working = true;
    Result<std::unique_ptr<Archive>> archive =
        Archive::open(setup.address, Archive::Mode::read_write);
    // A failed open is turned into a failed write, so the single branch below reports either
    // reason. The report carries an empty file list, as no results file is looked at here.
    Result<> written =
        archive
            ? archive.value()->report_status({setup.machine, QDateTime::currentDateTimeUtc(), {}})
            : Result<>(Failure{archive.reason()});
    if (written) {
        out() << QStringLiteral("Архивът %1 е достъпен и машината „%2“ може да пише в него.\n")
                     .arg(setup.address.shown(), setup.machine);
    } else {
        out() << QStringLiteral("Архивът %1 не е достъпен за запис: %2\n")
                     .arg(setup.address.shown(), written.reason());
        working = false;
    }
    const QFileInfo state(setup.config.state);
    if (!state.isDir() || !state.isWritable()) {
        out() << QStringLiteral("Папката за курсорите %1 липсва или не може да се пише.\n")
                     .arg(setup.config.state);
        working = false;
    }
    // A missing folder only warns and leaves the exit status alone: the collector puts each
    // configured folder back on its list every 2 s and watches it once it exists. For a folder,
    // the executable bit is the right to reach the files inside; with the read bit alone their
    // names could be listed but not their contents opened.
    for (const QString& folder : setup.config.folders) {
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isReadable() || !info.isExecutable())
            out() << QStringLiteral("Внимание: папката %1 липсва или не може да се чете; "
                                    "файловете с резултати в нея ще се вземат, щом стане "
                                    "достъпна.\n")
                         .arg(folder);
    }
    return working ? 0 : Not_Working;
}

} // namespace
} // namespace kvizbor

int main(int argc, char* argv[])
{
    using namespace kvizbor;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvizbor-collect"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIZBOR_VERSION));

    const QString usage = QStringLiteral("Употреба: kvizbor-collect [--config ФАЙЛ] [--check]\n");
    const QString help =
        usage +
        QStringLiteral("Услугата, която копира резултатите от тестовете на kvizbor в архива\n"
                       "(SQLite или PostgreSQL). Обикновено работи като systemd услуга\n"
                       "kvizbor-collect.service.\n"
                       "\n"
                       "  --config ФАЙЛ  настройките (по подразбиране %1); услугата\n"
                       "                 работи на преден план\n"
                       "  --check        само проверява дали архивът е достъпен за запис\n"
                       "  -h, --help     извежда тази помощ\n"
                       "  -v, --version  извежда версията\n"
                       "\n"
                       "Изход: 0 (при --check: архивът може да се пише), 1 грешка в\n"
                       "настройките или недостъпен архив, 2 грешен команден ред.\n"
                       "Подробности: man kvizbor-collect.\n")
            .arg(QString::fromLatin1(default_config_path));
    QCommandLineParser parser;
    // The default value makes parser.value() give the standard path when --config is absent.
    const QCommandLineOption config_option(QStringLiteral("config"), {}, QStringLiteral("ФАЙЛ"),
                                           QString::fromLatin1(default_config_path));
    const QCommandLineOption check_option(QStringLiteral("check"), {});
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version_option({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QList<QCommandLineOption> options{config_option, check_option, help_option,
                                            version_option};
    parser.addOptions(options);
    const QString tool = QStringLiteral("kvizbor-collect");
    // parse() only reports a problem, whereas process() would print its own message and exit with
    // status 1 in place of the usage text and status 2.
    if (!parser.parse(app.arguments()))
        return wrong_command_line(err(), tool, usage,
                                  parse_problem(parser, app.arguments(), options));
    if (!parser.positionalArguments().isEmpty())
        return wrong_command_line(err(), tool, usage,
                                  QStringLiteral("излишни аргументи: %1")
                                      .arg(parser.positionalArguments().join(QLatin1Char(' '))));
    // Help and version are answered before the settings are read, so they work on a machine
    // without a settings file.
    if (parser.isSet(help_option)) {
        out() << help;
        return 0;
    }
    if (parser.isSet(version_option)) {
        out() << QStringLiteral("kvizbor-collect %1\n").arg(QCoreApplication::applicationVersion());
        return 0;
    }

    const Result<Setup> setup = read_setup(parser.value(config_option));
    if (!setup) {
        err() << setup.reason() << '\n';
        return Not_Working;
    }
    if (parser.isSet(check_option)) {
        // Root could read what the service cannot, and would make a new SQLite archive its own.
        if (::geteuid() == 0) {
            err() << QStringLiteral("Проверката се пуска с правата на услугата, не като root:\n"
                                    "  sudo -u kvizbor kvizbor-collect --check\n");
            return Not_Working;
        }
        return check(*setup);
    }

    // This comes before the collector exists, because start() loads the cursors from this folder
    // and later passes write them there. A --check has already returned and never asks for the
    // hold.
    if (const Result<int> held = hold_state_folder(setup->config.state); !held) {
        err() << held.reason() << '\n';
        return Not_Working;
    }
    // An archive that is away at the start does not end the service: start() arms the retry timer,
    // with waits of 250, 500, 1000, 2000, 4000 and then 5000 ms. The timers and folder events fire
    // only once exec() runs.
    Collector collector(setup->config, setup->machine, setup->address);
    collector.start();
    return QCoreApplication::exec();
}
