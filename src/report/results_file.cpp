/*
 * Opens a path without following a final link or blocking, then checks the type on the descriptor
 * itself, so the file checked is the file read. Refusals come back as text, and the descriptor is
 * closed on each failure after the open.
 */
#include "report/results_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvizbor {
namespace {

QString kind_of(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("символна връзка: не се следва");
    if (S_ISDIR(mode))
        return QStringLiteral("папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("FIFO, не обикновен файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("гнездо (socket), не обикновен файл");
    // Character and block devices end up here, as callers have ruled out regular files.
    return QStringLiteral("устройство, не обикновен файл");
}

QString errno_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result<> open_results_file(QFile& file, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO never waits for a writer, nor a device for its medium.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because lstat may overwrite errno.
        const int error = errno;
        struct stat named {};
        // O_NOFOLLOW gives ELOOP for a link as the last part of the path; lstat then looks at the
        // link itself.
        if (error == ELOOP && ::lstat(name.constData(), &named) == 0)
            return Failure{kind_of(named.st_mode)};
        return Failure{errno_text(error)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure{errno_text(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Failure{kind_of(status.st_mode)};
    }
    // O_NONBLOCK does nothing to the reads of a regular file.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile takes over the descriptor only when open succeeds, so until then it is closed
        // here.
        const QString why = file.errorString();
        ::close(fd);
        return Failure{why};
    }
    return {};
}

} // namespace kvizbor
