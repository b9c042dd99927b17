#include "collect/lock_state.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace kvizbor {

bool flock_held(std::span<const Held_Lock> locks, const File_Identity& file)
{
    return std::any_of(locks.begin(), locks.end(), [&](const Held_Lock& lock) {
        return lock.kind == "FLOCK" && lock.device == file.device && lock.inode == file.inode;
    });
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
    const bool held =
        flock_held(held_locks(), {static_cast<quint64>(status.st_dev), status.st_ino});
    const qint64 written_ms =
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
    return lock_state(status.st_size, held, QDateTime::currentMSecsSinceEpoch() - written_ms);
}

} // namespace kvizbor
