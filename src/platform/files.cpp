#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvizbor {
namespace {

QString errno_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> sync_folder_of(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno_text(errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced)
        return errno_text(error);
    return std::nullopt;
}

// One write call; a short write is continued so that no half line stays behind.
bool write_all(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

QString file_in_folder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    }
    return dir.absoluteFilePath(name.toUpper());
}

std::optional<QString> append_synced(const QString& path, QByteArrayView bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const bool existed = QFileInfo::exists(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno_text(errno);
    struct stat before {};
    const bool size_known = ::fstat(fd, &before) == 0;
    std::optional<QString> failure;
    if (!write_all(fd, bytes) || ::fdatasync(fd) != 0) {
        failure = errno_text(errno);
        // What a failed append left is cut off again: the file keeps whole batches only.
        if (size_known && ::ftruncate(fd, before.st_size) == 0)
            ::fdatasync(fd);
    }
    if (::close(fd) != 0 && !failure)
        failure = errno_text(errno);
    if (!existed && !failure)
        sync_folder_of(path);
    return failure;
}

std::optional<QString> remove_synced(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return errno_text(errno);
    sync_folder_of(path);
    return std::nullopt;
}

Lock_File::~Lock_File()
{
    close_file();
}

std::optional<QString> Lock_File::create(const QString& path)
{
    constexpr int attempts = 5;
    QString reason;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        close_file();  // a file still open from an earlier attempt is closed first
        const QByteArray name = QFile::encodeName(path);
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            path_ = path;
            folder_synced_ = false;
            return std::nullopt;
        }
        reason = errno_text(errno);
        close_file();
        QThread::msleep(100);
    }
    return reason;
}

std::optional<QString> Lock_File::sync_folder()
{
    if (fd_ < 0 || folder_synced_)
        return std::nullopt;
    const auto failure = sync_folder_of(path_);
    folder_synced_ = !failure;
    return failure;
}

void Lock_File::finish()
{
    if (fd_ < 0)
        return;
    sync_folder();
    write_all(fd_, " \r\n");
    ::fdatasync(fd_);
    close_file();
}

void Lock_File::remove()
{
    if (fd_ < 0)
        return;
    close_file();
    remove_synced(path_);
}

void Lock_File::close_file()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace kvizbor
