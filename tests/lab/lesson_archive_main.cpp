// lab-lesson-archive PATH|URL: fills the archive of the lesson fixture at PATH as things stand
// now, for the real-window test of kvizbor-lab and for looking at the window by hand.

#include "lesson_archive.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: lab-lesson-archive PATH|URL\n");
        return 2;
    }
    const kvizbor::Result<kvizbor::Archive_Address> address =
        kvizbor::parse_archive_address(arguments[1]);
    if (!address) {
        std::fprintf(stderr, "lab-lesson-archive: %s\n", qPrintable(address.reason()));
        return 1;
    }
    const kvizbor::Result<std::unique_ptr<kvizbor::Archive>> archive =
        kvizbor::test::lesson_archive(*address, QDateTime::currentDateTime());
    if (!archive) {
        std::fprintf(stderr, "lab-lesson-archive: %s\n", qPrintable(archive.reason()));
        return 1;
    }
    return 0;
}
