/*
 * Loops over positioned reads and writes until the count is met, and syncs folders through a
 * self-closing descriptor. The loops leave errno for the caller; the folder sync turns it into
 * text at once.
 */
#include "platform/posix_io.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kvizbor {

QString errno_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool write_all_at(int fd, QByteArrayView bytes, qint64 offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short count moves pointer and offset together: 4 of 10 bytes written at 100 leave 6
        // for 104.
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                     static_cast<off_t>(offset + done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

std::optional<QByteArray> read_at(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    // Asking at 0 for 100 bytes of a 60-byte file gets 60, then 0; the 40 uninitialized bytes are
    // cut off.
    bytes.truncate(done);
    return bytes;
}

Result<> sync_folder(const QString& folder)
{
    const Descriptor opened(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failed open skips fsync. The text is built before opened closes, so errno is still the
    // failing call's.
    if (opened.get() < 0 || ::fsync(opened.get()) != 0)
        return Failure{errno_text(errno)};
    return {};
}

} // namespace kvizbor
