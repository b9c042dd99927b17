/*
 * Builds the SQL text that creates the archive's tables, and runs none of it. One constant list
 * describes the tables and columns, and the functions below walk it, so the DDL of both dialects
 * and the lists of names stay in step. The dialect matters in two places: column_type picks the
 * type words and table puts the schema before a name. The status function is written by hand and
 * names the columns of machine_status itself, so a change to that table must be made there too.
 */
#include "archive/schema.h"

#include <array>
#include <initializer_list>

namespace kvizbor::archive_schema {
namespace {

enum class Type { id, text, number, bytes };

// No column can be marked nullable: column_type writes NOT NULL for text, number and bytes, so an
// insert has to give each of them a value.
struct Column {
    const char* name;
    Type type;
};

struct Table {
    const char* name;
    std::initializer_list<Column> columns;
    const char* unique;          // the key that makes a second insert of the same row do nothing
    bool appended;               // by the collectors
    const char* index = nullptr; // a column that queries pick rows by
};

// Times are ISO 8601 UTC texts with milliseconds ("2027-01-05T09:30:05.123Z"), which sort as
// the times they name and which both databases keep as they are.
const std::array tables = {
    Table{"archive_version", {{"version", Type::number}}, nullptr, false},
    Table{"batches",
          {{"id", Type::id},
           {"machine", Type::text},
           {"file", Type::text},
           {"byte_offset", Type::number},
           {"chain", Type::bytes},
           {"previous_chain", Type::bytes},
           {"bytes", Type::bytes},
           {"stored_at", Type::text},
           {"read_from", Type::text}},
          "machine, file, byte_offset, chain",
          true,
          "stored_at"},
    Table{"tampering",
          {{"id", Type::id},
           {"machine", Type::text},
           {"file", Type::text},
           {"seen_at", Type::text},
           {"what", Type::text}},
          "machine, file, seen_at",
          true},
    Table{"machine_status",
          {{"id", Type::id},
           {"machine", Type::text},
           {"heard_at", Type::text},
           {"file", Type::text},
           {"state", Type::text}},
          "machine, heard_at, file",
          false},
};

QString column_type(Dialect dialect, Type type)
{
    const bool pg = dialect == Dialect::postgresql;
    switch (type) {
    case Type::id:
        // PostgreSQL refuses an insert that brings its own id here. SQLite numbers rows by itself
        // only when the type is spelled exactly INTEGER, which makes the column the rowid; BIGINT
        // would not do.
        return pg ? QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY");
    case Type::text: return QStringLiteral("TEXT NOT NULL");
    case Type::number: return QStringLiteral("BIGINT NOT NULL");
    case Type::bytes:
        return pg ? QStringLiteral("BYTEA NOT NULL") : QStringLiteral("BLOB NOT NULL");
    }
    return {};
}

} // namespace

// "batches" becomes "kvizbor.batches" for PostgreSQL and stays "batches" for SQLite. The name is
// written unquoted, so it must be a plain identifier.
QString table(Dialect dialect, const char* name)
{
    return dialect == Dialect::postgresql ? pg_schema + u'.' + QString::fromLatin1(name)
                                          : QString::fromLatin1(name);
}

QStringList create_tables(Dialect dialect)
{
    QStringList statements;
    for (const Table& t : tables) {
        QStringList parts;
        for (const Column& c : t.columns)
            parts.append(QString::fromLatin1(c.name) + u' ' + column_type(dialect, c.type));
        if (t.unique)
            parts.append(QStringLiteral("UNIQUE (%1)").arg(QString::fromLatin1(t.unique)));
        statements.append(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                              .arg(table(dialect, t.name), parts.join(QStringLiteral(", "))));
    }
    // Tables come first because an index statement needs its table to exist: run the list in
    // order.
    return statements + create_indexes(dialect);
}

QStringList create_indexes(Dialect dialect)
{
    QStringList statements;
    for (const Table& t : tables) {
        // The column also ends the index's name, as in batches_stored_at on batches (stored_at),
        // so index must hold one plain column name and not a list.
        if (t.index)
            statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %3 (%2)")
                                  .arg(QString::fromLatin1(t.name), QString::fromLatin1(t.index),
                                       table(dialect, t.name)));
    }
    return statements;
}

// Deletion and insertion happen in one call, so a failing insert, such as a file without a state,
// leaves the last report in place. An empty array clears the machine's rows, and of a file listed
// twice the first entry stays. The fixed search_path is why the body names the table with its
// schema. PostgreSQL lets everyone execute a new function, hence the REVOKE, which must run
// second.
QStringList replace_status_function()
{
    // Owned by the archive's owner and run with its rights: the collectors may replace a
    // machine's report through it, and read, change or delete nothing else.
    return {QStringLiteral(
                "CREATE OR REPLACE FUNCTION %1.%2(reporting text, heard text, files text) "
                "RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, "
                "pg_temp AS $$ DELETE FROM %1.machine_status WHERE machine = reporting; INSERT "
                "INTO %1.machine_status (machine, heard_at, file, state) SELECT reporting, "
                "heard, f->>'file', f->>'state' FROM jsonb_array_elements(files::jsonb) AS f "
                "ON CONFLICT DO NOTHING $$")
                .arg(pg_schema, QString::fromLatin1(replace_status)),
            QStringLiteral("REVOKE ALL ON FUNCTION %1.%2(text, text, text) FROM PUBLIC")
                .arg(pg_schema, QString::fromLatin1(replace_status))};
}

// Bare names, without the PostgreSQL schema; machine_status is not among them, because its reports
// go through the function above.
QStringList appended_tables()
{
    QStringList names;
    for (const Table& t : tables) {
        if (t.appended)
            names.append(QString::fromLatin1(t.name));
    }
    return names;
}

QStringList all_tables()
{
    QStringList names;
    for (const Table& t : tables)
        names.append(QString::fromLatin1(t.name));
    return names;
}

} // namespace kvizbor::archive_schema
