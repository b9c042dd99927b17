// kvizbor-bench-startup: the program's own start-up, as src/main.cpp runs it (translation, the
// compiled-in bank, the real services, the load step, the window shown maximised), leaving after
// the window's first painted frame. It runs in a TEST folder that bench.py prepares.

#include "first_frame.h"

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
        std::fprintf(stderr, "kvizbor-bench-startup: %s\n", qPrintable(kvizbor::error_text(error)));
        return 70;
    }

    kvizbor::Real_Message_Service messages;
    kvizbor::Real_Popup_Service popups;
    kvizbor::Real_End_Service end;
    kvizbor::Real_Clock_Service clock;
    kvizbor::Test_Nach window(std::move(*bank), {messages, popups, end, clock, std::nullopt}, true);
    First_Frame_Watch watch(window);
    window.Form_Load();
    window.show_maximised();
    return QApplication::exec();
}
