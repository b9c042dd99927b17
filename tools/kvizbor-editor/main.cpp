// kvizbor-editor: a window in which a teacher writes a test, saves it as a bank folder and
// makes the program that carries it. An argument opens that bank folder.

#include "content/program_file.h"
#include "editor_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

using namespace kvizbor;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvizbor-editor"));
    QTranslator qt_texts;
    if (qt_texts.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);

    QFile effects(QStringLiteral(":/kvizbor-editor/effects.txt"));
    effects.open(QIODevice::ReadOnly);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    Editor_Places places{QDir(data).filePath(QStringLiteral("recovery")),
                         QDir(cache).filePath(QStringLiteral("preview")), program_beside_this_one(),
                         effects.readAll()};
    QWidget* no_parent = nullptr;
    Dialog_Prompts prompts(no_parent);
    Editor_Window window(prompts, places);
    window.show();
    window.offer_recovery();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        window.open_folder(arguments.at(1));
    return QApplication::exec();
}
