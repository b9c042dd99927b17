#include "window/program.h"

#include "common/catalogue.h"
#include "content/bank_pack.h"
#include "content/shipped_bank.h"
#include "window/program_fonts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>

#include <csignal>
#include <cstdio>

namespace kvizbor {

Program::Program()
{
    // A write beyond the file-size limit then fails with EFBIG and is reported like a full disk,
    // instead of killing the program halfway through a line of results.
    std::signal(SIGXFSZ, SIG_IGN);
    if (qt_bulgarian_.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_bulgarian_);
    load_font_configuration();
    // Message boxes and menus take the application font. Left to fontconfig, a lean Debian
    // with only the Liberation fonts gets Liberation Mono; these sans faces hold Cyrillic.
    QFont interface_font = first_installed(
        QApplication::font(), {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    interface_font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(interface_font);
    alias_missing_face(Design_Font);
}

bool Program::load_bank(const char* program_name)
{
    kvizbor_init_shipped_bank();
    Bank_Error error;
    bank_ = load_program_bank(&error);
    if (!bank_) {
        // Started from a file manager or the kiosk session, nobody reads stderr: the same text
        // goes into a box too.
        const QString text = error_text(error);
        std::fprintf(stderr, "%s: %s\n", program_name, qPrintable(text));
        messages_.show(Box_Request{std::nullopt, Catalogue_Title, text, Box_Style::Stop});
    }
    return bank_.has_value();
}

Test_Nach& Program::build_window()
{
    window_ = std::make_unique<Test_Nach>(
        std::move(*bank_), Services{messages_, popups_, end_, clock_, std::nullopt}, true);
    return *window_;
}

} // namespace kvizbor
