// kvizbor: one classroom test carried by one program. Runs the test compiled into it from the
// folder \TEST\ of the current drive; there is no command line.

#include "content/question_bank.h"
#include "content/shipped_bank.h"
#include "platform/real_services.h"
#include "ui/test_nach.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // A write beyond the file-size limit then fails with EFBIG and is reported like a full disk,
    // instead of killing the program halfway through a line of results.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QTranslator qt_bulgarian;
    if (qt_bulgarian.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_bulgarian);

    kvizbor_init_shipped_bank();
    kvizbor::Bank_Error error;
    auto bank = kvizbor::load_bank(kvizbor::compiled_bank_folder, &error);
    if (!bank) {
        std::fprintf(stderr, "kvizbor: %s:%d: %s\n", qPrintable(error.file), error.line, qPrintable(error.text));
        return 70;
    }

    kvizbor::Real_Message_Service messages;
    kvizbor::Real_Popup_Service popups;
    kvizbor::Real_End_Service end;
    kvizbor::Real_Clock_Service clock;
    kvizbor::Test_Nach window(std::move(*bank), {messages, popups, end, clock, std::nullopt}, true);
    window.Form_Load();
    window.show_maximised();
    return QApplication::exec();
}
