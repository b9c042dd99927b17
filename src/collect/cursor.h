#pragma once
// The collector's durable cursor of one results file: which file it was (device and inode),
// how far its batches are in the archive, and a shadow copy of those bytes, so that a later
// change below the cursor can be told and described. One small file per results file in the
// state folder, replaced atomically: a kill or a full disk at any instant leaves either the old
// cursor or the new one, never a mixture.

#include "common/outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kvizbor {

struct File_Identity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const File_Identity&, const File_Identity&) = default;
};

struct Cursor {
    QString file; // the results file's path as the configuration names it
    File_Identity identity;
    QByteArray shadow; // the file's bytes up to the cursor, all of them in the archive

    qint64 offset() const { return shadow.size(); }
    // SHA-256 of the bytes read so far: the chain of the last batch archived.
    QByteArray digest() const;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

// The cursor as stored: a mark, the fields, and a SHA-256 over all of them.
QByteArray cursor_bytes(const Cursor& cursor);
// Nothing when the bytes are no whole cursor.
std::optional<Cursor> parse_cursor(QByteArrayView bytes);

// Where the cursor of a results file lives in the state folder.
QString cursor_path(const QString& state_folder, const QString& file);

// Writes the cursor to a temporary file, syncs it, renames it over the old one and syncs the
// folder. On failure (a full disk) the old cursor stays as it was and the temporary is removed.
Result<> save_cursor(const QString& state_folder, const Cursor& cursor);
// Removes the cursor of a file that is gone, and syncs the folder.
Result<> forget_cursor(const QString& state_folder, const QString& file);

// The state folder belongs to one running service: two writing the same cursors would replace
// each other's. Holds an exclusive lock on its file "collect.lock" for as long as the returned
// descriptor stays open (to the end of the process); refused while another one holds it.
Result<int> hold_state_folder(const QString& state_folder);

struct Stored_Cursors {
    std::vector<Cursor> cursors;
    QStringList damaged; // files in the folder that hold no whole cursor
};
// Every cursor in the state folder (missing folder: none).
Stored_Cursors load_cursors(const QString& state_folder);

} // namespace kvizbor
