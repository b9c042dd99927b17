// kvizbor-bench-editor-startup: the editor's start-up as tools/kvizbor-editor/main.cpp runs it
// (Qt's translation, the window over a new test, the look for abandoned work), leaving after the
// window's first painted frame. editor_bench.py runs it beside the test window's start-up.

#include "first_frame.h"

#include "editor_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTranslator qt_texts;
    if (qt_texts.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
    const QString work = QApplication::arguments().value(1);
    kvizbor::Dialog_Prompts prompts(nullptr);
    kvizbor::Editor_Window window(prompts, {work + QStringLiteral("/recovery"),
                                            work + QStringLiteral("/cache"),
                                            {},
                                            QByteArray("[Rev_Graf(0)]\n|1\n")});
    First_Frame_Watch watch(window);
    window.show();
    window.offer_recovery();
    return QApplication::exec();
}
