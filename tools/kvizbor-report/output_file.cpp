// The files of the report reach their place whole or not at all, and never through a link: a
// student who can write the report's folder must not make the report overwrite another file.

#include "report_files.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvizbor {
namespace {

QString errno_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Output_File::Output_File(const QDir& folder, const QString& name)
    : path_(folder.filePath(name)), name_(name), folder_(folder)
{
}

Output_File::~Output_File()
{
    if (file_.isOpen()) {
        file_.close();
        ::unlink(QFile::encodeName(temporary_).constData());
    }
}

Result<> Output_File::open()
{
    struct stat there {};
    if (::lstat(QFile::encodeName(path_).constData(), &there) == 0 && !S_ISREG(there.st_mode)) {
        return Failure{S_ISLNK(there.st_mode)
                           ? QStringLiteral("%1: символна връзка: отчетът не се записва през нея; "
                                            "махнете я")
                                 .arg(path_)
                           : QStringLiteral("%1: не е обикновен файл; отчетът не се записва "
                                            "на мястото му")
                                 .arg(path_)};
    }
    // A new file of a name nobody can have made ready: O_EXCL follows no link.
    for (int tries = 0; tries < 100; ++tries) {
        temporary_ = folder_.filePath(QStringLiteral(".%1.%2").arg(
            name_, QString::number(QRandomGenerator::global()->generate(), 36)));
        const int fd = ::open(QFile::encodeName(temporary_).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return Failure{QStringLiteral("%1: %2").arg(path_, errno_text(errno))};
        if (!file_.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(temporary_).constData());
            return Failure{QStringLiteral("%1: %2").arg(path_, file_.errorString())};
        }
        return {};
    }
    return Failure{QStringLiteral("%1: не се създава временен файл до него").arg(path_)};
}

Result<> Output_File::commit()
{
    const bool written =
        file_.flush() && file_.error() == QFileDevice::NoError && ::fdatasync(file_.handle()) == 0;
    const QString why = written                                 ? QString()
                        : file_.error() != QFileDevice::NoError ? file_.errorString()
                                                                : errno_text(errno);
    file_.close();
    const QByteArray temporary = QFile::encodeName(temporary_);
    // rename replaces the name itself: a link planted there since open() is replaced, not
    // followed.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path_).constData()) != 0) {
        const QString reason = written ? errno_text(errno) : why;
        ::unlink(temporary.constData());
        return Failure{QStringLiteral("%1: %2").arg(path_, reason)};
    }
    return {};
}

} // namespace kvizbor
