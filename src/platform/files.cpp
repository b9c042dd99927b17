// How a batch reaches the results file whole.
//
// One write is not atomic against a kill or a power cut: the kernel stops a write between two
// pages of the file when a fatal signal is pending, and a power cut keeps any part of what was
// not synced. So every batch goes through a redo journal beside the results file:
//
//   1. Under an exclusive flock on the results file, a journal left by an earlier append is
//      applied first (below).
//   2. The journal is written: the results file's device and inode, its length before the
//      append, the batch itself and a SHA-256 over all of it. It is synced, and so is the folder
//      (which also makes a new results file's name durable). From here on the batch is
//      committed.
//   3. The batch is written at the recorded length with pwrite and the results file is synced.
//   4. The journal is deleted. Its removal is left for the folder's next sync: a journal that
//      a power cut brings back names a batch that the file holds whole, and is only deleted.
//
// Applying a journal: an incomplete one (length or checksum wrong) was never committed, so the
// results file was not touched for it and the journal is only deleted. A whole one has the
// part of its batch that the file lacks written at the recorded length, the file keeping the
// time of its last write and synced, then the journal deleted and the folder synced; a file
// that holds the batch whole is not written at all. Every step of that can be repeated, so a
// repair that is itself killed is finished by the next one.
//
// A whole journal is applied only to the file it names, and only where the file holds, from the
// recorded length on, a start of the batch or a power cut's zeros. Anything else (a journal
// copied from another file or made by hand, a file that someone else changed since, a journal
// larger than any batch) is kept aside under another name and the file left as it is: nothing
// is lost, and the caller tells of it.
//
// So whatever the instant of a kill or power cut, once the journal has been applied the file
// holds what it held before, plus the batch whole or nothing of it. The next start applies the
// journal, and so does every append before it writes. The flock keeps a copy that starts while
// another one writes from repairing under its feet.
//
// A retry after a failed append first looks whether the batch is already in the file (the
// failure may have come after the bytes were written), so a batch is never written twice.

#include "platform/files.h"

#include "common/test_limits.h"
#include "platform/posix_io.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kvizbor {
namespace {

// What stands in the folder under the name of a file that must be a regular one.
QString not_regular_text(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("Това е символна връзка, а не обикновен файл.");
    if (S_ISDIR(mode))
        return QStringLiteral("Това е папка, а не обикновен файл.");
    if (S_ISFIFO(mode))
        return QStringLiteral("Това е FIFO, а не обикновен файл.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Това е устройство, а не обикновен файл.");
    return QStringLiteral("Това не е обикновен файл.");
}

QString busy_text()
{
    return QStringLiteral("Файлът е зает от друго копие на програмата.");
}

struct Opened {
    int fd = -1;
    int error = 0; // errno of a failed open
    QString reason;
    bool not_regular = false;
};

// Opens a regular file of the folder and nothing else: a symbolic link is not followed, and a
// FIFO or device neither blocks the open nor is kept.
Opened open_regular(const QByteArray& name, int flags)
{
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat named {};
        const bool special = (error == ELOOP || error == EISDIR || error == ENXIO) &&
                             ::lstat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode);
        return {-1, error, special ? not_regular_text(named.st_mode) : errno_text(error), special};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error, errno_text(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {-1, EINVAL, not_regular_text(status.st_mode), true};
    }
    return {fd, 0, {}};
}

// The reason of the last failed call.
Failure failed()
{
    return Failure{errno_text(errno)};
}

Result<> sync_folder_of(const QString& path)
{
    return sync_folder(QFileInfo(path).absolutePath());
}

std::optional<qint64> file_size(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return status.st_size;
}

// A lock that another copy holds only while it looks at or repairs a file.
constexpr std::chrono::milliseconds copy_patience{2000};

// ---- The journal ------------------------------------------------------------------------------

// A journal names the results file it belongs to: its device and inode, and its length when
// the journal was written (where the batch begins). The earlier format had the length only.
constexpr std::array<char, 8> journal_magic = {'K', 'V', 'Z', 'J', 'R', 'N', 'L', '2'};
constexpr std::array<char, 8> unbound_journal_magic = {'K', 'V', 'Z', 'J', 'R', 'N', 'L', '1'};
constexpr qsizetype journal_head = 8 + 8 + 8 + 8 + 8; // magic, device, inode, start, length
constexpr qsizetype unbound_journal_head = 8 + 8 + 8; // magic, start, length
constexpr qsizetype journal_hash = 32;                // SHA-256
// No batch of the program comes near this (see Most_Batch_Bytes): a larger journal is no
// journal of ours, and is not read into memory.
constexpr qint64 journal_limit = journal_head + Most_Batch_Bytes + journal_hash;

struct Journal_Entry {
    std::optional<Journal_Target> bound_to; // none in a journal of the earlier format
    qint64 start = 0;
    QByteArray batch;
};

// Nothing when the journal is incomplete or damaged: it was never committed.
std::optional<Journal_Entry> parse_journal(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    std::array<char, journal_magic.size()> magic{};
    in.readRawData(magic.data(), magic.size());
    const bool bound = magic == journal_magic;
    if (!bound && magic != unbound_journal_magic)
        return std::nullopt;
    const qsizetype head = bound ? journal_head : unbound_journal_head;
    if (bytes.size() < head + journal_hash)
        return std::nullopt;
    Journal_Entry entry;
    if (bound) {
        Journal_Target target;
        in >> target.device >> target.inode;
        entry.bound_to = target;
    }
    qint64 length = 0;
    in >> entry.start >> length;
    if (entry.start < 0 || length != bytes.size() - head - journal_hash)
        return std::nullopt;
    const QByteArrayView covered = QByteArrayView(bytes).first(bytes.size() - journal_hash);
    if (QCryptographicHash::hash(covered, QCryptographicHash::Sha256) != bytes.right(journal_hash))
        return std::nullopt;
    if (entry.bound_to)
        entry.bound_to->start = entry.start;
    entry.batch = bytes.mid(head, static_cast<qsizetype>(length));
    return entry;
}

// A fault of the journal, not of the results file it guards, names the journal: the caller
// reports it under the results file.
Failure journal_failure(const QString& results_path, const QString& reason)
{
    return Failure{QStringLiteral("Дневникът на записа %1: %2")
                       .arg(QDir::toNativeSeparators(journal_path(results_path)), reason)};
}

// What the file holds from the journal's start on is what an append of its batch leaves: a
// start of the batch, or the zeros that a power cut may leave in blocks the file had been
// given. Anything else was never written by this journal's append. A journal of the earlier
// format names no file: only bytes of its batch already in the file show that it is this
// file's, the trace of an append that really broke off.
bool holds_start_of(QByteArrayView tail, const Journal_Entry& entry)
{
    if (!entry.bound_to)
        return !tail.isEmpty() && entry.batch.startsWith(tail);
    return entry.batch.startsWith(tail) ||
           std::all_of(tail.begin(), tail.end(), [](char byte) { return byte == 0; });
}

// Whether the journal names the results file open as fd.
std::optional<bool> bound_here(int fd, const Journal_Entry& entry)
{
    if (!entry.bound_to)
        return true;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return entry.bound_to->device == quint64(status.st_dev) &&
           entry.bound_to->inode == quint64(status.st_ino);
}

// Keeps a journal that is not this file's aside, under a name that no repair ever reads, so
// that nothing is lost and the teacher can look at it.
Result<QString> set_journal_aside(const QString& results_path)
{
    const QByteArray name = QFile::encodeName(journal_path(results_path));
    for (int n = 1;; ++n) {
        const QString aside = journal_path(results_path) + QStringLiteral(".%1").arg(n);
        if (::link(name.constData(), QFile::encodeName(aside).constData()) == 0) {
            if (::unlink(name.constData()) != 0)
                return journal_failure(results_path, errno_text(errno));
            if (const Result<> synced = sync_folder_of(results_path); !synced)
                return Failure{synced.reason()};
            return aside;
        }
        if (errno != EEXIST)
            return journal_failure(results_path, errno_text(errno));
    }
}

// The batch's bytes that the file lacks are written, the file keeping the time of its last
// write by a run: the interval between two attempts counts from the last whole batch, and a
// repair at the next start must not make the file look as if an attempt had just ended.
Result<> complete_batch(int fd, const Journal_Entry& entry)
{
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return failed();
    const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, before.st_mtim};
    if (!write_all_at(fd, entry.batch, entry.start) || ::futimens(fd, times.data()) != 0 ||
        ::fsync(fd) != 0)
        return failed();
    return {};
}

// Applies the journal of the results file open as fd, whose flock the caller holds. A journal
// whose batch does not fit what the file holds is kept aside: its name when so.
Result<QString> apply_journal(int fd, const QString& results_path)
{
    const QByteArray name = QFile::encodeName(journal_path(results_path));
    const Opened opened = open_regular(name, O_RDONLY);
    if (opened.fd < 0) {
        if (opened.error == ENOENT)
            return QString();
        return journal_failure(results_path, opened.reason);
    }
    Descriptor journal(opened.fd);
    const auto length = file_size(journal.get());
    if (!length)
        return journal_failure(results_path, errno_text(errno));
    if (*length > journal_limit)
        return set_journal_aside(results_path);
    const auto bytes = read_at(journal.get(), 0, *length);
    if (!bytes)
        return journal_failure(results_path, errno_text(errno));

    if (const auto entry = parse_journal(*bytes)) {
        const std::optional<bool> here = bound_here(fd, *entry);
        if (!here)
            return failed();
        if (!*here) // copied from another file, or made for one that has since been replaced
            return set_journal_aside(results_path);
        const auto size = file_size(fd);
        if (!size)
            return failed();
        // Shorter than the recorded length, or longer than it with the batch: the file was
        // changed since by someone else, and is left as it is.
        if (*size < entry->start || *size > entry->start + entry->batch.size())
            return set_journal_aside(results_path);
        const auto tail = read_at(fd, entry->start, *size - entry->start);
        if (!tail)
            return failed();
        if (!holds_start_of(*tail, *entry))
            return set_journal_aside(results_path);
        if (*tail != entry->batch) {
            if (const Result<> completed = complete_batch(fd, *entry); !completed)
                return Failure{completed.reason()};
        }
    }
    if (::unlink(name.constData()) != 0)
        return journal_failure(results_path, errno_text(errno));
    if (const Result<> synced = sync_folder_of(results_path); !synced)
        return Failure{synced.reason()};
    return QString();
}

// Writes and syncs the journal of a batch that goes into the results file at target; on failure
// no journal is left that could be taken for committed, as far as the disk lets.
Result<> write_journal(const QString& results_path, const Journal_Target& target,
                       QByteArrayView batch)
{
    const QByteArray name = QFile::encodeName(journal_path(results_path));
    const Opened opened = open_regular(name, O_WRONLY | O_CREAT | O_EXCL);
    if (opened.fd < 0)
        return journal_failure(results_path, opened.reason);
    Descriptor journal(opened.fd);
    Result<> written;
    if (!write_all_at(journal.get(), journal_bytes(target, batch), 0) ||
        ::fdatasync(journal.get()) != 0)
        written = journal_failure(results_path, errno_text(errno));
    else
        written = sync_folder_of(results_path);
    if (!written)
        ::unlink(name.constData());
    return written;
}

} // namespace

Result<> lock_exclusive(int fd, std::chrono::milliseconds patience)
{
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return failed();
        if (deadline.hasExpired())
            return Failure{busy_text()};
        QThread::msleep(20);
    }
}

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

QString journal_path(const QString& results_path)
{
    return results_path + QStringLiteral(".JNL");
}

QByteArray journal_bytes(const Journal_Target& target, QByteArrayView batch)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData(journal_magic.data(), journal_magic.size());
    out << target.device << target.inode << target.start << qint64(batch.size());
    out.writeRawData(batch.data(), static_cast<int>(batch.size()));
    bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    return bytes;
}

Results_Batch::Results_Batch(QString path, QByteArray bytes)
    : path_(std::move(path)), bytes_(std::move(bytes))
{
}

Result<> Results_Batch::append()
{
    const Opened opened = open_regular(QFile::encodeName(path_), O_RDWR | O_CREAT);
    if (opened.fd < 0)
        return Failure{opened.reason};
    Descriptor results(opened.fd);
    const int fd = results.get();
    if (const Result<> locked = lock_exclusive(fd, copy_patience); !locked)
        return locked;
    const Result<QString> applied = apply_journal(fd, path_);
    if (!applied)
        return Failure{applied.reason()};
    if (!applied->isEmpty())
        journal_set_aside_ = *applied;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failed();
    const qint64 size = status.st_size;

    const qint64 length = bytes_.size();
    if (start_ && size >= *start_ + length && read_at(fd, *start_, length) == bytes_) {
        // An earlier try got the batch into the file and failed after it: only the syncs remain.
        if (::fdatasync(fd) != 0)
            return failed();
        return sync_folder_of(path_);
    }
    start_ = size;

    const Journal_Target target{quint64(status.st_dev), quint64(status.st_ino), size};
    if (const Result<> journaled = write_journal(path_, target, bytes_); !journaled)
        return journaled;
    const QByteArray journal = QFile::encodeName(journal_path(path_));
    if (!write_all_at(fd, bytes_, size) || ::fdatasync(fd) != 0) {
        QString reason = errno_text(errno);
        // Cut back what reached the file, so that a refused retry leaves it as it was; when even
        // that fails the journal stays, and the next try completes the batch instead.
        if (::ftruncate(fd, size) == 0 && ::fdatasync(fd) == 0 &&
            ::unlink(journal.constData()) == 0) {
            if (const Result<> synced = sync_folder_of(path_); !synced)
                reason += u' ' + journal_failure(path_, synced.reason()).reason;
        }
        return Failure{reason};
    }
    // The removal is not synced: a journal that a power cut brings back finds its batch whole
    // in the file, and the next start or append only deletes it; the next journal's folder sync
    // makes the removal durable before any later batch touches the file.
    if (::unlink(journal.constData()) != 0)
        return journal_failure(path_, errno_text(errno));
    return {};
}

Result<QString> repair_results(const QString& results_path)
{
    const QByteArray journal = QFile::encodeName(journal_path(results_path));
    struct stat status {};
    if (::lstat(journal.constData(), &status) != 0) {
        if (errno == ENOENT)
            return QString();
        return journal_failure(results_path, errno_text(errno));
    }
    const Opened opened = open_regular(QFile::encodeName(results_path), O_RDWR);
    if (opened.fd < 0) {
        if (opened.error != ENOENT)
            return Failure{opened.reason};
        // No results file: a journal beside it cannot belong to it any more.
        if (::unlink(journal.constData()) != 0)
            return journal_failure(results_path, errno_text(errno));
        if (const Result<> synced = sync_folder_of(results_path); !synced)
            return Failure{synced.reason()};
        return QString();
    }
    Descriptor results(opened.fd);
    if (::flock(results.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return QString(); // another copy appends just now, and applies it first
        return failed();
    }
    return apply_journal(results.get(), results_path);
}

// ---- The lock file ----------------------------------------------------------------------------

Lock_File::~Lock_File()
{
    close_file();
}

// One decision for every copy, however many start together: a copy that creates the file
// (O_EXCL) takes its lock; a copy that finds the file takes its lock only for as long as it
// looks: held by another copy or empty, a run is in progress or broke off; holding the line of
// a finished run, it is deleted and made anew. A copy that only looks lets go before it says
// so, so the creator of a new file waits a moment at most.
Lock_File::Outcome Lock_File::create(const QString& path)
{
    close_file();
    path_ = path;
    const QByteArray name = QFile::encodeName(path);
    constexpr int attempts = 10;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int made =
            ::open(name.constData(),
                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (made >= 0) {
            Descriptor lock(made);
            if (const Result<> locked = lock_exclusive(lock.get(), copy_patience); !locked) {
                // Only a copy that looks holds it, and it stalled: our file, left empty, would
                // read as a broken run to every later start. It goes, and the start begins again.
                reason_ = locked.reason();
                ::unlink(name.constData());
                continue;
            }
            fd_ = lock.release();
            folder_synced_ = false; // sync_folder() makes the new name durable
            return Outcome::Taken;
        }
        if (errno != EEXIST) {
            reason_ = errno_text(errno);
            // A missing or read-only folder, or one the account may not write in, stays so.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EPERM ||
                errno == EROFS)
                return Outcome::Failed;
            QThread::msleep(100);
            continue;
        }

        const Opened opened = open_regular(name, O_RDONLY);
        if (opened.fd < 0) {
            if (opened.error == ENOENT)
                continue; // deleted meanwhile by a copy that replaces a finished run's file
            reason_ = opened.reason;
            if (opened.not_regular)
                return Outcome::Failed; // no retry makes it one
            QThread::msleep(100);
            continue;
        }
        Descriptor found(opened.fd);
        if (::flock(found.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return Outcome::Run_In_Progress;
            reason_ = errno_text(errno);
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(found.get(), &held) != 0 || ::lstat(name.constData(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev)
            continue; // replaced meanwhile
        if (held.st_size == 0)
            return Outcome::Run_In_Progress;
        if (::unlink(name.constData()) != 0) {
            reason_ = errno_text(errno);
            return Outcome::Failed;
        }
    }
    if (reason_.isEmpty())
        reason_ = busy_text();
    return Outcome::Failed;
}

// A lock file whose name cannot be made durable is no lock: it is deleted again, as a failed
// creation leaves none.
Result<> Lock_File::sync_folder()
{
    if (fd_ < 0 || folder_synced_)
        return {};
    if (const Result<> synced = sync_folder_of(path_); !synced) {
        ::unlink(QFile::encodeName(path_).constData());
        close_file();
        return synced;
    }
    folder_synced_ = true;
    return {};
}

Result<> Lock_File::finish()
{
    if (fd_ < 0)
        return {};
    Result<> done = sync_folder();
    if (done && (!write_all_at(fd_, " \r\n", 0) || ::fdatasync(fd_) != 0))
        done = failed();
    close_file();
    return done;
}

Result<> Lock_File::remove()
{
    if (fd_ < 0)
        return {};
    // Deleted while still held, so that no other copy can take the file for its own in between.
    Result<> done;
    if (::unlink(QFile::encodeName(path_).constData()) != 0)
        done = failed();
    else
        done = sync_folder_of(path_);
    close_file();
    return done;
}

void Lock_File::close_file()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace kvizbor
