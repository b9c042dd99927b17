#include "collect/lock_state.h"

#include <QDateTime>
#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kvizbor {

bool flock_held(QByteArrayView proc_locks, const File_Identity& file)
{
    // "1: FLOCK  ADVISORY  WRITE 15653 00:1f:24 0 EOF"; a waiter's line has "->" after the number.
    const QByteArray device = QByteArray::number(major(file.device), 16).rightJustified(2, '0') +
                              ':' +
                              QByteArray::number(minor(file.device), 16).rightJustified(2, '0') +
                              ':' + QByteArray::number(file.inode);
    for (const QByteArray& line : proc_locks.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == device)
            return true;
    }
    return false;
}

Watched_File::State lock_state(std::optional<qint64> size, bool held, qint64 age_ms)
{
    if (!size)
        return Watched_File::State::idle;
    if (held || (*size == 0 && age_ms < lock_settle_ms))
        return Watched_File::State::running;
    return *size == 0 ? Watched_File::State::broken_off : Watched_File::State::finished;
}

Watched_File::State observe_lock(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return Watched_File::State::idle;
    QFile locks(QStringLiteral("/proc/locks"));
    const bool held =
        locks.open(QIODevice::ReadOnly) &&
        flock_held(locks.readAll(), {static_cast<quint64>(status.st_dev), status.st_ino});
    const qint64 written_ms =
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
    return lock_state(status.st_size, held, QDateTime::currentMSecsSinceEpoch() - written_ms);
}

} // namespace kvizbor
