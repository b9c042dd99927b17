#pragma once
// What the collector takes from a results file it has just read whole, given its cursor: the
// bytes to ship, the cursor once they are in the archive, and a tampering description when the
// file no longer begins with what was archived. Pure: the caller reads the file and stores.
//
// The program only ever appends to a results file. So a file that still begins with the
// archived bytes simply grew, and everything else is someone else's change, recorded as a
// tampering event; the batches already archived stay as they are. Then:
//   - a file that is gone has its cursor dropped; a file that appears under its name later is a
//     new stream from its own start (the program makes a new file when none is there);
//   - of a file changed below the cursor, cut short or replaced by another file (another inode),
//     nothing that it holds now is shipped: those bytes are the changer's, and a report must
//     never count them as attempts. The cursor moves to their end; the program's later appends
//     are shipped from there, keyed by their place and the SHA-256 of every byte before and in
//     them, so they form a stream of their own that begins at that place (the archive rebuilds
//     a stream from its first batch there is), each once, none lost and none doubled.

#include "collect/cursor.h"

#include "archive/archive.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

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

// A change below the cursor seen while an append is in progress (or a journal was planted to
// look like one), when the file cannot be read whole: no append of the program writes below the
// cursor, so a change there is tampering all the same. prefix: the file's identity and its first
// cursor.offset() bytes (fewer when it is shorter).
std::optional<QString> change_below(const Cursor& cursor, const Snapshot& prefix);

// The batches of bytes[from, to), keyed as the archive keys them: each batch's offset in the
// file, the SHA-256 of the file's bytes up to its end and up to its start.
std::vector<Archived_Batch> collected_batches(const QString& machine, const QString& file,
                                              QByteArrayView bytes, qint64 from, qint64 to);

// A short description of how now differs from the archived bytes: offsets, old and new bytes
// (shortened), in Bulgarian.
QString describe_change(QByteArrayView archived, QByteArrayView now);

} // namespace kvizbor
