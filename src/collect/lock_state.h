#pragma once
// What the collector tells the live view about a test's lock file, without touching the lock:
// taking even a shared flock on it would make a starting program see a run in progress and
// refuse to start. Whether a program holds it is read from /proc/locks instead.

#include "collect/cursor.h"

#include "archive/archive.h"
#include "platform/proc_locks.h"

#include <optional>
#include <span>

namespace kvizbor {

// Whether one of the locks is a flock on that file, as the program takes its lock.
bool flock_held(std::span<const Held_Lock> locks, const File_Identity& file);

// size: the lock file's length, none when there is no lock file; age_ms: since it was last
// written. A program makes its lock file first and locks it a moment later: an empty file held
// by nobody counts as broken off only once it is older than that moment.
Watched_File::State lock_state(std::optional<qint64> size, bool held, qint64 age_ms);
inline constexpr qint64 lock_settle_ms = 1000;

// The lock file's state now, from the file system and /proc/locks.
Watched_File::State observe_lock(const QString& path);

} // namespace kvizbor
