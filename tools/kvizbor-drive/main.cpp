// kvizbor-drive: the real main window on Qt's offscreen platform, driven by a script on standard
// input; events go to standard output, one JSON object a line.

#include "content/bank_pack.h"
#include "content/question_bank.h"
#include "content/shipped_bank.h"
#include "driver.h"
#include "window/main_window.h"
#include "window/real_services.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Options {
    QString bank = kvizbor::compiled_bank_folder;
    std::optional<std::uint32_t> seed;
    QDateTime clock; // a fixed time of day; invalid: the real clock
    int width = 800;
    int height = 600;
};

constexpr char usage_text[] =
    "usage: kvizbor-drive [--bank DIR|PROGRAM] [--seed N] [--clock YYYY-MM-DDTHH:MM:SS]\n"
    "                     [--screen WxH]\n"
    "Runs kvizbor's main window on the offscreen platform from a script read on standard input\n"
    "and writes its events to standard output, one JSON object a line "
    "(tools/kvizbor-drive/README.md).\n"
    "  --bank DIR|PROGRAM\n"
    "                  the question bank folder, or a program packed by kvizbor-bank pack,\n"
    "                  instead of the compiled-in bank\n"
    "  --seed N        the seed of the random order\n"
    "  --clock TIME    a fixed date and time of day instead of the real clock\n"
    "  --screen WxH    the size of the screen in pixels (800x600)\n";

// Asked for: the usage on standard output and success; a wrong command line: on standard error.
[[noreturn]] void usage(bool asked = false)
{
    std::fputs(usage_text, asked ? stdout : stderr);
    std::exit(asked ? 0 : 2);
}

Options parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString flag = QString::fromLocal8Bit(argv[i]);
        if (flag == QStringLiteral("--help") || flag == QStringLiteral("-h"))
            usage(true);
        if (i + 1 >= argc)
            usage();
        const QString value = QString::fromLocal8Bit(argv[++i]);
        bool ok = true;
        if (flag == QStringLiteral("--bank")) {
            options.bank = value;
        } else if (flag == QStringLiteral("--seed")) {
            options.seed = value.toUInt(&ok);
        } else if (flag == QStringLiteral("--clock")) {
            options.clock = QDateTime::fromString(value, Qt::ISODate);
            ok = options.clock.isValid();
        } else if (flag == QStringLiteral("--screen")) {
            const QStringList size = value.split(u'x');
            bool height_ok = false;
            options.width = size.value(0).toInt(&ok);
            options.height = size.value(1).toInt(&height_ok);
            ok = ok && height_ok && size.size() == 2 && options.width > 0 && options.height > 0;
        } else {
            usage();
        }
        if (!ok)
            usage();
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // A write beyond the file-size limit then fails with EFBIG and is reported like a full disk,
    // instead of killing the program halfway through a line of results.
    std::signal(SIGXFSZ, SIG_IGN);
    const Options options = parse_options(argc, argv);

    // The offscreen screen gets the scripted size through the platform's configuration file: a
    // file in memory, so that a driver killed by a test leaves none behind.
    const int screen_config = ::memfd_create("kvizbor-drive-screen", MFD_CLOEXEC);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen_config >= 0) {
        const QByteArray config =
            QStringLiteral(
                R"({"screens":[{"name":"offscreen","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                .arg(options.width)
                .arg(options.height)
                .toUtf8();
        if (::write(screen_config, config.constData(), std::size_t(config.size())) == config.size())
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=/proc/self/fd/") +
                                           QByteArray::number(screen_config));
    }
    QApplication app(argc, argv);
    if (screen_config >= 0)
        ::close(screen_config); // read by the platform as the application was made

    kvizbor_init_shipped_bank();
    kvizbor::Bank_Error error;
    auto bank = kvizbor::load_bank_or_pack(options.bank, &error);
    if (!bank) {
        std::fprintf(stderr, "kvizbor-drive: %s:%d: %s\n", qPrintable(error.file), error.line,
                     qPrintable(error.text));
        return 2;
    }

    kvizbor::drive::Queued_Messages messages;
    kvizbor::drive::Queued_Popups popups;
    kvizbor::drive::Reporting_End end;
    kvizbor::Real_Clock_Service real_clock;
    kvizbor::drive::Fixed_Clock fixed_clock(options.clock);
    kvizbor::Clock_Service& clock =
        options.clock.isValid() ? static_cast<kvizbor::Clock_Service&>(fixed_clock) : real_clock;
    kvizbor::Test_Nach window(std::move(*bank), {messages, popups, end, clock, options.seed},
                              false);
    kvizbor::drive::Driver driver(window, messages, popups);

    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number)
        driver.run(QString::fromStdString(line), number);
    std::fflush(stdout);
    std::_Exit(0); // the end of input leaves the files as a kill leaves them
}
