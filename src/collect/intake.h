#pragma once
// What the collector takes from a results file it has just read whole, given its cursor: the
// bytes to ship, the cursor once they are in the archive, and a tampering description when the
// file no longer begins with what was archived. Pure: the caller reads the file and stores.
//
// The program only ever appends to a results file. So a file that still begins with the
// archived bytes simply grew, and everything else is someone else's change:
//   - gone: recorded as deleted; its cursor is dropped, and a file that appears under the name
//     later is a new stream from its own start (the program makes a new file when none is
//     there, and its batches are keyed by their place and the bytes before them, so a copy put
//     back adds nothing twice);
//   - changed below the cursor, cut short or replaced by another file (another inode) that
//     begins with the archived first line: a changed copy of the archived file. None of it is
//     the program's, so none of it is shipped: it becomes the cursor, and the program's later
//     appends are shipped from there. (What the program appended after such a change but before
//     the collector saw it, while the service was stopped, cannot be told from the change: the
//     tampering event shows it among the bytes that differ.)
//   - replaced by a file whose first line differs: a new results file the program began after
//     a deletion that the collector did not see (it was stopped): a new stream from its start.

#include "collect/cursor.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kvizbor {

// A results file read whole: its identity and its bytes (all of them, up to a length at which
// no append was in progress).
struct Snapshot {
    File_Identity identity;
    QByteArray bytes;
};

struct Intake {
    std::optional<QString> tampering; // what changed below the cursor, when anything did
    qint64 from = 0;                  // the first byte to ship
    qint64 to = 0;                    // the end of the last whole line: bytes after it wait
    std::optional<Cursor> next;       // the cursor once [from, to) is archived; none: forget it
};

// cursor: the file's cursor, none when it was never seen; snapshot: none when the file is gone.
Intake take_in(const QString& file, const std::optional<Cursor>& cursor,
               const std::optional<Snapshot>& snapshot);

// A short description of how now differs from the archived bytes: offsets, old and new bytes
// (shortened), in Bulgarian.
QString describe_change(QByteArrayView archived, QByteArrayView now);

} // namespace kvizbor
