#pragma once
// Reads a results file only at an instant when no append is in progress, so that what it returns
// is whole appends of the program and nothing torn.

#include "collect/intake.h"

#include "common/outcome.h"

#include <QString>

#include <optional>

namespace kvizbor {

struct Stable_Read {
    bool present = false; // false: no file of that name
    bool busy = false;    // an append is in progress: look again shortly
    Snapshot snapshot;    // when present and not busy
};

// The file's bytes when no append is in progress. A name that is no regular file (a symbolic
// link, a FIFO, a device) is refused, never followed: the service must not copy into the archive
// a file of its own that a student pointed the name at.
// A file larger than limit is refused too: a results file of many years is a few MiB, and a
// student's huge file must not exhaust the service's memory.
inline constexpr qint64 results_size_limit = qint64(256) << 20;
Result<Stable_Read> read_stable(const QString& path, qint64 limit = results_size_limit);

// The file's identity and its first length bytes (fewer when it is shorter), read at any instant,
// even while an append is in progress: for the bytes below the cursor, which no append of the
// program writes. Nothing when there is no file of that name.
Result<std::optional<Snapshot>> read_prefix(const QString& path, qint64 length);

} // namespace kvizbor
