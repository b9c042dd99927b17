#pragma once
// What the collector tells the live view about a test's lock file, without touching the lock:
// taking even a shared flock on it would make a starting program see a run in progress and
// refuse to start. Whether a program holds it is read from /proc/locks instead.

#include "collect/cursor.h"

#include <QByteArrayView>

#include <optional>

namespace kvizbor {

enum class Lock_State {
    absent,     // no run in progress, or the last one ended through the exit command
    running,    // held by a running program
    broken_off, // empty and held by nobody: a run was killed or crashed
    finished,   // holds the line of a run that ended in order
};

// Whether the text of /proc/locks shows a flock (held, not waited for) on that file.
bool flock_held(QByteArrayView proc_locks, const File_Identity& file);

// size: the lock file's length, none when there is no lock file.
Lock_State lock_state(std::optional<qint64> size, bool held);

// The state's name as stored for the live view.
QString lock_state_name(Lock_State state);

// The lock file's state now, from the file system and /proc/locks.
Lock_State observe_lock(const QString& path);

} // namespace kvizbor
