#pragma once
// A lesson of four machines in an archive, stored as the collectors store it: the program's own
// writer makes each results file's bytes, the archive's own split makes its batches.

#include "archive/archive.h"
#include "common/outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace kvizbor::test {

inline const QString lesson_file = QStringLiteral("/TEST/ZX_TEMA501.CSV");

// The header line of an attempt registered at moment, and the records of its end.
QByteArray lesson_header(const QDateTime& moment);
QByteArray lesson_records(const QString& class_name, const QString& number, const QString& name,
                          int percent);

// Stores the batches of a results file's bytes as a machine's collector would (machine and file
// empty: as the teacher's report stores a file it read).
Result<> store_file(Archive& archive, const QString& machine, const QString& file,
                    const QByteArray& bytes);

// The archive at address (an SQLite file is made; a PostgreSQL one must be initialised, and the
// collectors' role is enough) holding, as things stand at now, a lesson that began an hour before:
//   pc-1  finished (Иван Петров, 10б, 7: 85 %), heard 2 s ago;
//   pc-2  working, heard 1 s ago;
//   pc-3  broken off, heard 5 s ago, its results file cut short (a tampering event);
//   pc-10 an attempt finished and a second one working, last heard 2 minutes ago;
// and a results file the teacher read from a stick (no machine).
Result<std::unique_ptr<Archive>> lesson_archive(const Archive_Address& address,
                                                const QDateTime& now);

} // namespace kvizbor::test
