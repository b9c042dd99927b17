/*
 * Stores each cursor as a small checksummed file in the state folder's "cursors" subfolder, and
 * reads, replaces and removes these files. cursor_bytes and parse_cursor are two halves of one
 * format and must change together. The file's name is derived from the results file's path, which
 * saving, forgetting and loading all rely on to meet at the same place. The temporary name is
 * fixed too, so a process should hold the state folder's lock before it writes.
 */
#include "collect/cursor.h"

#include "platform/posix_io.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kvizbor {
namespace {

// A change to the stored fields or their order needs a different mark, so that files in the former
// layout are refused instead of misread.
constexpr std::array<char, 8> cursor_magic = {'K', 'V', 'Z', 'C', 'U', 'R', 'S', '1'};
constexpr qsizetype cursor_hash = 32;

QString cursor_folder(const QString& state_folder)
{
    return QDir(state_folder).filePath(QStringLiteral("cursors"));
}

} // namespace

// Hashes the whole shadow anew at each call, so the cost grows with the results file.
QByteArray Cursor::digest() const
{
    return QCryptographicHash::hash(shadow, QCryptographicHash::Sha256);
}

QByteArray cursor_bytes(const Cursor& cursor)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the encoding, so that a later Qt still reads these files; parse_cursor must set the
    // same version.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(cursor_magic.data(), cursor_magic.size());
    out << cursor.file << cursor.identity.device << cursor.identity.inode << cursor.offset()
        << cursor.digest() << cursor.shadow;
    bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    return bytes;
}

std::optional<Cursor> parse_cursor(QByteArrayView bytes)
{
    // The mark and the hash alone take 8 + 32 = 40 bytes; anything shorter could not be cut into
    // the two pieces below.
    if (bytes.size() < qsizetype(cursor_magic.size()) + cursor_hash)
        return std::nullopt;
    const QByteArrayView covered = bytes.first(bytes.size() - cursor_hash);
    // Checked before any field is decoded, so a truncated or altered file never gets its lengths
    // interpreted.
    if (QCryptographicHash::hash(covered, QCryptographicHash::Sha256) != bytes.last(cursor_hash))
        return std::nullopt;
    const QByteArray body = covered.toByteArray();
    QDataStream in(body);
    in.setVersion(QDataStream::Qt_6_0);
    std::array<char, cursor_magic.size()> magic{};
    in.readRawData(magic.data(), magic.size());
    Cursor cursor;
    qint64 offset = 0;
    QByteArray digest;
    in >> cursor.file >> cursor.identity.device >> cursor.identity.inode >> offset >> digest >>
        cursor.shadow;
    // The offset and digest can be computed from the shadow; they are stored so that a
    // disagreement shows here. Bytes left over after the last field also make the cursor invalid.
    if (magic != cursor_magic || in.status() != QDataStream::Ok || !in.atEnd() ||
        offset != cursor.offset() || digest != cursor.digest())
        return std::nullopt;
    return cursor;
}

QString cursor_path(const QString& state_folder, const QString& file)
{
    // Hashing gives a flat name of 32 hex digits however long the path is and whatever slashes it
    // has. Another spelling of the same path gives another cursor.
    const QByteArray name =
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(cursor_folder(state_folder))
        .filePath(QString::fromLatin1(name) + QStringLiteral(".cursor"));
}

Result<> save_cursor(const QString& state_folder, const Cursor& cursor)
{
    const QString folder = cursor_folder(state_folder);
    if (!QDir().mkpath(folder))
        return Failure{QStringLiteral("Папката %1 не може да се създаде.").arg(folder)};
    const QString path = cursor_path(state_folder, cursor.file);
    // In the same folder, so the rename stays within one file system, and with an ending that
    // load_cursors does not pick up if a kill leaves it behind.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".new"));
    const auto failed = [&](int error) -> Result<> {
        ::unlink(temporary.constData());
        return Failure{
            QStringLiteral("Курсорът %1 не може да се запише: %2").arg(path, errno_text(error))};
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(errno);
    // The data must reach the disk before the rename, or a power cut could leave the cursor's name
    // on an incomplete file.
    const bool written = write_all_at(fd, cursor_bytes(cursor), 0) && ::fdatasync(fd) == 0;
    // Kept at once, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!written)
        return failed(error);
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        return failed(errno);
    return sync_folder(folder);
}

Result<> forget_cursor(const QString& state_folder, const QString& file)
{
    const QString path = cursor_path(state_folder, file);
    // A cursor that is already gone counts as forgotten.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return Failure{
            QStringLiteral("Курсорът %1 не може да се изтрие: %2").arg(path, errno_text(errno))};
    return sync_folder(cursor_folder(state_folder));
}

Result<int> hold_state_folder(const QString& state_folder)
{
    if (!QDir().mkpath(state_folder))
        return Failure{QStringLiteral("Папката %1 не може да се създаде.").arg(state_folder)};
    const QString path = QDir(state_folder).filePath(QStringLiteral("collect.lock"));
    // Without O_CLOEXEC a program started from this process would inherit the descriptor and could
    // keep the lock after the service ends. The file is never deleted: the lock, not the file's
    // existence, marks the folder as taken.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(errno))};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Failure{
                QStringLiteral("Друго копие на kvizbor-collect вече работи с папката %1.")
                    .arg(state_folder)};
        return Failure{QStringLiteral("%1: %2").arg(path, errno_text(error))};
    }
    return fd;
}

Stored_Cursors load_cursors(const QString& state_folder)
{
    Stored_Cursors stored;
    const QDir folder(cursor_folder(state_folder));
    const QStringList names =
        folder.entryList({QStringLiteral("*.cursor")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        std::optional<Cursor> cursor;
        if (file.open(QIODevice::ReadOnly))
            cursor = parse_cursor(file.readAll());
        // A valid cursor under a name that does not belong to its results file, such as a copy, is
        // listed as damaged, so no file gets two cursors. A file that cannot be opened ends up
        // there as well.
        if (cursor && cursor_path(state_folder, cursor->file) == file.fileName())
            stored.cursors.push_back(std::move(*cursor));
        else
            stored.damaged.append(file.fileName());
    }
    return stored;
}

} // namespace kvizbor
