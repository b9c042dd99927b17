/*
 * Keeps attempts and their responses in a SQLite file and reads them back, over one named Qt SQL
 * connection that the methods share. Opening checks the file step by step, from its existence to
 * its schema number, and builds the tables only in a database that is still empty. Storing runs in
 * one transaction, where an attempt is skipped, added, or added in place of lesser copies of
 * itself. Loading reads both tables in the same order and joins them in memory. Failures come back
 * as text for the user.
 */
#include "archive.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <vector>

namespace kvizbor {
namespace {

// "KVZR" in the header of the database file tells an archive from any other SQLite database.
constexpr qint64 application_id = 0x4B565A52;
// Written into the file when it is created and compared for equality when it is opened, so raising
// it makes the archives already written refuse to open.
constexpr int schema_version = 1;

// Only content_key is unique; several attempts may share a header_key, which store uses to find
// related ones. A NULL percent means an attempt without a summary, and a NULL argument a response
// without one, so neither may be replaced by 0 or an empty text.
const char* const schema[] = {
    "CREATE TABLE attempts ("
    " id INTEGER PRIMARY KEY,"
    " content_key TEXT NOT NULL UNIQUE,"
    " header_key TEXT NOT NULL,"
    " test TEXT NOT NULL,"
    " file TEXT NOT NULL,"
    " header_line INTEGER NOT NULL,"
    " date TEXT NOT NULL,"
    " time TEXT NOT NULL,"
    " answer_order TEXT NOT NULL,"
    " class TEXT NOT NULL,"
    " number TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " percent INTEGER,"
    " grade TEXT,"
    " answer_count INTEGER NOT NULL,"
    " finished INTEGER NOT NULL,"
    " damage TEXT,"
    " stored_at TEXT NOT NULL)",
    "CREATE INDEX attempts_by_header ON attempts (header_key)",
    "CREATE INDEX attempts_by_test ON attempts (test, date, time)",
    "CREATE TABLE responses ("
    " attempt INTEGER NOT NULL REFERENCES attempts (id) ON DELETE CASCADE,"
    " question INTEGER NOT NULL,"
    " answer TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " validity INTEGER NOT NULL,"
    " weight REAL NOT NULL,"
    " seconds INTEGER NOT NULL,"
    " tries INTEGER NOT NULL,"
    " help TEXT NOT NULL,"
    " argument TEXT,"
    " PRIMARY KEY (attempt, question))",
};

QString why(const QSqlError& error)
{
    return error.text().trimmed();
}

// Qt binds a null QString as NULL: an empty text is bound as the empty text.
QVariant text_of(const QString& text)
{
    // The NOT NULL columns would refuse a null QString bound as it is.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Keeps "absent" apart from "empty": an attempt with a summary but an empty grade stores an empty
// text, one without a summary stores NULL.
QVariant text_or_null(bool present, const QString& text)
{
    return present ? text_of(text) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

// Takes only the name; open registers the connection under it afterwards.
Archive::Archive(QString connection) : connection_(std::move(connection)) {}

// Also runs when open gives up halfway, since the archive there is owned before its connection is
// added.
Archive::~Archive()
{
    {
        // The inner block ends the life of db before removeDatabase, because Qt requires that no
        // QSqlDatabase object still refers to a connection being removed. The false looks the
        // connection up without opening it.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

// Returns the archive ready for use, or nullptr with error set. Each check relies on the ones
// before it, and nothing is written to a file that holds anything until it has proved to be an
// archive of this schema.
std::unique_ptr<Archive> Archive::open(const QString& path, Mode mode, QString& error)
{
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (mode == Mode::read_only && !existed) {
        error = QStringLiteral("%1: архивът не съществува").arg(path);
        return nullptr;
    }
    // A missing path gets past this in read_write mode, since SQLite creates the file itself; a
    // folder does not.
    if (existed && !info.isFile()) {
        error = QStringLiteral("%1: не е файл").arg(path);
        return nullptr;
    }
    // Declared before db and query, so that on an early return those are destroyed first and the
    // destructor can then remove the connection. The name is fixed, so only one archive may be
    // open at a time: a second would take over the connection of the first.
    std::unique_ptr<Archive> archive(new Archive(QStringLiteral("kvizbor-archive")));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), archive->connection_);
    if (!db.isValid()) {
        error = QStringLiteral("няма драйвер за SQLite (пакетът libqt6sql6-sqlite)");
        return nullptr;
    }
    db.setDatabaseName(path);
    // The options count only at the moment of opening, so they are set before open().
    if (mode == Mode::read_only)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        error = QStringLiteral("%1: архивът не се отваря: %2").arg(path, why(db.lastError()));
        return nullptr;
    }
    QSqlQuery query(db);
    // A file that is not a database, or a database whose pages are damaged, fails here.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next() ||
        query.value(0).toString() != u"ok") {
        // If the check could not run, the query carries an error; if it ran and found damage,
        // there is no error and the first row describes the damage.
        const QString detail =
            query.lastError().isValid() ? why(query.lastError()) : query.value(0).toString();
        error = QStringLiteral("%1: повреден архив или файл, който не е база от данни (%2); "
                               "файлът не е променен")
                    .arg(path, detail);
        return nullptr;
    }
    // A read that fails gives -1 here and below, which matches no accepted value, so the file is
    // refused and not taken for a new one.
    query.exec(QStringLiteral("PRAGMA application_id"));
    const qint64 id = query.next() ? query.value(0).toLongLong() : -1;
    query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    const qint64 objects = query.next() ? query.value(0).toLongLong() : -1;
    // Both conditions are needed to call a database new. Databases of other programs often have
    // the id 0 as well, and the object count keeps the tables from being created among theirs.
    if (id == 0 && objects == 0) {
        if (mode == Mode::read_only) {
            error = QStringLiteral("%1: архивът е празен").arg(path);
            return nullptr;
        }
        if (auto failed = archive->create_schema()) {
            error = QStringLiteral("%1: %2").arg(path, *failed);
            return nullptr;
        }
        return archive;
    }
    if (id != application_id) {
        error = QStringLiteral("%1: базата от данни не е архив на kvizbor-report; файлът не е "
                               "променен")
                    .arg(path);
        return nullptr;
    }
    query.exec(QStringLiteral("PRAGMA user_version"));
    const int version = query.next() ? query.value(0).toInt() : -1;
    if (version != schema_version) {
        error = QStringLiteral("%1: архивът е от друга версия (%2); файлът не е променен")
                    .arg(path)
                    .arg(version);
        return nullptr;
    }
    // SQLite keeps this setting per connection and not in the file, so every opening has to turn
    // it on. Without it the DELETE in store would leave the responses of the deleted attempt
    // behind.
    query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return archive;
}

// Creates the tables and sets both header marks in one transaction, so a failure leaves the
// database empty with id 0, and the next opening can try again. Returns the error text, or nullopt
// on success.
std::optional<QString> Archive::create_schema()
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    QSqlQuery query(db);
    if (!db.transaction())
        return why(db.lastError());
    QStringList statements;
    for (const char* statement : schema)
        statements.append(QString::fromLatin1(statement));
    statements.append(QStringLiteral("PRAGMA application_id = %1").arg(application_id));
    statements.append(QStringLiteral("PRAGMA user_version = %1").arg(schema_version));
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            const QString failed = why(query.lastError());
            db.rollback();
            return failed;
        }
    }
    if (!db.commit())
        return why(db.lastError());
    query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return std::nullopt;
}

// Each attempt is first looked up by its content, then compared with the stored ones that share
// its header, and only then inserted. Earlier inserts of the same transaction are visible to these
// lookups, so duplicates within one call are caught too. A failure anywhere undoes the whole call
// and leaves added at 0.
std::optional<QString> Archive::store(std::span<const Read_Attempt> attempts, int& added)
{
    added = 0;
    QSqlDatabase db = QSqlDatabase::database(connection_);
    if (!db.transaction())
        return why(db.lastError());
    // Prepared once and bound anew for every attempt.
    QSqlQuery known(db);
    QSqlQuery same_header(db);
    QSqlQuery drop(db);
    QSqlQuery insert(db);
    QSqlQuery response(db);
    known.prepare(QStringLiteral("SELECT 1 FROM attempts WHERE content_key = ?"));
    // The responses are only counted, not read: the comparison below needs how many there are, not
    // what they say.
    same_header.prepare(
        QStringLiteral("SELECT id, test, class, number, name, percent IS NOT NULL, finished, "
                       "(SELECT count(*) FROM responses WHERE attempt = attempts.id) "
                       "FROM attempts WHERE header_key = ?"));
    drop.prepare(QStringLiteral("DELETE FROM attempts WHERE id = ?"));
    insert.prepare(QStringLiteral(
        "INSERT INTO attempts (content_key, header_key, test, file, header_line, date, time, "
        "answer_order, class, number, name, percent, grade, answer_count, finished, damage, "
        "stored_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    response.prepare(QStringLiteral(
        "INSERT INTO responses (attempt, question, answer, key, validity, weight, seconds, tries, "
        "help, argument) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Taken once, so all attempts added by one call carry the same UTC time.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // Resets added as well, because it may already count attempts that the rollback takes back.
    const auto failed = [&](const QSqlQuery& query) {
        const QString text = why(query.lastError());
        db.rollback();
        added = 0;
        return text;
    };
    for (const Read_Attempt& a : attempts) {
        const QString key = QString::fromLatin1(attempt_key(a));
        const QString header = QString::fromLatin1(header_key(a));
        known.addBindValue(key);
        if (!known.exec())
            return failed(known);
        if (known.next())
            continue;
        // The attempts stored with the same header line, as the reader tells a piece of an
        // attempt from the whole one (see drop_repeated_attempts): a header alone is kept
        // unless its attempt is already here, whole or alone; an unfinished attempt unless it
        // is a piece of one stored finished. What arrives replaces the header alone of its
        // attempt, and, once finished, the pieces of it stored before.
        same_header.addBindValue(header);
        if (!same_header.exec())
            return failed(same_header);
        bool stored_already = false;
        std::vector<qint64> replaced;
        while (same_header.next()) {
            // Filled only as far as the comparison needs. The responses are blank entries whose
            // number alone is true, so nothing may be concluded from their answers.
            Read_Attempt stored;
            stored.date = a.date; // the same header key
            stored.time = a.time;
            stored.answer_order = a.answer_order;
            stored.test = same_header.value(1).toString();
            stored.class_name = same_header.value(2).toString();
            stored.number = same_header.value(3).toString();
            stored.name = same_header.value(4).toString();
            stored.has_summary = same_header.value(5).toBool();
            stored.finished = same_header.value(6).toBool();
            stored.responses.resize(std::size_t(same_header.value(7).toLongLong()));
            // Example: with 20 answers stored as finished, an unfinished piece of 12 is skipped.
            // The other way round, the finished 20 arrive and the stored 12 go into replaced. An
            // unfinished attempt with a summary replaces only a header alone, never another
            // unfinished attempt.
            if (!a.has_summary || (!a.finished && stored.finished && part_of(a, stored)))
                stored_already = true;
            else if (a.finished ? !stored.finished && part_of(stored, a) : !stored.has_summary)
                replaced.push_back(same_header.value(0).toLongLong());
        }
        // Decided after all rows are seen, so that nothing gathered in replaced is deleted when
        // another row shows the attempt is already held.
        if (stored_already)
            continue;
        // The responses go with their attempt through ON DELETE CASCADE.
        for (const qint64 id : replaced) {
            drop.addBindValue(id);
            if (!drop.exec())
                return failed(drop);
        }
        // The order must match the column list of the insert statement: 17 values for 17
        // placeholders.
        const QVariant values[] = {key,
                                   header,
                                   text_of(a.test),
                                   text_of(a.file),
                                   a.line,
                                   a.date.toString(Qt::ISODate),
                                   a.time.toString(Qt::ISODate),
                                   text_of(a.answer_order),
                                   text_of(a.class_name),
                                   text_of(a.number),
                                   text_of(a.name),
                                   a.has_summary ? QVariant(a.percent)
                                                 : QVariant(QMetaType(QMetaType::Int)),
                                   text_or_null(a.has_summary, a.grade),
                                   a.answer_count,
                                   a.finished ? 1 : 0,
                                   text_or_null(a.damaged(), a.damage),
                                   now};
        for (const QVariant& value : values)
            insert.addBindValue(value);
        if (!insert.exec())
            return failed(insert);
        // Read before the responses are inserted, as it gives the id of the latest insert. The
        // column id is the rowid, so this is the value responses.attempt refers to.
        const QVariant id = insert.lastInsertId();
        // The responses of the attempt in one batch: Qt binds a value list per column, not a
        // value per row and column.
        std::array<QVariantList, 10> columns;
        for (QVariantList& column : columns)
            column.reserve(qsizetype(a.responses.size()));
        for (std::size_t q = 0; q < a.responses.size(); ++q) {
            const Read_Response& r = a.responses[q];
            // The list of arguments may be shorter than the responses; what lies past its end
            // counts as absent and is stored as NULL.
            const std::optional<QString> argument =
                q < a.arguments.size() ? a.arguments[q] : std::nullopt;
            columns[0].append(id);
            // Questions are numbered from 1: the response at index 0 is stored as question 1.
            columns[1].append(int(q + 1));
            columns[2].append(code_digits(r.answer, a.answer_count));
            columns[3].append(code_digits(r.key, a.answer_count));
            columns[4].append(int(r.validity));
            columns[5].append(r.weight);
            columns[6].append(r.seconds);
            columns[7].append(r.tries);
            columns[8].append(QString::fromLatin1(r.help.data(), qsizetype(r.help.size())));
            columns[9].append(text_or_null(argument.has_value(), argument.value_or(QString())));
        }
        if (!a.responses.empty()) {
            // Bound in placeholder order. For an attempt of 3 responses these are ten lists of
            // three entries, and all lists must have the same length.
            for (const QVariantList& column : columns)
                response.addBindValue(column);
            if (!response.execBatch())
                return failed(response);
        }
        ++added;
    }
    if (!db.commit()) {
        // Read before the rollback, which could replace the last error of the connection.
        const QString text = why(db.lastError());
        db.rollback();
        added = 0;
        return text;
    }
    return std::nullopt;
}

// Appends to attempts and leaves what the vector already holds in place. When the second query
// fails, the attempts are already appended without their responses.
std::optional<QString> Archive::load(std::vector<Read_Attempt>& attempts)
{
    QSqlDatabase db = QSqlDatabase::database(connection_);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT id, test, file, header_line, date, time, answer_order, class, number, name, "
            "percent, grade, answer_count, damage FROM attempts ORDER BY id")))
        return why(query.lastError());
    // Runs parallel to the attempts appended here and ascends, as the query orders by id; the join
    // below depends on that.
    std::vector<qint64> ids;
    while (query.next()) {
        Read_Attempt& a = attempts.emplace_back();
        ids.push_back(query.value(0).toLongLong());
        a.test = query.value(1).toString();
        a.file = query.value(2).toString();
        a.line = query.value(3).toLongLong();
        a.date = QDate::fromString(query.value(4).toString(), Qt::ISODate);
        a.time = QTime::fromString(query.value(5).toString(), Qt::ISODate);
        a.answer_order = query.value(6).toString();
        a.class_name = query.value(7).toString();
        a.number = query.value(8).toString();
        a.name = query.value(9).toString();
        // The NULL has to be tested by itself, because toInt turns it into 0, which is also a
        // possible percent.
        a.has_summary = !query.value(10).isNull();
        a.percent = query.value(10).toInt();
        a.grade = query.value(11).toString();
        a.answer_count = query.value(12).toInt();
        a.damage = query.value(13).toString();
    }
    if (!query.exec(QStringLiteral("SELECT attempt, question, answer, key, validity, weight, "
                                   "seconds, tries, help, argument "
                                   "FROM responses ORDER BY attempt, question")))
        return why(query.lastError());
    // Moves only forward, since both results ascend by attempt. With ids 3, 7, 9, a response of
    // attempt 7 steps past 3 and stops at 7, where it stays for the other responses of that
    // attempt.
    std::size_t at = 0;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        while (at < ids.size() && ids[at] < id)
            ++at;
        // A response whose attempt is not among the ids is passed over.
        if (at == ids.size() || ids[at] != id)
            continue;
        // The difference is the number of attempts held before the call. With 5 before and 3
        // loaded, at = 1 gives index 8 - 3 + 1 = 6, the second one loaded.
        Read_Attempt& a = attempts[attempts.size() - ids.size() + at];
        // The question number is not used: the order of the rows puts question 1 at index 0, as
        // store numbered them.
        Read_Response& r = a.responses.emplace_back();
        r.answer = code_of_digits(query.value(2).toString());
        r.key = code_of_digits(query.value(3).toString());
        r.validity = static_cast<std::int8_t>(query.value(4).toInt());
        r.weight = query.value(5).toDouble();
        r.seconds = query.value(6).toInt();
        r.tries = query.value(7).toInt();
        const QString help = query.value(8).toString();
        // The size of r.help decides: a longer stored text is cut, a shorter one is filled up with
        // '0'.
        for (std::size_t i = 0; i < r.help.size(); ++i)
            r.help[i] = i < std::size_t(help.size())
                            ? static_cast<char>(help[qsizetype(i)].unicode())
                            : '0';
        // Adds an entry for every response, absent or not, so that arguments and responses share
        // their indexes.
        a.arguments.push_back(query.value(9).isNull() ? std::nullopt
                                                      : std::optional(query.value(9).toString()));
    }
    return std::nullopt;
}

} // namespace kvizbor
