#include "archive/archive.h"
#include "archive/archive_init.h"

#include "common/code_page.h"
#include "grading/results.h"
#include "support/qstring_printer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace kvizbor {
namespace {

using namespace Qt::StringLiterals;

QByteArray header(QChar separator = u',', QTime time = QTime(9, 30, 5))
{
    return results_header_bytes(separator, QDate(2026, 12, 22), time, u"3142");
}

QByteArray records(const QString& name, QChar separator = u',', int percent = 67)
{
    Results_Records r;
    r.Test_Id = QStringLiteral("ZX_TEMA5");
    r.student = {name, QStringLiteral("10а"), QStringLiteral(" 7")};
    r.Answer_Count = 4;
    r.Percent_Correct = static_cast<std::int16_t>(percent);
    r.grade = QStringLiteral("Добър (4.00)");
    r.questions.push_back({{QStringLiteral("010000"), QStringLiteral("010000"), QStringLiteral("1"),
                            12, 1, QStringLiteral("00000")},
                           QStringLiteral("защото\r\nтака")});
    r.questions.push_back({{QStringLiteral("000000"), QStringLiteral("100000"), QStringLiteral("2"),
                            0, 0, QStringLiteral("00000")},
                           std::nullopt});
    return results_records_bytes(separator, r);
}

// ---- Where batches begin -------------------------------------------------------------------

struct Piece {
    QByteArray bytes;
    bool begins = true; // a batch of its own; else the end of the batch before it
    Batch_Span::Kind kind = Batch_Span::Kind::other;
};

struct Split_Case {
    const char* name;
    std::vector<Piece> pieces;
    QByteArray torn_tail; // never in a batch
};

using K = Batch_Span::Kind;

std::vector<Split_Case> split_cases()
{
    const QByteArray summary_and_questions = records(QStringLiteral("Петров"));
    const qsizetype summary_end = summary_and_questions.indexOf("\r\n") + 2;
    const QByteArray summary = summary_and_questions.first(summary_end);
    const QByteArray questions = summary_and_questions.sliced(summary_end);
    const QByteArray tab_records = records(QStringLiteral("Петров"), u'\t');
    return {
        {"nothing", {}, {}},
        {"a line still being written", {}, header().chopped(5)},
        {"a header alone", {{header(), true, K::header}}, {}},
        {"an attempt",
         {{header(), true, K::header}, {summary_and_questions, true, K::summary}},
         {}},
        {"tab separated, then a header cut short",
         {{header(u'\t'), true, K::header}, {tab_records, true, K::summary}},
         header(u'\t').first(20)},
        {"two attempts, the second running",
         {{header(), true, K::header},
          {summary, true, K::summary},
          {questions, false},
          {header(u',', QTime(9, 50, 0)), true, K::header}},
         {}},
        {"foreign lines before the first header",
         {{"notes of the teacher\r\nmore\r\n", true, K::other}, {header(), true, K::header}},
         {}},
        {"a line that only starts like a title",
         {{header(), true, K::header},
          {to_1251(results_layout::header_title) + "X,\r\n", false},
          {summary_and_questions, true, K::summary}},
         "tail without CR LF"},
    };
}

TEST(archive_split, batches_begin_at_headers_and_summaries)
{
    for (const Split_Case& c : split_cases()) {
        QByteArray bytes;
        std::vector<Batch_Span> expected;
        for (const Piece& p : c.pieces) {
            if (p.begins)
                expected.push_back({bytes.size(), 0, p.kind});
            bytes += p.bytes;
            expected.back().size = bytes.size() - expected.back().offset;
        }
        bytes += c.torn_tail;
        const std::vector<Batch_Span> spans = split_batches(bytes);
        ASSERT_EQ(spans.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].offset, expected[i].offset) << c.name << " batch " << i;
            EXPECT_EQ(spans[i].size, expected[i].size) << c.name << " batch " << i;
            EXPECT_EQ(spans[i].kind, expected[i].kind) << c.name << " batch " << i;
        }
    }
}

TEST(archive_split, chains_hash_the_file_up_to_the_end_of_each_batch)
{
    const QByteArray bytes = header() + records(QStringLiteral("Петров")) + header().first(9);
    const std::vector<Archived_Batch> batches =
        batches_of(QStringLiteral("m1"), QStringLiteral("/TEST/ZX_TEMA501.CSV"), bytes);
    ASSERT_EQ(batches.size(), 2u);
    QByteArray previous;
    for (const Archived_Batch& b : batches) {
        const qint64 end = b.key.offset + b.bytes.size();
        EXPECT_EQ(b.bytes, bytes.sliced(b.key.offset, b.bytes.size()));
        EXPECT_EQ(b.key.chain,
                  QCryptographicHash::hash(bytes.first(end), QCryptographicHash::Sha256));
        EXPECT_EQ(b.previous_chain, previous);
        previous = b.key.chain;
    }
}

TEST(archive_compare, the_lines_a_file_changed)
{
    const QByteArray archived = header() + records(QStringLiteral("Петров"));
    const std::vector<QByteArrayView> lines = [&] {
        std::vector<QByteArrayView> l;
        for (qsizetype start = 0, end; (end = archived.indexOf("\r\n", start)) >= 0;
             start = end + 2)
            l.push_back(QByteArrayView(archived).sliced(start, end - start));
        return l;
    }();
    const QString summary = from_1251(lines[1]);
    QByteArray better = archived;
    better.replace(to_1251(u"Добър (4.00)"), to_1251(u"Отличен (6.00)"));
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<Line_Difference> expected;
    };
    const Case cases[] = {
        {"the same", archived, {}},
        {"a grade changed",
         better,
         {{2, summary, QString(summary).replace(u"Добър (4.00)"_s, u"Отличен (6.00)"_s)}}},
        {"cut short inside a line",
         archived.first(archived.size() - 4),
         {{qint64(lines.size()), from_1251(lines.back()), from_1251(lines.back().chopped(2))}}},
        {"a line appended", archived + "x\r\n", {{qint64(lines.size() + 1), QString(), u"x"_s}}},
        {"emptied", QByteArray(),
         [&] {
             std::vector<Line_Difference> all;
             for (std::size_t i = 0; i < lines.size(); ++i)
                 all.push_back({qint64(i + 1), from_1251(lines[i]), QString()});
             return all;
         }()},
    };
    for (const Case& c : cases) {
        const std::vector<Line_Difference> found = differing_lines(archived, c.file);
        EXPECT_EQ(found, c.expected) << c.what;
        for (const Line_Difference& d : found)
            EXPECT_EQ(d.archived.isNull(), qsizetype(d.line) > qsizetype(lines.size())) << c.what;
    }
}

// ---- Addresses -------------------------------------------------------------------------------

TEST(archive_address, paths_and_urls)
{
    QTemporaryDir folder;
    const QString password_file = folder.filePath(QStringLiteral("pw"));
    QFile file(password_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("s3cret:x\r\nsecond line\n");
    file.close();

    struct Case {
        QString given;
        QString password_file;
        bool ok;
        Archive_Address::Kind kind;
        QString host;
        int port;
        QString user;
        QString database;
        QString password;
    };
    using A = Archive_Address::Kind;
    const Case cases[] = {
        {QStringLiteral("/var/lib/kvizbor/archive.sqlite"),
         {},
         true,
         A::sqlite,
         {},
         5432,
         {},
         {},
         {}},
        {QStringLiteral("postgresql://kvizbor_collect@10.0.0.1:5433/school"), password_file, true,
         A::postgresql, QStringLiteral("10.0.0.1"), 5433, QStringLiteral("kvizbor_collect"),
         QStringLiteral("school"), QStringLiteral("s3cret:x")},
        {QStringLiteral("postgresql://t:p%40ss@server/school"), password_file, true, A::postgresql,
         QStringLiteral("server"), 5432, QStringLiteral("t"), QStringLiteral("school"),
         QStringLiteral("p@ss")},
        {QStringLiteral("postgresql://t@localhost/school?host=/run/postgresql"),
         {},
         true,
         A::postgresql,
         QStringLiteral("/run/postgresql"),
         5432,
         QStringLiteral("t"),
         QStringLiteral("school"),
         {}},
        {QStringLiteral("postgresql://t@server/"), {}, false, A::postgresql, {}, 0, {}, {}, {}},
        {QStringLiteral("postgresql://t@server/db?sslmode=disable"),
         {},
         false,
         A::postgresql,
         {},
         0,
         {},
         {},
         {}},
        {QStringLiteral("postgresql://t@server/db"),
         folder.filePath(QStringLiteral("none")),
         false,
         A::postgresql,
         {},
         0,
         {},
         {},
         {}},
        {QString(), {}, false, A::sqlite, {}, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const Result<Archive_Address> a = parse_archive_address(c.given, c.password_file);
        ASSERT_EQ(a.ok(), c.ok) << c.given.toStdString() << (a ? "" : a.reason().toStdString());
        if (!a) {
            EXPECT_FALSE(a.reason().contains(u"s3cret")) << a.reason().toStdString();
            continue;
        }
        EXPECT_EQ(a->kind, c.kind);
        EXPECT_EQ(a->kind == A::sqlite ? a->path : a->host, c.kind == A::sqlite ? c.given : c.host);
        if (c.kind == A::sqlite)
            continue;
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->user, c.user);
        EXPECT_EQ(a->database, c.database);
        EXPECT_EQ(a->password, c.password);
        EXPECT_TRUE(c.password.isEmpty() || !a->shown().contains(c.password))
            << a->shown().toStdString();
    }
}

// ---- Storing and reading, in SQLite and in PostgreSQL ------------------------------------------

enum class Database { sqlite, postgresql };

// The superuser's socket URL of the test server that CTest started (see CMakeLists.txt), from
// the file the server's fixture wrote it to; empty without one.
QString server_url()
{
    QFile file(qEnvironmentVariable("KVIZBOR_TEST_PG_URL_FILE"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Runs one statement as the superuser, on the server's own database or the one named.
Result<> as_superuser(const QString& statement,
                      const QString& database = QStringLiteral("postgres"))
{
    Result<Archive_Address> a = parse_archive_address(server_url());
    if (!a)
        return Failure{a.reason()};
    const QString name = QStringLiteral("superuser");
    Result<> done;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(a->host);
        db.setPort(a->port);
        db.setUserName(a->user);
        db.setDatabaseName(database);
        if (!db.open())
            done = Failure{db.lastError().text()};
        else if (QSqlQuery query(db); !query.exec(statement))
            done = Failure{query.lastError().text()};
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

class archive_store : public testing::TestWithParam<Database> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        if (GetParam() == Database::sqlite) {
            address_.path = folder_.filePath(QStringLiteral("archive.sqlite"));
            return;
        }
        if (server_url().isEmpty())
            GTEST_SKIP() << "no test PostgreSQL server (KVIZBOR_TEST_PG_URL_FILE)";
        Result<Archive_Address> server = parse_archive_address(server_url());
        ASSERT_TRUE(server) << server.reason().toStdString();
        address_ = *server;
        address_.database = QStringLiteral("archive_%1_%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++databases_made);
        const Result<> made =
            as_superuser(QStringLiteral("CREATE DATABASE %1").arg(address_.database));
        ASSERT_TRUE(made) << made.reason().toStdString();
        const Result<Archive_Init> init = initialise_postgresql(address_);
        ASSERT_TRUE(init) << init.reason().toStdString();
    }

    Archive_Address as(const QString& role) const
    {
        Archive_Address a = address_;
        a.user = role; // trusted over the test server's socket
        return a;
    }

    std::unique_ptr<Archive> open(Archive::Mode mode = Archive::Mode::read_write,
                                  const QString& role = {})
    {
        Result<std::unique_ptr<Archive>> a =
            Archive::open(role.isEmpty() ? address_ : as(role), mode);
        EXPECT_TRUE(a) << a.reason().toStdString();
        return a ? std::move(a).value() : nullptr;
    }

    // The rows of a table, counted behind the archive's back (as the database's owner).
    qint64 rows_of(const QString& table) const
    {
        const QString name = QStringLiteral("count");
        qint64 rows = -1;
        {
            const bool sqlite = GetParam() == Database::sqlite;
            QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? u"QSQLITE"_qs : u"QPSQL"_qs, name);
            db.setDatabaseName(sqlite ? address_.path : address_.database);
            db.setHostName(address_.host);
            db.setPort(address_.port);
            db.setUserName(address_.user);
            QSqlQuery query(db);
            if (db.open() &&
                query.exec(QStringLiteral("SELECT count(*) FROM %1%2")
                               .arg(sqlite ? u""_qs : u"kvizbor."_qs, table)) &&
                query.next())
                rows = query.value(0).toLongLong();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    QTemporaryDir folder_;
    Archive_Address address_;
    static inline int databases_made = 0;
};

const QString lab_file = QStringLiteral("/TEST/ZX_TEMA501.CSV");

std::vector<QByteArray> stream_bytes(Archive& archive)
{
    const Result<std::vector<Archived_Batch>> batches = archive.batches();
    EXPECT_TRUE(batches) << batches.reason().toStdString();
    std::vector<QByteArray> bytes;
    for (const Archived_Stream& s :
         rebuild_streams(batches ? *batches : std::vector<Archived_Batch>{}))
        bytes.push_back(s.bytes);
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

std::vector<QByteArray> sorted(std::vector<QByteArray> bytes)
{
    std::sort(bytes.begin(), bytes.end());
    return bytes;
}

TEST_P(archive_store, a_batch_sent_again_is_the_same_row)
{
    const std::unique_ptr<Archive> archive = open();
    ASSERT_TRUE(archive);
    const QByteArray running = header();
    const QByteArray ended = running + records(QStringLiteral("Петров"));
    // The collector's first send, a re-send after a kill, then the file once the test ended.
    for (const auto& [bytes, expected] :
         {std::pair{running, std::vector<bool>{true}}, std::pair{running, std::vector<bool>{false}},
          std::pair{ended, std::vector<bool>{false, true}}}) {
        const Result<std::vector<bool>> added =
            archive->store(batches_of(QStringLiteral("m1"), lab_file, bytes));
        ASSERT_TRUE(added) << added.reason().toStdString();
        EXPECT_EQ(*added, expected);
    }
    EXPECT_EQ(stream_bytes(*archive), std::vector<QByteArray>{ended});
}

TEST_P(archive_store, streams_are_told_apart_by_machine_file_and_chain)
{
    const std::unique_ptr<Archive> archive = open();
    ASSERT_TRUE(archive);
    // Two machines whose attempts began in the same second with the same answer order; a file
    // deleted and made anew on m1; on m2 a second results file; and the teacher's file and its
    // longer copy, which share their first attempt and then differ.
    const QByteArray same_second = header();
    const QByteArray m1 = same_second + records(QStringLiteral("Петров"));
    const QByteArray m2 = same_second + records(QStringLiteral("Колева"), u',', 90);
    const QByteArray made_anew = header(u',', QTime(11, 0, 0)) + records(QStringLiteral("Петров"));
    const QByteArray copy = m1 + header(u',', QTime(10, 0, 0));
    const QByteArray other_copy = m1 + header(u',', QTime(10, 5, 0));
    std::vector<Archived_Batch> batches;
    for (const auto& [machine, file, bytes] :
         {std::tuple{u"m1", lab_file, m1}, std::tuple{u"m2", lab_file, m2},
          std::tuple{u"m2", QStringLiteral("/TEST/ZX_TEMA502.CSV"), same_second},
          std::tuple{u"m1", lab_file, made_anew}, std::tuple{u"", QString(), copy},
          std::tuple{u"", QString(), other_copy}}) {
        const std::vector<Archived_Batch> of_file =
            batches_of(QString::fromUtf16(machine), file, bytes);
        batches.insert(batches.end(), of_file.begin(), of_file.end());
    }
    const Result<std::vector<bool>> added = archive->store(batches);
    ASSERT_TRUE(added) << added.reason().toStdString();
    EXPECT_EQ(std::count(added->begin(), added->end(), true), qsizetype(batches.size()) - 2)
        << "only the two copies' shared batches are stored once";
    EXPECT_EQ(stream_bytes(*archive), sorted({m1, m2, same_second, made_anew, copy, other_copy}));
    const Result<std::vector<Archived_Batch>> collected = archive->collected_batches();
    ASSERT_TRUE(collected) << collected.reason().toStdString();
    EXPECT_EQ(collected->size(), std::size_t(std::count_if(batches.begin(), batches.end(),
                                                           [](const Archived_Batch& b) {
                                                               return !b.key.machine.isEmpty();
                                                           })));
    for (const Archived_Batch& b : *collected)
        EXPECT_FALSE(b.key.machine.isEmpty());
}

TEST_P(archive_store, tampering_events_and_machine_status)
{
    const std::unique_ptr<Archive> archive = open();
    ASSERT_TRUE(archive);
    const QDateTime at(QDate(2027, 1, 5), QTime(9, 30, 5, 123), Qt::UTC);
    const Tampering_Event cut{QStringLiteral("m1"), lab_file, at,
                              QStringLiteral("съкратен от 1234 на 800 байта")};
    for (int i = 0; i < 2; ++i) // a retry adds nothing
        ASSERT_TRUE(archive->record(cut));
    const Result<std::vector<Tampering_Event>> events = archive->tampering_events();
    ASSERT_TRUE(events) << events.reason().toStdString();
    EXPECT_EQ(*events, std::vector<Tampering_Event>{cut});

    using S = Watched_File::State;
    const Machine_Status earlier{QStringLiteral("m1"), at, {{lab_file, S::running}}};
    const Machine_Status later{
        QStringLiteral("m1"),
        at.addSecs(10),
        {{lab_file, S::broken_off}, {QStringLiteral("/TEST/B.CSV"), S::idle}}};
    const Machine_Status quiet{QStringLiteral("m2"), at.addSecs(5), {}};
    for (const Machine_Status& s : {earlier, quiet, later})
        ASSERT_TRUE(archive->report_status(s));
    const Result<std::vector<Machine_Status>> machines = archive->machines();
    ASSERT_TRUE(machines) << machines.reason().toStdString();
    EXPECT_EQ(*machines, (std::vector<Machine_Status>{later, quiet}));
    // A report replaces the machine's last one: a year of reports every few seconds is still
    // one report a machine.
    EXPECT_EQ(rows_of(QStringLiteral("machine_status")), 3);
}

INSTANTIATE_TEST_SUITE_P(, archive_store, testing::Values(Database::sqlite, Database::postgresql),
                         [](const testing::TestParamInfo<Database>& param) {
                             return param.param == Database::sqlite ? "sqlite" : "postgresql";
                         });

// ---- The roles of a lab's PostgreSQL archive ---------------------------------------------------

class archive_roles : public archive_store {};

// A statement of the role's own, straight through Qt SQL: what else it could try.
QString refused(const Archive_Address& address, const QString& statement)
{
    const QString name = QStringLiteral("role-check");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(address.user);
        db.setDatabaseName(address.database);
        if (!db.open())
            error = QStringLiteral("no connection: ") + db.lastError().text();
        else if (QSqlQuery query(db); !query.exec(statement))
            error = query.lastError().nativeErrorCode();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

TEST_P(archive_roles, the_collector_appends_and_the_teacher_reads)
{
    const std::unique_ptr<Archive> collector = open(Archive::Mode::read_write, collect_role);
    ASSERT_TRUE(collector);
    ASSERT_TRUE(collector->store(batches_of(QStringLiteral("m1"), lab_file, header())));
    ASSERT_TRUE(collector->record({QStringLiteral("m1"), lab_file, QDateTime::currentDateTimeUtc(),
                                   QStringLiteral("изтрит")}));
    ASSERT_TRUE(
        collector->report_status({QStringLiteral("m1"), QDateTime::currentDateTimeUtc(), {}}));
    const Result<std::vector<Archived_Batch>> read = collector->batches();
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.reason().contains(u"permission denied")) << read.reason().toStdString();
    // 42501: insufficient privilege.
    for (const QString& statement :
         {QStringLiteral("SELECT count(*) FROM kvizbor.batches"),
          QStringLiteral("SELECT count(*) FROM kvizbor.machine_status"),
          QStringLiteral("SELECT count(*) FROM kvizbor.tampering"),
          QStringLiteral("UPDATE kvizbor.batches SET bytes = '' WHERE machine = 'm1'"),
          QStringLiteral("DELETE FROM kvizbor.batches"),
          QStringLiteral("DELETE FROM kvizbor.tampering"),
          QStringLiteral("DELETE FROM kvizbor.machine_status"),
          QStringLiteral("UPDATE kvizbor.machine_status SET state = ''"),
          QStringLiteral("TRUNCATE kvizbor.batches"),
          QStringLiteral("CREATE TABLE kvizbor.mine (x int)")})
        EXPECT_EQ(refused(as(collect_role), statement), u"42501") << statement.toStdString();

    const std::unique_ptr<Archive> teacher = open(Archive::Mode::read_only, teacher_role);
    ASSERT_TRUE(teacher);
    EXPECT_EQ(stream_bytes(*teacher), std::vector<QByteArray>{header()});
    const Result<std::vector<bool>> stored =
        teacher->store(batches_of(QStringLiteral("m9"), lab_file, header()));
    EXPECT_FALSE(stored);
    EXPECT_EQ(refused(as(teacher_role), QStringLiteral("DELETE FROM kvizbor.batches")), u"42501");
}

// A superuser's transaction that holds every writer of the batches off until release() or, at
// the latest, the deadline: a stalled server, or a session that a cut network left holding a lock.
class Batches_Held {
public:
    Batches_Held(const Archive_Address& address, std::chrono::seconds deadline)
        : thread_([this, address, deadline] { hold(address, deadline); })
    {
        locked_.get_future().wait();
    }
    ~Batches_Held()
    {
        release();
        thread_.join();
    }
    void release()
    {
        if (!released_) {
            released_ = true;
            release_.set_value();
        }
    }

private:
    void hold(const Archive_Address& address, std::chrono::seconds deadline)
    {
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setUserName(address.user);
            db.setDatabaseName(address.database);
            QSqlQuery query(db);
            EXPECT_TRUE(db.open() && query.exec(QStringLiteral("BEGIN")) &&
                        query.exec(QStringLiteral("LOCK TABLE kvizbor.batches")))
                << query.lastError().text().toStdString();
            locked_.set_value();
            release_.get_future().wait_for(deadline);
            query.exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::promise<void> locked_;
    std::promise<void> release_;
    bool released_ = false;
    std::thread thread_;
};

TEST_P(archive_roles, a_store_that_waits_on_a_lock_gives_up_and_a_retry_stores)
{
    const std::unique_ptr<Archive> collector = open(Archive::Mode::read_write, collect_role);
    ASSERT_TRUE(collector);
    const std::vector<Archived_Batch> batches =
        batches_of(QStringLiteral("m1"), lab_file, header());
    {
        // Far longer than a write may wait: a store that waits it out has waited forever.
        Batches_Held held(address_, std::chrono::seconds(60));
        const Result<std::vector<bool>> stalled = collector->store(batches);
        ASSERT_FALSE(stalled);
        EXPECT_TRUE(stalled.reason().contains(u"statement timeout"))
            << stalled.reason().toStdString();
    }
    const Result<std::vector<bool>> retried = collector->store(batches);
    ASSERT_TRUE(retried) << retried.reason().toStdString();
    EXPECT_EQ(*retried, std::vector<bool>{true});
}

// What --db-init made: the tables, the roles with their passwords, every grant.
QString catalogue(const Archive_Address& address)
{
    const QString name = QStringLiteral("catalogue");
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(address.user);
        db.setDatabaseName(address.database);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& statement :
             {QStringLiteral("SELECT rolname || rolpassword || rolcanlogin FROM pg_authid WHERE "
                             "rolname LIKE 'kvizbor%' ORDER BY 1"),
              QStringLiteral("SELECT c.relname || coalesce(c.relacl::text, '') FROM pg_class c "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                             "'kvizbor' ORDER BY 1"),
              QStringLiteral("SELECT nspacl::text FROM pg_namespace WHERE nspname = 'kvizbor'"),
              QStringLiteral("SELECT count(*) FROM kvizbor.archive_version")}) {
            EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
            while (query.next())
                rows.append(query.value(0).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows.join(u'\n');
}

TEST_P(archive_roles, a_second_init_changes_nothing)
{
    const QString before = catalogue(address_);
    EXPECT_TRUE(before.contains(u"SCRAM-SHA-256$4096:")) << before.toStdString();
    const Result<Archive_Init> again = initialise_postgresql(address_);
    ASSERT_TRUE(again) << again.reason().toStdString();
    EXPECT_TRUE(again->collect_password.isEmpty());
    EXPECT_FALSE(again->schema_created);
    EXPECT_EQ(catalogue(address_), before);
}

INSTANTIATE_TEST_SUITE_P(, archive_roles, testing::Values(Database::postgresql),
                         [](const testing::TestParamInfo<Database>&) { return "postgresql"; });

TEST(archive_init, the_password_verifier_of_scram_sha_256)
{
    // Python's hashlib.pbkdf2_hmac and hmac over RFC 5802's keys, with this salt.
    const QByteArray salt = QByteArray::fromBase64("c2FsdHNhbHRzYWx0c2FsdA==");
    EXPECT_EQ(scram_verifier(QStringLiteral("kvizbor"), salt),
              QStringLiteral("SCRAM-SHA-256$4096:c2FsdHNhbHRzYWx0c2FsdA==$"
                             "VOJ2zZP8CjLDae+sWHsg7Hz+r0rY+9f0V3rKZZg723E=:"
                             "GvYGAyqD+f+1lRnGd1cjHHR2R6WeAz6+FxSURVOTAgo="));
}

} // namespace
} // namespace kvizbor
