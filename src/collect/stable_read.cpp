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

#include "platform/posix_io.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kvizbor {
namespace {

Failure read_failure(const QString& path)
{
    return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
}

bool same_instant(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

File_Identity identity_of(const struct stat& status)
{
    return {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

struct Open_File {
    Descriptor file;
    struct stat status {};
};

// The results file open for reading, with its status; nothing when there is no file of that
// name. A name that is no regular file is refused, never followed or waited on.
Result<std::optional<Open_File>> open_results(const QString& path)
{
    Descriptor file(::open(QFile::encodeName(path).constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::optional<Open_File>();
        return read_failure(path);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return read_failure(path);
    if (!S_ISREG(status.st_mode))
        return Failure{QStringLiteral("%1: не е обикновен файл и не се чете.").arg(path)};
    return std::optional<Open_File>(Open_File{std::move(file), status});
}

} // namespace

Result<Stable_Read> read_stable(const QString& path, qint64 limit)
{
    Result<std::optional<Open_File>> opened = open_results(path);
    if (!opened)
        return Failure{opened.reason()};
    if (!*opened)
        return Stable_Read{};
    const Open_File& open = **opened;
    const struct stat& before = open.status;
    if (before.st_size > limit)
        return Failure{
            QStringLiteral("%1: по-голям е от %2 MiB и не се чете.").arg(path).arg(limit >> 20)};

    struct stat journal {};
    if (::lstat(QFile::encodeName(path + QStringLiteral(".JNL")).constData(), &journal) == 0)
        return Stable_Read{true, true, {}};
    if (errno != ENOENT)
        return Failure{QStringLiteral("%1.JNL: %2").arg(path, errno_text(errno))};

    const std::optional<QByteArray> bytes = read_at(open.file.get(), 0, before.st_size);
    if (!bytes)
        return read_failure(path);
    if (bytes->size() < before.st_size)
        return Stable_Read{true, true, {}}; // cut short meanwhile

    struct stat after {};
    struct stat named {};
    if (::fstat(open.file.get(), &after) != 0 ||
        ::lstat(QFile::encodeName(path).constData(), &named) != 0 || !same_instant(before, after) ||
        named.st_ino != before.st_ino || named.st_dev != before.st_dev)
        return Stable_Read{true, true, {}};
    return Stable_Read{true, false, {identity_of(before), *bytes}};
}

Result<std::optional<Snapshot>> read_prefix(const QString& path, qint64 length)
{
    Result<std::optional<Open_File>> opened = open_results(path);
    if (!opened)
        return Failure{opened.reason()};
    if (!*opened)
        return std::optional<Snapshot>();
    const Open_File& open = **opened;
    const std::optional<QByteArray> bytes = read_at(open.file.get(), 0, length);
    if (!bytes)
        return read_failure(path);
    return std::optional(Snapshot{identity_of(open.status), *bytes});
}

} // namespace kvizbor
