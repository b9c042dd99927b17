#pragma once
// The archive's tables, described once and written out as the DDL of each database. Internal to
// src/archive/.

#include <QString>
#include <QStringList>

namespace kvizbor::archive_schema {

enum class Dialect { sqlite, postgresql };

constexpr int version = 2;
// The PostgreSQL schema that holds the tables; SQLite has one namespace per file.
inline const QString pg_schema = QStringLiteral("kvizbor");

// The table's name as a statement of the dialect writes it.
QString table(Dialect dialect, const char* name);

// CREATE TABLE statements of every table, with IF NOT EXISTS, so running them again changes
// nothing.
QStringList create_tables(Dialect dialect);
// Its CREATE INDEX statements alone, with IF NOT EXISTS: an archive made before an index was
// added gets it when a writer opens it.
QStringList create_indexes(Dialect dialect);

// The tables a collector appends to (and nothing else may it do).
QStringList appended_tables();

// A machine's report replaces its last one, so that the status table holds one report a machine
// however many years the collectors run. In PostgreSQL the collectors, who may not delete, do it
// through this function (its arguments: the machine, heard_at, the files as a JSON array of
// {"file", "state"}).
inline constexpr char replace_status[] = "replace_status";
// Its CREATE FUNCTION and REVOKE statements.
QStringList replace_status_function();
// Every table.
QStringList all_tables();

} // namespace kvizbor::archive_schema
