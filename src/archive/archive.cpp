/*
 * Keeps batches of bytes from results files, tampering events and the status of machines in an SQL
 * archive, either an SQLite file or a PostgreSQL database. Archive::open() chooses the driver,
 * opens the connection and checks the kind and version of the archive before it hands out an
 * object. From then on each method that needs the database looks the connection up by name and
 * opens it again if an earlier failure closed it. Writes run inside in_transaction() and pass over
 * rows that conflict with stored ones, while reads go through select(). Failures come back as a
 * Result with a text for the user.
 */
#include "archive/archive.h"

#include "archive/connection.h"
#include "archive/schema.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kvizbor {

using archive_connection::why;
using archive_schema::Dialect;

namespace {

// "KVZR" in the header of the database file tells an archive from any other SQLite database.
constexpr qint64 application_id = 0x4B565A52;

// One zone and one fixed form, so that the texts sort as the times do: 10:00 at +03:00 is written
// with 07:00:00.000Z. The queries compare and order by these values.
QString time_text(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The way back from time_text(). A text that does not parse gives an invalid QDateTime and no
// failure.
QDateTime time_of(const QVariant& text)
{
    return QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
}

// Qt binds a null QString or QByteArray as NULL; every column is NOT NULL.
QVariant text_of(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QVariant bytes_of(const QByteArray& bytes)
{
    return bytes.isNull() ? QVariant(QByteArray("")) : QVariant(bytes);
}

// Indexed by the numeric value of Watched_File::State, so the order must follow the enumeration.
// The names are stored in the archive: after a name is changed here, rows written with the old one
// read as idle.
const QString state_names[] = {QStringLiteral("idle"), QStringLiteral("running"),
                               QStringLiteral("broken_off"), QStringLiteral("finished")};

// Finds the state by its position in state_names; a name that is not in the list reads as idle.
Watched_File::State state_of(const QString& name)
{
    for (std::size_t i = 0; i < std::size(state_names); ++i) {
        if (state_names[i] == name)
            return Watched_File::State(i);
    }
    return Watched_File::State::idle;
}

// The programs that hold a POSIX lock on the SQLite file or its WAL index, from /proc/locks:
// "PID (name)" each, or nothing when they cannot be told.
QStringList lock_holders(const QString& path)
{
    // The files in the form /proc/locks uses: device numbers in hexadecimal with at least two
    // digits, then the inode in decimal. Major 8, minor 1 and inode 5678 give "08:01:5678". A file
    // that does not exist, such as the WAL of an archive nobody has open, is left out.
    std::vector<QByteArray> inodes;
    for (const QString& file :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) == 0) {
            inodes.push_back(
                QByteArray::number(quint64(major(info.st_dev)), 16).rightJustified(2, '0') + ':' +
                QByteArray::number(quint64(minor(info.st_dev)), 16).rightJustified(2, '0') + ':' +
                QByteArray::number(quint64(info.st_ino)));
        }
    }
    QFile locks(QStringLiteral("/proc/locks"));
    QStringList holders;
    if (!locks.open(QIODevice::ReadOnly))
        return holders;
    // This process may hold locks on the archive itself, and it must not be named as the program
    // to wait for.
    const QByteArray own = QByteArray::number(qint64(::getpid()));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" in it.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The size test also drops the empty piece after the last line break. Once the runs of
        // spaces are reduced to one, field 4 is the process and field 5 the file.
        if (fields.size() < 6 || fields[1] == "->" || fields[4] == own)
            continue;
        if (std::find(inodes.begin(), inodes.end(), fields[5]) == inodes.end())
            continue;
        // The process may have ended since the locks were read, or its name may be unreadable; it
        // is then shown by its number alone.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(fields[4])));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                 : QString();
        const QString holder =
            name.isEmpty()
                ? QStringLiteral("процес %1").arg(QString::fromLatin1(fields[4]))
                : QStringLiteral("%1 (процес %2)").arg(name, QString::fromLatin1(fields[4]));
        // One program often holds several locks, on the file and on its index, and is named once.
        if (!holders.contains(holder))
            holders.append(holder);
    }
    return holders;
}

// Numbers the connections of this process. Qt keeps them in one table by name, and adding a name
// already in use would replace the connection of another Archive. Atomic, so that two threads
// cannot draw the same number.
QAtomicInt connections_made;

} // namespace

// Holds the name of the Qt connection and not a QSqlDatabase, because a copy kept here would still
// be in use when the destructor removes the connection.
struct Archive::Connection {
    QString name;
    Dialect dialect = Dialect::sqlite;

    // The false keeps the lookup from opening a closed connection by itself; reopened() does that
    // and can report why it failed.
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
    QString table(const char* t) const { return archive_schema::table(dialect, t); }
};

Archive::Archive(Archive_Address address, std::unique_ptr<Connection> connection,
                 std::chrono::seconds wait)
    : address_(std::move(address)), wait_(wait), connection_(std::move(connection))
{
}

Archive::~Archive()
{
    {
        // The inner block ends the life of this copy before removeDatabase(), which expects that
        // nothing uses the connection any more.
        QSqlDatabase db = connection_->db();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_->name);
}

namespace {

// Runs the statements in order and stops at the first that fails. A transaction begun by one of
// them is then still open, and ending it is the caller's task.
Result<> run_all(QSqlDatabase& db, const QStringList& statements)
{
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement))
            return Failure{why(query.lastError())};
    }
    return {};
}

// A new SQLite file, or an empty one, made an archive.
Result<> create_sqlite_schema(QSqlDatabase& db)
{
    // Everything stands in one transaction, both marks in the file header included. The file ends
    // up either a complete archive or as empty as before, and an empty one can be tried again at
    // the next opening.
    QStringList statements{QStringLiteral("BEGIN IMMEDIATE")};
    statements += archive_schema::create_tables(Dialect::sqlite);
    statements += {QStringLiteral("INSERT INTO archive_version (version) VALUES (%1)")
                       .arg(archive_schema::version),
                   QStringLiteral("PRAGMA application_id = %1").arg(application_id),
                   QStringLiteral("PRAGMA user_version = %1").arg(archive_schema::version),
                   QStringLiteral("COMMIT")};
    if (Result<> made = run_all(db, statements); !made) {
        // The outcome of the ROLLBACK is not looked at: the reason worth reporting is that of the
        // statement that failed first.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return made;
    }
    return {};
}

// Whether an SQLite file is an archive of this version; makes an empty one one in read_write.
Result<> check_sqlite(QSqlDatabase& db, const QString& path, Archive::Mode mode)
{
    // The order of the checks matters: nothing is written until the file has proved to be empty or
    // an archive of this version, which is what lets the messages say that the file was not
    // changed.
    QSqlQuery query(db);
    // A file that is not a database, or a database whose pages are damaged, fails here.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next() ||
        query.value(0).toString() != u"ok") {
        // Two kinds of failure meet here: the statement itself fails, or it runs and its first row
        // describes the damage in place of "ok".
        const QString detail =
            query.lastError().isValid() ? why(query.lastError()) : query.value(0).toString();
        return Failure{QStringLiteral("%1: повреден архив или файл, който не е база от данни "
                                      "(%2); файлът не е променен")
                           .arg(path, detail)};
    }
    query.exec(QStringLiteral("PRAGMA application_id"));
    // A query that fails gives -1, here and for the count of objects, so a file that cannot be
    // asked is never taken for an empty one.
    const qint64 id = query.next() ? query.value(0).toLongLong() : -1;
    query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    const qint64 objects = query.next() ? query.value(0).toLongLong() : -1;
    // Both must be 0. Many SQLite databases carry no application id, so one with id 0 and three
    // tables belongs to some other program and is refused below, not filled with the archive's
    // tables.
    if (id == 0 && objects == 0) {
        if (mode == Archive::Mode::read_only)
            return Failure{QStringLiteral("%1: архивът е празен").arg(path)};
        if (Result<> made = create_sqlite_schema(db); !made)
            return Failure{QStringLiteral("%1: %2").arg(path, made.reason())};
    } else if (id != application_id) {
        return Failure{QStringLiteral("%1: базата от данни не е архив на kvizbor; файлът не е "
                                      "променен")
                           .arg(path)};
    }
    // An archive created a moment ago passes through this check as well, with the version that
    // create_sqlite_schema() has just set.
    query.exec(QStringLiteral("PRAGMA user_version"));
    const int version = query.next() ? query.value(0).toInt() : -1;
    if (version == 1) {
        return Failure{QStringLiteral("%1: архивът е от първия вид (с прочетени опити, не с "
                                      "редовете на файловете), който тази версия не чете; "
                                      "файлът не е променен: добавете файловете с резултати в "
                                      "нов архив")
                           .arg(path)};
    }
    if (version != archive_schema::version) {
        return Failure{QStringLiteral("%1: архивът е от друга версия на kvizbor (%2, а тази "
                                      "чете %3); файлът не е променен")
                           .arg(path)
                           .arg(version)
                           .arg(archive_schema::version)};
    }
    // WAL: the teacher's report reads while a collector writes, and neither waits.
    if (mode == Archive::Mode::read_write &&
        !query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return Failure{QStringLiteral("%1: %2").arg(path, why(query.lastError()))};
    // Runs at each opening for writing, on new and old archives alike, so the statements must also
    // succeed where the indexes exist already. A read-only opening leaves the archive without them
    // if they are missing.
    if (mode == Archive::Mode::read_write)
        if (Result<> indexed = run_all(db, archive_schema::create_indexes(Dialect::sqlite));
            !indexed)
            return Failure{QStringLiteral("%1: %2").arg(path, indexed.reason())};
    return {};
}

// Only checks and never creates: a database without the tables is refused with a hint at the
// command that makes them.
Result<> check_postgresql(QSqlDatabase& db, const QString& shown)
{
    QSqlQuery query(db);
    // to_regclass gives NULL for a table that does not exist, where a plain SELECT would fail. So
    // a missing archive can be told from a query that went wrong.
    if (!query.exec(QStringLiteral("SELECT to_regclass('%1')")
                        .arg(archive_schema::table(Dialect::postgresql, "archive_version"))) ||
        !query.next())
        return Failure{QStringLiteral("%1: %2").arg(shown, why(query.lastError()))};
    if (query.value(0).isNull())
        return Failure{QStringLiteral("%1: в базата от данни няма архив; направете го с "
                                      "kvizbor-report --db-init")
                           .arg(shown)};
    if (!query.exec(QStringLiteral("SELECT max(version) FROM %1")
                        .arg(archive_schema::table(Dialect::postgresql, "archive_version"))) ||
        !query.next())
        return Failure{QStringLiteral("%1: %2").arg(shown, why(query.lastError()))};
    if (query.value(0).toInt() != archive_schema::version)
        return Failure{QStringLiteral("%1: архивът е от друга версия на kvizbor (%2, а тази "
                                      "чете %3)")
                           .arg(shown)
                           .arg(query.value(0).toInt())
                           .arg(archive_schema::version)};
    return {};
}

} // namespace

// Gives an Archive only after the connection is open and the check has passed. For SQLite, wait is
// how long a locked file is waited for. The mode asked for may be lowered to read_only on the way,
// and the object keeps the lowered one.
Result<std::unique_ptr<Archive>> Archive::open(const Archive_Address& address, Mode mode,
                                               std::chrono::seconds wait)
{
    auto connection = std::make_unique<Connection>();
    connection->name =
        QStringLiteral("kvizbor-archive-%1").arg(connections_made.fetchAndAddRelaxed(1));
    const bool sqlite = address.kind == Archive_Address::Kind::sqlite;
    connection->dialect = sqlite ? Dialect::sqlite : Dialect::postgresql;
    const QString shown = address.shown();
    if (sqlite) {
        // Opening for writing lets SQLite create a missing file, so only a reader is turned away
        // for its absence. Something that exists but is not a file, such as a folder, is refused
        // in both modes.
        const QFileInfo info(address.path);
        if (mode == Mode::read_only && !info.exists())
            return Failure{QStringLiteral("%1: архивът не съществува").arg(shown)};
        if (info.exists() && !info.isFile())
            return Failure{QStringLiteral("%1: не е файл").arg(shown)};
        // A file the user may only read is read; may_store() then says so.
        if (info.exists() && !info.isWritable())
            mode = Mode::read_only;
    }
    // Made before the database is opened, so that on each failure below the destructor closes and
    // removes the connection. The local db is declared after it and is therefore destroyed first,
    // as removeDatabase() needs.
    std::unique_ptr<Archive> archive(new Archive(address, std::move(connection), wait));
    archive->mode_ = mode;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), archive->connection_->name);
    // The connection is invalid when Qt finds no plugin for the driver, so the message names the
    // package to install.
    if (!db.isValid()) {
        return Failure{sqlite ? QStringLiteral("няма драйвер за SQLite (пакетът libqt6sql6-sqlite)")
                              : QStringLiteral("няма драйвер за PostgreSQL (пакетът "
                                               "libqt6sql6-psql)")};
    }
    if (sqlite) {
        db.setDatabaseName(address.path);
        // The options count only if set before open(). A wait of 5 s gives
        // QSQLITE_BUSY_TIMEOUT=5000, in milliseconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                                 .arg(std::chrono::milliseconds(wait).count())
                                 .arg(mode == Mode::read_only
                                          ? QStringLiteral(";QSQLITE_OPEN_READONLY")
                                          : QString()));
    } else {
        archive_connection::address_postgresql(db, address);
    }
    if (!db.open())
        return Failure{
            QStringLiteral("%1: архивът не се отваря: %2").arg(shown, why(db.lastError()))};
    // Opening an SQLite file reads nothing of it yet, so this small query is what shows whether it
    // can be read. Its query object is gone again before the connection is closed.
    if (sqlite && mode == Mode::read_only &&
        !QSqlQuery(db).exec(QStringLiteral("SELECT 1 FROM "
                                           "sqlite_schema"))) {
        // A WAL archive that no writer holds open has no index file, and a reader who may not
        // write its folder cannot make one: with no writer there, the file alone is the archive.
        db.close();
        // The address is now a URI. Full encoding keeps a "?", "#" or "%" in a folder's name from
        // being read as part of the URI's own syntax, where it would cut the path short. With
        // immutable=1 SQLite takes no locks and does not look for changes by others.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(address.path).absoluteFilePath())
                               .toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        // Replaces the earlier options, the busy timeout with them; without locks there is nothing
        // to wait for.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open())
            return Failure{
                QStringLiteral("%1: архивът не се отваря: %2").arg(shown, why(db.lastError()))};
    }
    if (Result<> checked =
            sqlite ? check_sqlite(db, address.path, mode) : check_postgresql(db, shown);
        !checked)
        return Failure{checked.reason()};
    return archive;
}

namespace {

// One transaction around work, ended by COMMIT or, on any failure, ROLLBACK. Storing is
// idempotent, so a transaction cut off by a lost connection is simply run again.
template <typename Work>
Result<> in_transaction(QSqlDatabase& db, Dialect dialect, const QString& path,
                        std::chrono::seconds wait, Work&& work)
{
    QSqlQuery query(db);
    // IMMEDIATE: an SQLite writer takes the write lock at once, where the busy timeout waits.
    if (!query.exec(dialect == Dialect::sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                               : QStringLiteral("BEGIN"))) {
        // Kept at once, because the steps below may close the connection and the caller needs the
        // reason of this failure.
        const QSqlError error = query.lastError();
        // Code 5 is SQLITE_BUSY: the busy timeout has run out and another connection still holds
        // the lock. The holders are looked up only now, so the list may be empty if the holder has
        // just finished, and the message then names no program.
        if (dialect == Dialect::sqlite && error.nativeErrorCode() == u"5") {
            const QStringList holders = lock_holders(path);
            return Failure{
                holders.isEmpty()
                    ? QStringLiteral("архивът се записва от друга програма и след %1 s още не е "
                                     "свободен; опитайте отново, когато тя свърши")
                          .arg(wait.count())
                    : QStringLiteral("архивът се записва от %1 и след %2 s още не е свободен; "
                                     "опитайте отново, когато тя свърши")
                          .arg(holders.join(QStringLiteral(", ")))
                          .arg(wait.count())};
        }
        if (dialect == Dialect::postgresql)
            db.close(); // opened again on the next call: the server may be back
        return Failure{why(error)};
    }
    // Starts as a success. Each later step runs only while it still is one, so the first failure
    // skips the rest and its reason is the one returned.
    Result<> done;
    // A write of ours takes milliseconds: one that waits this long waits on something gone
    // wrong (a lock that a dead session holds, a stalled server), and is better tried again,
    // which storing allows. Reads are not bounded: a report over years of a school is long.
    if (dialect == Dialect::postgresql &&
        !query.exec(QStringLiteral("SET LOCAL statement_timeout = '10s'")))
        done = Failure{why(query.lastError())};
    if (done)
        done = work();
    // A COMMIT that fails counts like a failure of the work itself: the caller must not take the
    // rows for stored.
    if (done && !query.exec(QStringLiteral("COMMIT")))
        done = Failure{why(query.lastError())};
    // Closing the PostgreSQL connection as well gets rid of a session that may be dead or stuck;
    // reopened() makes a new one at the next call. An SQLite connection stays open, since it has
    // no server to lose.
    if (!done) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (dialect == Dialect::postgresql)
            db.close();
    }
    return done;
}

// A connection closed after a failure is opened again before the next use.
Result<> reopened(QSqlDatabase& db)
{
    // An open connection is taken as it is, without asking the server, so a session lost in the
    // meantime shows only when the next statement fails.
    if (db.isOpen() || db.open())
        return {};
    return Failure{why(db.lastError())};
}

} // namespace

// Stores all the batches in one transaction and tells for each whether it was new. If the second
// of three is in the archive already, the result is {true, false, true}. After a failure none of
// them is stored, no flags are returned, and the whole call may be repeated.
Result<std::vector<bool>> Archive::store(std::span<const Archived_Batch> batches)
{
    QSqlDatabase db = connection_->db();
    if (Result<> open = reopened(db); !open)
        return Failure{open.reason()};
    std::vector<bool> added(batches.size(), false);
    // One time for the whole call, so its batches share stored_at and only their id tells their
    // order.
    const QString now = time_text(QDateTime::currentDateTimeUtc());
    const Result<> stored =
        in_transaction(db, connection_->dialect, address_.path, wait_, [&]() -> Result<> {
            QSqlQuery insert(db);
            // No conflict target: DO NOTHING then needs no right to read the table.
            if (!insert.prepare(
                    QStringLiteral("INSERT INTO %1 (machine, file, byte_offset, chain, "
                                   "previous_chain, bytes, stored_at, read_from) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
                        .arg(connection_->table("batches"))))
                return Failure{why(insert.lastError())};
            // The statement is prepared once and run for each batch. Binding by position
            // overwrites the values of the batch before, so all eight must be bound in each round.
            for (std::size_t i = 0; i < batches.size(); ++i) {
                const Archived_Batch& b = batches[i];
                insert.bindValue(0, text_of(b.key.machine));
                insert.bindValue(1, text_of(b.key.file));
                insert.bindValue(2, b.key.offset);
                insert.bindValue(3, bytes_of(b.key.chain));
                insert.bindValue(4, bytes_of(b.previous_chain));
                insert.bindValue(5, bytes_of(b.bytes));
                insert.bindValue(6, now);
                insert.bindValue(7, text_of(b.read_from));
                if (!insert.exec())
                    return Failure{why(insert.lastError())};
                // A batch passed over by DO NOTHING affects no row and is no error.
                added[i] = insert.numRowsAffected() > 0;
            }
            return {};
        });
    if (!stored)
        return Failure{stored.reason()};
    return added;
}

// Writes one event in a transaction of its own. An event that conflicts with a stored row is
// passed over and still counts as recorded, so a caller that is unsure may send it again.
Result<> Archive::record(const Tampering_Event& event)
{
    QSqlDatabase db = connection_->db();
    if (Result<> open = reopened(db); !open)
        return open;
    return in_transaction(db, connection_->dialect, address_.path, wait_, [&]() -> Result<> {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO %1 (machine, file, seen_at, what) VALUES (?, ?, "
                                      "?, ?) ON CONFLICT DO NOTHING")
                           .arg(connection_->table("tampering")));
        insert.addBindValue(text_of(event.machine));
        insert.addBindValue(text_of(event.file));
        insert.addBindValue(time_text(event.time));
        insert.addBindValue(text_of(event.what));
        if (!insert.exec())
            return Failure{why(insert.lastError())};
        return {};
    });
}

// Replaces what the archive knows of this machine. In SQLite its old rows are deleted and the new
// ones inserted within one transaction, so a reader never finds the machine missing in between,
// and a file no longer watched disappears.
Result<> Archive::report_status(const Machine_Status& status)
{
    QSqlDatabase db = connection_->db();
    if (Result<> open = reopened(db); !open)
        return open;
    // A machine that watches nothing still says it is alive: one row without a file.
    std::vector<Watched_File> rows = status.files;
    if (rows.empty())
        rows.push_back({});
    return in_transaction(db, connection_->dialect, address_.path, wait_, [&]() -> Result<> {
        QSqlQuery query(db);
        if (connection_->dialect == Dialect::postgresql) {
            // For PostgreSQL all the rows travel in a single call of a function in the database,
            // as a JSON array such as [{"file":"a","state":"running"}]. The keys and the state
            // names are therefore part of what that function has to understand.
            QJsonArray files;
            for (const Watched_File& f : rows)
                files.append(
                    QJsonObject{{QStringLiteral("file"), f.file},
                                {QStringLiteral("state"), state_names[std::size_t(f.state)]}});
            query.prepare(QStringLiteral("SELECT %1(?, ?, ?)")
                              .arg(connection_->table(archive_schema::replace_status)));
            query.addBindValue(text_of(status.machine));
            query.addBindValue(time_text(status.heard_at));
            query.addBindValue(
                QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Compact)));
            if (!query.exec())
                return Failure{why(query.lastError())};
            return {};
        }
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE machine = ?")
                          .arg(connection_->table("machine_status")));
        query.addBindValue(text_of(status.machine));
        if (!query.exec())
            return Failure{why(query.lastError())};
        query.prepare(
            QStringLiteral("INSERT INTO %1 (machine, heard_at, file, state) VALUES (?, ?, "
                           "?, ?) ON CONFLICT DO NOTHING")
                .arg(connection_->table("machine_status")));
        // Each row gets the same heard_at. machines() relies on it, as it keeps only the rows that
        // carry a machine's latest time.
        for (const Watched_File& f : rows) {
            query.bindValue(0, text_of(status.machine));
            query.bindValue(1, time_text(status.heard_at));
            query.bindValue(2, text_of(f.file));
            query.bindValue(3, state_names[std::size_t(f.state)]);
            if (!query.exec())
                return Failure{why(query.lastError())};
        }
        return {};
    });
}

namespace {

// The common path of the reads: opens the connection if needed, binds the values in the order of
// the placeholders and runs the statement. The query comes back before its first row, so the
// caller has to call next() first.
Result<QSqlQuery> select(QSqlDatabase& db, const QString& statement,
                         const QVariantList& values = {})
{
    if (Result<> open = reopened(db); !open)
        return Failure{open.reason()};
    QSqlQuery query(db);
    // Set before the statement is prepared, as Qt asks. Rows already passed need not be kept,
    // which matters for batches full of bytes; in return callers can only move on with next().
    query.setForwardOnly(true);
    const bool done = query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed prepare is looked at only here, after the binding, and exec() is then not tried.
    // The text of the error is taken before the connection is closed.
    if (!done || !query.exec()) {
        const QString failed = why(query.lastError());
        if (db.driverName() == u"QPSQL")
            db.close();
        return Failure{failed};
    }
    return query;
}

} // namespace

// For SQLite the mode decides, as open() left it, so a file the user may not write gives false.
// For PostgreSQL the server is asked about the right to insert into the batches table only; the
// other tables are not covered by the answer.
Result<bool> Archive::may_store()
{
    if (connection_->dialect == Dialect::sqlite)
        return mode_ == Mode::read_write;
    QSqlDatabase db = connection_->db();
    Result<QSqlQuery> selected =
        select(db, QStringLiteral("SELECT has_table_privilege('%1', 'INSERT')")
                       .arg(connection_->table("batches")));
    if (!selected)
        return Failure{selected.reason()};
    return selected.value().next() && selected.value().value(0).toBool();
}

// All batches, in the order of their ids.
Result<std::vector<Archived_Batch>> Archive::batches()
{
    return select_batches(QStringLiteral("ORDER BY id"));
}

// Leaves out the batches without a machine name. store() writes a missing name as an empty text
// and not as NULL, which is why a plain comparison is enough.
Result<std::vector<Archived_Batch>> Archive::collected_batches()
{
    return select_batches(QStringLiteral("WHERE machine <> '' ORDER BY id"));
}

// The bound is inclusive: a batch stored at exactly since is returned, so a caller that passes the
// last time it saw gets the batches of that millisecond again. In return none that share it are
// lost.
Result<std::vector<Archived_Batch>> Archive::collected_batches_since(const QDateTime& since)
{
    // In the order of stored_at, which is the order stored, so that the index serves both.
    return select_batches(QStringLiteral("WHERE stored_at >= ? AND machine <> '' ORDER BY "
                                         "stored_at, id"),
                          {time_text(since)});
}

// The first argument becomes part of the SQL text as it stands, so it must be fixed text from the
// code; anything that varies goes through values and a placeholder.
Result<std::vector<Archived_Batch>> Archive::select_batches(const QString& where_and_order,
                                                            const QVariantList& values)
{
    QSqlDatabase db = connection_->db();
    Result<QSqlQuery> selected =
        select(db,
               QStringLiteral("SELECT machine, file, byte_offset, chain, "
                              "previous_chain, bytes, stored_at, read_from FROM %1 %2")
                   .arg(connection_->table("batches"), where_and_order),
               values);
    if (!selected)
        return Failure{selected.reason()};
    QSqlQuery& query = selected.value();
    std::vector<Archived_Batch> batches;
    // The numbers follow the order of the columns in the SELECT above, and both have to be changed
    // together.
    while (query.next()) {
        Archived_Batch& b = batches.emplace_back();
        b.key.machine = query.value(0).toString();
        b.key.file = query.value(1).toString();
        b.key.offset = query.value(2).toLongLong();
        b.key.chain = query.value(3).toByteArray();
        b.previous_chain = query.value(4).toByteArray();
        b.bytes = query.value(5).toByteArray();
        b.stored_at = time_of(query.value(6));
        b.read_from = query.value(7).toString();
    }
    // next() returns false at the end and also when fetching fails. Without this test a connection
    // lost halfway would pass for a shorter archive; with it the rows read so far are dropped and
    // the failure is reported.
    if (query.lastError().isValid())
        return Failure{why(query.lastError())};
    return batches;
}

// Oldest first; events of the same moment are ordered by machine and file, so that the list comes
// out alike each time.
Result<std::vector<Tampering_Event>> Archive::tampering_events()
{
    QSqlDatabase db = connection_->db();
    Result<QSqlQuery> selected =
        select(db, QStringLiteral("SELECT machine, file, seen_at, what FROM %1 ORDER BY "
                                  "seen_at, machine, file")
                       .arg(connection_->table("tampering")));
    if (!selected)
        return Failure{selected.reason()};
    QSqlQuery& query = selected.value();
    std::vector<Tampering_Event> events;
    while (query.next())
        events.push_back({query.value(0).toString(), query.value(1).toString(),
                          time_of(query.value(2)), query.value(3).toString()});
    if (query.lastError().isValid())
        return Failure{why(query.lastError())};
    return events;
}

Result<std::vector<Machine_Status>> Archive::machines()
{
    QSqlDatabase db = connection_->db();
    const QString status = connection_->table("machine_status");
    // The inner query finds the latest time of each machine and the join keeps only the rows that
    // carry it: with rows from 10:00 and 10:05, those from 10:00 fall away. Both places marked %1
    // are filled by the one arg().
    Result<QSqlQuery> selected =
        select(db, QStringLiteral("SELECT s.machine, s.heard_at, s.file, s.state FROM "
                                  "%1 s JOIN (SELECT machine, max(heard_at) AS last "
                                  "FROM %1 GROUP BY machine) m ON s.machine = "
                                  "m.machine AND s.heard_at = m.last ORDER BY "
                                  "s.machine, s.id")
                       .arg(status));
    if (!selected)
        return Failure{selected.reason()};
    QSqlQuery& query = selected.value();
    std::vector<Machine_Status> machines;
    while (query.next()) {
        const QString machine = query.value(0).toString();
        // Only the last machine in the list is compared, which works because the rows come ordered
        // by machine; in another order one machine would appear several times.
        if (machines.empty() || machines.back().machine != machine)
            machines.push_back({machine, time_of(query.value(1)), {}});
        // The row with an empty file name is the sign of life that report_status() writes for a
        // machine that watches nothing. It yields a machine with its time and an empty list of
        // files.
        if (const QString file = query.value(2).toString(); !file.isEmpty())
            machines.back().files.push_back({file, state_of(query.value(3).toString())});
    }
    if (query.lastError().isValid())
        return Failure{why(query.lastError())};
    return machines;
}

} // namespace kvizbor
