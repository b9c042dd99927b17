// The real kvizbor-lab window, offscreen, over an archive filled as the collectors fill it.

#include "archive/archive_init.h"
#include "lab_window.h"
#include "lesson_archive.h"
#include "support/qstring_printer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kvizbor {
namespace {

enum class Database { sqlite, postgresql };

const char* database_name(Database database)
{
    return database == Database::sqlite ? "sqlite" : "postgresql";
}

void PrintTo(Database database, std::ostream* stream)
{
    *stream << database_name(database);
}

// The test server's superuser over its socket (trusted).
QString server_url()
{
    // Empty when the variable is not set; open_lesson then skips the PostgreSQL tests instead of
    // failing them.
    return qEnvironmentVariable("KVIZBOR_TEST_PG_URL");
}

// Runs one statement as the superuser in the database named.
Result<> as_superuser(const Archive_Address& superuser, const QString& database,
                      const QString& statement)
{
    const QString name = QStringLiteral("superuser");
    Result<> done;
    {
        // db and query live in this inner block because removeDatabase must not find the
        // connection still in use: Qt would warn and leave open queries broken.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(superuser.host);
        db.setPort(superuser.port);
        db.setUserName(superuser.user);
        // Not superuser.database: CREATE DATABASE has to run from a database that exists already,
        // while REVOKE on a schema has to run in the database that holds it.
        db.setDatabaseName(database);
        if (!db.open())
            done = Failure{db.lastError().text()};
        else if (QSqlQuery query(db); !query.exec(statement))
            done = Failure{query.lastError().text()};
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// The tests share one lesson and one clock. open_lesson fills the archive through collector_,
// opens the window on it and returns after the first read; a test can then change the archive or
// now_ and wait for the next read.
class lab_window : public testing::Test {
protected:
    // An ASSERT or a skip inside open_lesson returns from that function alone, so it stays the
    // last call here; GoogleTest then leaves out the test body.
    void SetUp() override { open_lesson(Database::sqlite); }

    // The lesson stored by the collectors' side, the window reading it as the teacher does.
    void open_lesson(Database database)
    {
        ASSERT_TRUE(folder_.isValid());
        Archive_Address collector, teacher;
        if (database == Database::sqlite) {
            // SQLite has no roles, so one address serves both sides.
            collector.path = folder_.filePath(QStringLiteral("archive.sqlite"));
            teacher = collector;
        } else {
            if (server_url().isEmpty())
                GTEST_SKIP() << "no test PostgreSQL server (KVIZBOR_TEST_PG_URL)";
            const Result<Archive_Address> server = parse_archive_address(server_url());
            ASSERT_TRUE(server) << server.reason().toStdString();
            // A database of the test's own: the tests run side by side.
            superuser_ = *server;
            superuser_.database = QStringLiteral("lab_%1").arg(QCoreApplication::applicationPid());
            const Result<> made =
                as_superuser(*server, server->database,
                             QStringLiteral("CREATE DATABASE %1").arg(superuser_.database));
            ASSERT_TRUE(made) << made.reason().toStdString();
            // Opening does not make a PostgreSQL archive as it does an SQLite file, so the
            // superuser initialises it here, before either role connects.
            const Result<Archive_Init> init = initialise_postgresql(superuser_);
            ASSERT_TRUE(init) << init.reason().toStdString();
            collector = teacher = superuser_;
            collector.user = collect_role;
            teacher.user = teacher_role;
        }
        Result<std::unique_ptr<Archive>> filled = test::lesson_archive(collector, now_);
        ASSERT_TRUE(filled) << filled.reason().toStdString();
        collector_ = std::move(filled).value();
        // The lesson starts at 09:00:00, the same hour before now_ that lesson_archive takes. The
        // window asks the lambda for the time, so a test moves its clock by assigning now_; the
        // captured this requires the fixture to outlive the window.
        window_ =
            std::make_unique<Lab_Window>(teacher, now_.addSecs(-3600), [this] { return now_; });
        // The spy is attached after the constructor, so the first refreshed has to come out of the
        // event loop that wait runs.
        ASSERT_TRUE(QSignalSpy(window_.get(), &Lab_Window::refreshed).wait(20000));
    }

    QTableWidget* table(const char* name) const
    {
        auto* found = window_->findChild<QTableWidget*>(QString::fromLatin1(name));
        // ASSERT cannot be used in a function that returns a value, so a missing widget is
        // reported here and the caller still gets a null pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString label(const char* name) const
    {
        auto* found = window_->findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found ? found->text() : QString();
    }

    // Every row of a table as its cells joined by "|".
    static std::vector<QString> rows(const QTableWidget* table)
    {
        std::vector<QString> rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            // item() is null for a cell that was never set; it counts as empty text, so the
            // columns after it keep their place.
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
            rows.push_back(cells.join(u'|'));
        }
        return rows;
    }

    // Members are destroyed from the last up, so the window and the collector's archive are gone
    // before the folder with the SQLite file is deleted.
    QTemporaryDir folder_;
    Archive_Address superuser_; // of the PostgreSQL test database
    QDateTime now_{QDate(2026, 12, 22), QTime(10, 0)};
    std::unique_ptr<Archive> collector_;
    std::unique_ptr<Lab_Window> window_;
};

// The same view from either database; in PostgreSQL the collectors' role only inserts and the
// teacher's only reads.
class lab_window_over : public lab_window, public testing::WithParamInterface<Database> {
protected:
    void SetUp() override { open_lesson(GetParam()); }
};

TEST_P(lab_window_over, shows_every_machine_of_the_lesson_and_the_tampering)
{
    // Columns: machine, class, number, name, registered, state, result, attempts, tampering, last
    // heard. The times follow from lesson_archive's offsets: pc-2 registered 320 s after 09:00:00,
    // at 09:05:20, and pc-10's second attempt came 1500 s after, at 09:25:00. pc-10 was heard 120
    // s ago, so its last cell tells of lost contact, and its finished first attempt shows only in
    // the count of 2. Zero tampering is left blank. pc-10 comes last because the numbers in names
    // sort by value.
    EXPECT_EQ(
        rows(table("machines")),
        (std::vector<QString>{
            QStringLiteral(
                "pc-1|10б|7|Иван Петров|09:05:00|завършил|85 % Много добър (5.00)|1||09:59:58"),
            QStringLiteral("pc-2||||09:05:20|работи||1||09:59:59"),
            QStringLiteral("pc-3||||09:05:10|прекъснат||1|1|09:59:55"),
            QStringLiteral("pc-10||||09:25:00|работи||2||няма връзка от 09:58:00"),
        }));
    EXPECT_EQ(rows(table("tampering")),
              (std::vector<QString>{QStringLiteral(
                  "09:59:30|pc-3|/TEST/ZX_TEMA501.CSV|съкратен от 1234 на 800 байта")}));
    // The counts overlap: pc-10 is both working and out of contact, so 2 + 1 + 1 already make the
    // 4 machines. The file read by the teacher adds none.
    EXPECT_EQ(label("counts"), QStringLiteral("Машини: 4 · работят: 2 · завършили: 1 · "
                                              "прекъснати: 1 · без връзка: 1"));
    EXPECT_TRUE(label("tampering_title").endsWith(QStringLiteral(": 1")));
    EXPECT_TRUE(label("status").startsWith(QStringLiteral("Обновено в 10:00:00")));
    EXPECT_TRUE(label("lesson").startsWith(QStringLiteral("Урокът: днес от 09:00 · архив ")));
}

// An open SQLite file goes on being read whatever happens to its path; a server can refuse.
class lab_window_postgresql : public lab_window {
protected:
    void SetUp() override { open_lesson(Database::postgresql); }
};

TEST_F(lab_window_postgresql, a_read_that_fails_keeps_what_was_shown_and_says_how_old)
{
    // The server refuses the teacher's role, as it would with its rights taken away.
    ASSERT_TRUE(
        as_superuser(superuser_, superuser_.database,
                     QStringLiteral("REVOKE USAGE ON SCHEMA kvizbor FROM %1").arg(teacher_role)));
    // Five seconds on, the time of the failed read (10:00:05) and that of the data shown
    // (10:00:00) can be told apart in the status.
    now_ = now_.addSecs(5);
    QSignalSpy refreshed(window_.get(), &Lab_Window::refreshed);
    window_->refresh();
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_TRUE(label("status").startsWith(QStringLiteral("10:00:05: архивът не се чете: ")))
        << label("status").toStdString();
    EXPECT_TRUE(label("status").endsWith(QStringLiteral("Показаното е от 10:00:00.")));
    // Still the four rows of the first read: a failed one must not empty the table.
    EXPECT_EQ(table("machines")->rowCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(, lab_window_over, testing::Values(Database::sqlite, Database::postgresql),
                         [](const testing::TestParamInfo<Database>& database) {
                             return std::string(database_name(database.param));
                         });

TEST_F(lab_window, refreshes_itself_and_the_current_row_follows_its_machine)
{
    QTableWidget* machines = table("machines");
    machines->setCurrentCell(2, Lab_Window::state); // pc-3
    // pc-2's student finishes, and a machine that sorts first starts reporting.
    const QByteArray pc_2 = test::lesson_header(now_.addSecs(-3600 + 320)) +
                            test::lesson_records(QStringLiteral("10а"), QStringLiteral("3"),
                                                 QStringLiteral("Петя Колева"), 60);
    // pc_2 begins with the header already stored (09:05:20), so these bytes carry on the same
    // attempt and its count stays 1. They are made before now_ moves; made later, the header would
    // read 09:05:23 and no longer match.
    ASSERT_TRUE(test::store_file(*collector_, QStringLiteral("pc-2"), test::lesson_file, pc_2));
    now_ = now_.addSecs(3);
    // pc-0 reports but stores nothing, so its row says няма опит although its file is reported
    // finished.
    for (const char* machine : {"pc-0", "pc-2"}) {
        const Machine_Status status{QString::fromLatin1(machine),
                                    now_.toUTC(),
                                    {{test::lesson_file, Watched_File::State::finished}}};
        ASSERT_TRUE(collector_->report_status(status));
    }

    // refresh() is not called: the fifth row has to come from the window's own timed read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return machines->rowCount() == 5; }, 20000));
    ASSERT_EQ(machines->rowCount(), 5);
    EXPECT_EQ(rows(machines)[0], QStringLiteral("pc-0|||||няма опит||||10:00:03"));
    EXPECT_EQ(rows(machines)[2],
              QStringLiteral("pc-2|10а|3|Петя Колева|09:05:20|завършил|60 % Среден (3.00)|1||"
                             "10:00:03"));
    // pc-0 pushed pc-3 from row 2 to row 3. The current row has to move along with the machine
    // instead of staying on row 2, which is now pc-2.
    EXPECT_EQ(machines->currentRow(), 3);
    EXPECT_EQ(machines->item(machines->currentRow(), Lab_Window::machine)->text(),
              QStringLiteral("pc-3"));
    EXPECT_EQ(machines->currentColumn(), Lab_Window::state);
}

TEST_F(lab_window, keyboard_reaches_both_lists_and_they_have_names)
{
    window_->show();
    window_->activateWindow();
    // hasFocus is true only inside the active window, so the checks below would fail without this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTableWidget* machines = table("machines");
    QTableWidget* tampering = table("tampering");
    QTest::keyClick(window_.get(), Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tampering->hasFocus(); }, 5000));
    QTest::keyClick(window_.get(), Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return machines->hasFocus(); }, 5000));
    // Tab leaves the table for the next list instead of walking its cells.
    QTest::keyClick(machines, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tampering->hasFocus(); }, 5000));
    // What a screen reader is told: the table's name, and a cell with its column's title.
    QAccessibleInterface* table_access = QAccessible::queryAccessibleInterface(machines);
    ASSERT_NE(table_access, nullptr);
    EXPECT_EQ(table_access->text(QAccessible::Name), QStringLiteral("Машините на урока"));
    ASSERT_NE(table_access->tableInterface(), nullptr);
    QAccessibleInterface* cell = table_access->tableInterface()->cellAt(2, Lab_Window::state);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("прекъснат"));
    EXPECT_EQ(table_access->tableInterface()->columnDescription(Lab_Window::state),
              QStringLiteral("Състояние"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tampering)->text(QAccessible::Name),
              QStringLiteral("Намеса във файловете с резултати: 1"));
}

// Does without the fixture, whose SetUp fills the archive first. One window goes through three
// stages, no archive, an empty one and a full one, and has to recover by reading again, without
// being made anew.
TEST(lab_window_waiting, for_an_archive_not_made_yet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
    const Result<Archive_Address> address = parse_archive_address(path);
    ASSERT_TRUE(address);
    const QDateTime now(QDate(2026, 12, 22), QTime(10, 0));
    Lab_Window window(*address, now.addSecs(-3600), [&] { return now; });
    QSignalSpy refreshed(&window, &Lab_Window::refreshed);
    // One spy serves all three reads: wait returns on the next emission, not on those already
    // recorded.
    ASSERT_TRUE(refreshed.wait(20000));
    auto* status = window.findChild<QLabel*>(QStringLiteral("status"));
    auto* machines = window.findChild<QTableWidget*>(QStringLiteral("machines"));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("10:00:00: архивът не се чете: ")))
        << status->text().toStdString();
    EXPECT_EQ(machines->rowCount(), 0);

    // The collector makes the archive, and has stored nothing yet.
    ASSERT_TRUE(Archive::open(*address, Archive::Mode::read_write));
    window.refresh();
    ASSERT_TRUE(refreshed.wait(20000));
    // The whole text is compared, so nothing of the earlier failure may be left in it.
    EXPECT_EQ(status->text(), QStringLiteral("Обновено в 10:00:00."));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("counts"))
                    ->text()
                    .startsWith(QStringLiteral("Няма машини в архива: ")));

    // Its first batches and reports are there on the next read.
    ASSERT_TRUE(test::lesson_archive(*address, now));
    window.refresh();
    ASSERT_TRUE(refreshed.wait(20000));
    EXPECT_EQ(machines->rowCount(), 4);
    EXPECT_EQ(status->text(), QStringLiteral("Обновено в 10:00:00."));
}

} // namespace
} // namespace kvizbor

int main(int argc, char** argv)
{
    // Has to be set before QApplication is made, which loads its platform plugin then; the tests
    // need no display this way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
