// Why the order below never takes a half-written batch.
//
// The program appends a batch like this: it writes the journal (<results>.JNL) and syncs it,
// then writes the batch into the results file and syncs it, and only then deletes the journal.
// So while any byte of a batch is missing from the file, the journal exists. Here:
//
//   1. stat the open file: size S, change time C;
//   2. look for the journal: if it exists, an append is in progress (or was broken off and
//      awaits its repair): busy;
//   3. read [0, S);
//   4. stat again: if the size or the change time moved, an append wrote meanwhile: busy.
//
// Could [0, S) hold part of a batch? That batch's write began before step 1 (its bytes are
// below S). If it had not ended by step 2, its journal was there: step 2 says busy. If it ended
// between steps 1 and 2, it grew the file or changed C after step 1: step 4 says busy. So S
// marks the end of whole appends only. An append that begins after step 2 writes at S or
// beyond, which step 3 does not read, and step 4 turns it away too. A repair that rewrites a
// batch below S happens only while the journal exists, so it is seen by step 2 or step 4.

#include "collect/stable_read.h"

#include <QFile>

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

// Up to length bytes from the start; fewer when the file ends first. False when reading fails.
bool read_start(int fd, qint64 length, QByteArray& bytes)
{
    bytes.resize(static_cast<qsizetype>(length));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return true;
}

bool same_instant(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

class Closing {
public:
    explicit Closing(int fd) : fd_(fd) {}
    Closing(const Closing&) = delete;
    Closing& operator=(const Closing&) = delete;
    ~Closing() { ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

Result<Stable_Read> read_stable(const QString& path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Stable_Read{};
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    }
    const Closing file(fd);
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    if (!S_ISREG(before.st_mode))
        return Failure{QStringLiteral("%1: не е обикновен файл и не се чете.").arg(path)};
    if (before.st_size > limit)
        return Failure{
            QStringLiteral("%1: по-голям е от %2 MiB и не се чете.").arg(path).arg(limit >> 20)};

    struct stat journal {};
    if (::lstat(QFile::encodeName(path + QStringLiteral(".JNL")).constData(), &journal) == 0)
        return Stable_Read{true, true, {}};
    if (errno != ENOENT)
        return Failure{QStringLiteral("%1.JNL: %2").arg(path, errno_text(errno))};

    QByteArray bytes(static_cast<qsizetype>(before.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
        if (got == 0)
            return Stable_Read{true, true, {}}; // cut short meanwhile
        done += got;
    }

    struct stat after {};
    struct stat named {};
    if (::fstat(fd, &after) != 0 || ::lstat(name.constData(), &named) != 0 ||
        !same_instant(before, after) || named.st_ino != before.st_ino ||
        named.st_dev != before.st_dev)
        return Stable_Read{true, true, {}};
    return Stable_Read{
        true,
        false,
        {{static_cast<quint64>(before.st_dev), static_cast<quint64>(before.st_ino)}, bytes}};
}

Result<std::optional<Snapshot>> read_prefix(const QString& path, qint64 length)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<Snapshot>();
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    }
    const Closing file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    if (!S_ISREG(status.st_mode))
        return Failure{QStringLiteral("%1: не е обикновен файл и не се чете.").arg(path)};
    Snapshot prefix{{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)}, {}};
    if (!read_start(fd, length, prefix.bytes))
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    return std::optional(std::move(prefix));
}

} // namespace kvizbor
