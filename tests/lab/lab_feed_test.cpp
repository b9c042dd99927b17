// The live view read from an archive that holds years before the lesson: only the batches of the
// last hours are read, and the view is the one the whole archive gives.

#include "lab/lab_feed.h"
#include "lesson_archive.h"

#include "support/qstring_printer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

QStringList row_texts(const Lab_View& view)
{
    QStringList rows;
    for (const Lab_Row& row : view.rows)
        rows.append(QStringList{row.machine, lab_state_text(row), row.name, lab_result_text(row),
                                QString::number(row.attempts)}
                        .join(u'|'));
    return rows;
}

TEST(lab_feed, reads_the_lesson_from_the_last_hours_of_a_years_archive)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lab.sqlite"));
    const Result<Archive_Address> address = parse_archive_address(path);
    ASSERT_TRUE(address);
    Result<std::unique_ptr<Archive>> opened = Archive::open(*address, Archive::Mode::read_write);
    ASSERT_TRUE(opened) << opened.reason().toStdString();
    Archive& archive = **opened;

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime lesson_start = now.addSecs(-1800);
    // pc-1: a year of earlier attempts, then the lesson's; pc-2: earlier attempts alone; pc-3:
    // the lesson's attempt, stored by a clock three hours behind the teacher's.
    QByteArray pc_1, pc_2;
    qsizetype last_records = 0; // where the records of pc-1's last earlier attempt begin
    for (int days_ago = 300; days_ago > 0; days_ago -= 30) {
        const QByteArray header = test::lesson_header(now.addDays(-days_ago));
        const QByteArray records = test::lesson_records(QStringLiteral("10б"), QStringLiteral("3"),
                                                        QStringLiteral("Мария Колева"), 60);
        last_records = pc_1.size() + header.size();
        pc_1 += header + records;
        pc_2 += header + records;
    }
    pc_1 += test::lesson_header(lesson_start.addSecs(300)) +
            test::lesson_records(QStringLiteral("10б"), QStringLiteral("7"),
                                 QStringLiteral("Иван Петров"), 85);
    const QByteArray pc_3 = test::lesson_header(lesson_start.addSecs(60)) +
                            test::lesson_records(QStringLiteral("10б"), QStringLiteral("9"),
                                                 QStringLiteral("Петя Илиева"), 70);
    for (const auto& [machine, bytes] :
         {std::pair{QStringLiteral("pc-1"), pc_1}, std::pair{QStringLiteral("pc-2"), pc_2},
          std::pair{QStringLiteral("pc-3"), pc_3}}) {
        ASSERT_TRUE(test::store_file(archive, machine, test::lesson_file, bytes));
        ASSERT_TRUE(archive.report_status(
            {machine, now.toUTC(), {{test::lesson_file, Watched_File::State::finished}}}));
    }
    // What a year of collectors left: stored long ago, up to the middle of pc-1's last earlier
    // attempt, whose records came in only now (its machine was off the network until today).
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), u"backdate"_qs);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "UPDATE batches SET stored_at = ? WHERE machine = 'pc-2' OR byte_offset < ?"));
        query.addBindValue(now.addDays(-300).toUTC().toString(Qt::ISODateWithMs));
        query.addBindValue(last_records);
        ASSERT_TRUE(query.exec());
        ASSERT_GT(query.numRowsAffected(), 10);
        ASSERT_TRUE(query.exec(
            QStringLiteral("UPDATE batches SET stored_at = '%1' WHERE "
                           "machine = 'pc-3'")
                .arg(lesson_start.addSecs(-3 * 3600).toUTC().toString(Qt::ISODateWithMs))));
    }
    QSqlDatabase::removeDatabase(u"backdate"_qs);

    const Result<std::vector<Archived_Batch>> recent = archive.collected_batches_since(
        lesson_start.addSecs(-std::chrono::seconds(lab_read_back).count()));
    ASSERT_TRUE(recent) << recent.reason().toStdString();
    ASSERT_FALSE(recent->empty());
    for (const Archived_Batch& batch : *recent) {
        EXPECT_NE(batch.key.machine, u"pc-2");
        if (batch.key.machine == u"pc-1") {
            EXPECT_GE(batch.key.offset, last_records);
        }
    }

    const Result<Lab_View> view = read_lab_view(archive, lesson_start, now);
    ASSERT_TRUE(view) << view.reason().toStdString();
    const Result<std::vector<Archived_Batch>> all = archive.batches();
    const Result<std::vector<Machine_Status>> machines = archive.machines();
    const Result<std::vector<Tampering_Event>> events = archive.tampering_events();
    ASSERT_TRUE(all && machines && events);
    const Lab_View whole = lab_view(rebuild_streams(*all), *machines, *events, lesson_start, now);
    EXPECT_EQ(row_texts(*view), row_texts(whole));
    EXPECT_EQ(row_texts(*view),
              (QStringList{u"pc-1|завършил|Иван Петров|85 % Много добър (5.00)|1"_qs,
                           u"pc-2|няма опит|||0"_qs,
                           u"pc-3|завършил|Петя Илиева|70 % Среден (3.00)|1"_qs}));
}

} // namespace
} // namespace kvizbor
