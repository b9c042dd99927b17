// kvizbor: one classroom test carried by one program. Runs the test compiled into it from the
// folder \TEST\ of the current drive; the test takes nothing from the command line, which
// only asks for the help or the version.

#include "window/program.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// Answered before any window exists, so that they work without a display too.
bool answer_help_or_version(int argc, char** argv)
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs("Употреба: kvizbor [--help | --version]\n"
                   "Провежда вградения тест от най-близката папка TEST (конфигурацията е\n"
                   "TEST/<код>.CFG); как протича тестът, решава само конфигурационният файл.\n"
                   "  --help     показва този текст\n"
                   "  --version  показва версията\n"
                   "Повече: man kvizbor\n",
                   stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("kvizbor " KVIZBOR_VERSION "\n", stdout);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answer_help_or_version(argc, argv))
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    QApplication app(argc, argv);
    kvizbor::Program program;
    if (!program.load_bank("kvizbor"))
        return kvizbor::Bank_Failure_Status;
    kvizbor::Test_Nach& window = program.build_window();
    window.Form_Load();
    window.show_maximised();
    return QApplication::exec();
}
