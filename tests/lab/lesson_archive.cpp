/*
 * Fills an archive with a lesson whose times are all offsets from the now it is given, so tests
 * can work out each text they expect. The bytes of a results file are a header, with records after
 * it once the attempt has ended; they are split into batches and stored, and then the machine's
 * status is reported. One tampering event and one file without a machine follow. The first step
 * that fails ends the work and its reason goes back; otherwise the caller gets the archive still
 * open and can store more.
 */
#include "lesson_archive.h"

#include "grading/results.h"

namespace kvizbor::test {

QByteArray lesson_header(const QDateTime& moment)
{
    return results_header_bytes(u',', moment.date(), moment.time(), u"3142");
}

QByteArray lesson_records(const QString& class_name, const QString& number, const QString& name,
                          int percent)
{
    Results_Records records;
    records.Test_Id = QStringLiteral("ZX_TEMA5");
    records.student = {name, class_name, number};
    records.Answer_Count = 4;
    records.Percent_Correct = static_cast<std::int16_t>(percent);
    // 85 gives Много добър (5.00), while 60 and 40 both give Среден (3.00).
    records.grade =
        percent >= 80 ? QStringLiteral("Много добър (5.00)") : QStringLiteral("Среден (3.00)");
    // The same three answers go in whatever the percent, which is written as given and not worked
    // out from them.
    for (const char* answer : {"100000", "010000", "000000"}) {
        records.questions.push_back({{QString::fromLatin1(answer), QStringLiteral("100000"),
                                      QStringLiteral("1"), 20, 1, QStringLiteral("00000")},
                                     std::nullopt});
    }
    return results_records_bytes(u',', records);
}

Result<> store_file(Archive& archive, const QString& machine, const QString& file,
                    const QByteArray& bytes)
{
    const std::vector<Archived_Batch> batches = batches_of(machine, file, bytes);
    // The flags that store returns are not looked at; a failure of the call itself is what goes
    // back.
    const Result<std::vector<bool>> stored = archive.store(batches);
    if (!stored)
        return Failure{stored.reason()};
    return {};
}

Result<std::unique_ptr<Archive>> lesson_archive(const Archive_Address& address,
                                                const QDateTime& now)
{
    Result<std::unique_ptr<Archive>> opened = Archive::open(address, Archive::Mode::read_write);
    if (!opened)
        return opened;
    Archive& archive = **opened;
    // With now at 10:00:00 the lesson starts at 09:00:00, and start.addSecs(320) is 09:05:20.
    const QDateTime start = now.addSecs(-3600);
    const QString pc_1 = QStringLiteral("pc-1"), pc_2 = QStringLiteral("pc-2"),
                  pc_3 = QStringLiteral("pc-3"), pc_10 = QStringLiteral("pc-10");
    using State = Watched_File::State;
    const struct {
        const QString& machine;
        QByteArray bytes;
        // The 120 of pc-10 puts it past the 30 s after which the view calls a machine out of
        // contact; the others, 5 s at most, stay inside.
        int heard_seconds_ago;
        State state;
    } machines[] = {
        {pc_1,
         lesson_header(start.addSecs(300)) + lesson_records(QStringLiteral("10б"),
                                                            QStringLiteral("7"),
                                                            QStringLiteral("Иван Петров"), 85),
         2, State::finished},
        {pc_2, lesson_header(start.addSecs(320)), 1, State::running},
        {pc_3, lesson_header(start.addSecs(310)), 5, State::broken_off},
        {pc_10,
         lesson_header(start.addSecs(200)) +
             lesson_records(QStringLiteral("10б"), QStringLiteral("12"),
                            QStringLiteral("Мария Иванова"), 40) +
             lesson_header(start.addSecs(1500)),
         120, State::running},
    };
    for (const auto& m : machines) {
        if (Result<> stored = store_file(archive, m.machine, lesson_file, m.bytes); !stored)
            return Failure{stored.reason()};
        const Machine_Status status{
            m.machine, now.addSecs(-m.heard_seconds_ago).toUTC(), {{lesson_file, m.state}}};
        if (Result<> reported = archive.report_status(status); !reported)
            return Failure{reported.reason()};
    }
    const Tampering_Event cut{pc_3, lesson_file, now.addSecs(-30).toUTC(),
                              QStringLiteral("съкратен от 1234 на 800 байта")};
    if (Result<> recorded = archive.record(cut); !recorded)
        return Failure{recorded.reason()};
    // A file the teacher read is in the archive too, and belongs to no machine of the lab.
    if (Result<> stored = store_file(archive, {}, {}, lesson_header(start.addSecs(100))); !stored)
        return Failure{stored.reason()};
    return opened;
}

} // namespace kvizbor::test
