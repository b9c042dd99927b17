// The rows of the live view from the streams of a lesson, made by the program's own writer.

#include "lab/lab_reader.h"
#include "lab/lab_view.h"

#include "report/results_lines.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kvizbor {
namespace {

const QDate lesson_day(2026, 12, 22); // the day of the fixture's header lines
// An attempt registered before this is left out: a header of 07:59:59 gives none, one of 08:10:00
// gives one.
const QDateTime lesson_start(lesson_day, QTime(8, 0));
// The clock of these tests. It is handed to the view as an argument, so the expected texts hold at
// whatever hour the tests run.
const QDateTime now(lesson_day, QTime(9, 40, 0));
// Both stream() and heard() use this file, because a row takes its state from the report on the
// file its latest attempt is in.
const QString results_file = QStringLiteral("/TEST/ZX_TEMA501.CSV");

QByteArray header(QTime time)
{
    return test::header_bytes(u',', time);
}

// Just the student and the percent vary; the three answer pairs are fixed. The percent is not
// worked out from them, and the grade does not follow it either: the cases expect Добър (4.00)
// with 85 % and with 40 % alike. The texts are read as UTF-8, since the names are Cyrillic.
QByteArray records(const char* class_name, const char* number, const char* name, int percent)
{
    return test::records_bytes(
        u',', {QString::fromUtf8(name), QString::fromUtf8(class_name), QString::fromUtf8(number)},
        percent, {{"1000", "1000"}, {"0100", "0010"}, {"0000", "0001"}});
}

Archived_Stream stream(const char* machine, QByteArray bytes, const QString& file = results_file)
{
    return {QString::fromUtf8(machine), file, {}, std::move(bytes)};
}

// A report on one watched file, made the given seconds before now: 31 gives 09:39:29. The case
// with two files writes its Machine_Status out in full.
Machine_Status heard(const char* machine, int seconds_ago, Watched_File::State state)
{
    return {QString::fromUtf8(machine), now.addSecs(-seconds_ago), {{results_file, state}}};
}

// A row as one text: machine|state|class|number|name|registered|result|attempts|heard.
QString row_text(const Lab_Row& row)
{
    // Empty parts keep their place between the bars, so a machine at work reads
    // pc-1|работи||||09:30:05||1|09:40:00: class, number and name are empty before the time, the
    // result after it.
    return QStringList{row.machine,
                       lab_state_text(row),
                       row.class_name,
                       row.number,
                       row.name,
                       lab_moment_text(row.registered_at, now),
                       lab_result_text(row),
                       QString::number(row.attempts),
                       lab_heard_text(row, now)}
        .join(u'|');
}

// What the collectors sent, and the rows expected from it in the order of the view. The name is
// printed on failure and, through case_name, becomes part of the test's name.
struct Row_Case {
    const char* name;
    std::vector<Archived_Stream> streams;
    std::vector<Machine_Status> machines;
    std::vector<QString> rows;
};

using State = Watched_File::State;

// Made when the tests run: the writer's texts are other files' globals.
const std::vector<Row_Case>& row_cases()
{
    // Limits to keep in mind when changing a case: a report 30 s old (09:39:30) still shows its
    // bare time, one 31 s old (09:39:29) reads as lost contact. Attempts count from lesson_start
    // on, so the file with headers at 07:00:00, 08:10:00 and 09:30:05 counts 2 and shows the last.
    // The same header in two streams of one machine counts once. With several files on a machine,
    // the state comes from the file of its latest attempt.
    static const std::vector<Row_Case> cases = {
        {"registered only, the run not told",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {heard("pc-1", 2, State::idle)},
         {QStringLiteral("pc-1|регистриран||||09:30:05||1|09:39:58")}},
        {"registered and working",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {heard("pc-1", 0, State::running)},
         {QStringLiteral("pc-1|работи||||09:30:05||1|09:40:00")}},
        {"finished",
         {stream("pc-1", header(QTime(9, 30, 5)) + records("10б", "7", "Иван Петров", 85))},
         {heard("pc-1", 1, State::finished)},
         {QStringLiteral("pc-1|завършил|10б|7|Иван Петров|09:30:05|85 % Добър (4.00)|1|09:39:59")}},
        {"broken off: registered, no records, the lock left empty",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {heard("pc-1", 1, State::broken_off)},
         {QStringLiteral("pc-1|прекъснат||||09:30:05||1|09:39:59")}},
        {"two attempts on one machine: the latest, and both counted",
         {stream("pc-1", header(QTime(8, 10, 0)) + records("10б", "7", "Иван Петров", 85) +
                             header(QTime(9, 30, 5)))},
         {heard("pc-1", 1, State::running)},
         {QStringLiteral("pc-1|работи||||09:30:05||2|09:39:59")}},
        {"the latest attempt finished after an earlier one broke off",
         {stream("pc-1", header(QTime(8, 10, 0)) + header(QTime(9, 30, 5)) +
                             records("10б", "8", "Мария Иванова", 40))},
         {heard("pc-1", 1, State::finished)},
         {QStringLiteral(
             "pc-1|завършил|10б|8|Мария Иванова|09:30:05|40 % Добър (4.00)|2|09:39:59")}},
        {"silent machine: heard more than 30 s ago",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {heard("pc-1", 31, State::running)},
         {QStringLiteral("pc-1|работи||||09:30:05||1|няма връзка от 09:39:29")}},
        {"heard exactly 30 s ago is no silence",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {heard("pc-1", 30, State::running)},
         {QStringLiteral("pc-1|работи||||09:30:05||1|09:39:30")}},
        {"batches but no report of its collector",
         {stream("pc-1", header(QTime(9, 30, 5)))},
         {},
         {QStringLiteral("pc-1|регистриран||||09:30:05||1|няма връзка")}},
        {"a file of many lessons: the lesson's attempts alone",
         {stream("pc-1", header(QTime(7, 0, 0)) + records("9а", "1", "Стара Ученичка", 99) +
                             header(QTime(8, 10, 0)) + records("10б", "7", "Иван Петров", 85) +
                             header(QTime(9, 30, 5)))},
         {heard("pc-1", 1, State::running)},
         {QStringLiteral("pc-1|работи||||09:30:05||2|09:39:59")}},
        {"two tests on one machine: the state of the latest one's own file",
         {stream("pc-1", header(QTime(9, 0, 0)), QStringLiteral("/TEST/ALGEBRA01.CSV")),
          stream("pc-1", header(QTime(9, 30, 5)))},
         {{QStringLiteral("pc-1"),
           now.addSecs(-1),
           {{QStringLiteral("/TEST/ALGEBRA01.CSV"), State::running},
            {results_file, State::broken_off}}}},
         {QStringLiteral("pc-1|прекъснат||||09:30:05||2|09:39:59")}},
        {"heard from but nothing registered",
         {},
         {heard("pc-1", 3, State::idle)},
         {QStringLiteral("pc-1|няма опит||||||0|09:39:57")}},
        {"an attempt of an earlier lesson is left out",
         {stream("pc-1", header(QTime(7, 59, 59)) + records("10б", "7", "Иван Петров", 85))},
         {heard("pc-1", 0, State::finished)},
         {QStringLiteral("pc-1|няма опит||||||0|09:40:00")}},
        {"an attempt read from a file and from its longer branch is one",
         {stream("pc-1", header(QTime(9, 30, 5))),
          stream("pc-1", header(QTime(9, 30, 5)) + records("10б", "7", "Иван Петров", 85))},
         {heard("pc-1", 0, State::finished)},
         {QStringLiteral("pc-1|завършил|10б|7|Иван Петров|09:30:05|85 % Добър (4.00)|1|09:40:00")}},
        {"records the reader cannot read whole are damaged",
         {stream("pc-1", header(QTime(9, 30, 5)) +
                             records("10б", "7", "Иван Петров", 85).replace(" 85%", " 8?%"))},
         {heard("pc-1", 0, State::finished)},
         {QStringLiteral("pc-1|повредени записи|10б|7|Иван Петров|09:30:05||1|09:40:00")}},
        {"the texts a spreadsheet would run are shown as typed",
         {stream("pc-1", header(QTime(9, 30, 5)) + records("=10б", "7", "-Иван", 85))},
         {heard("pc-1", 0, State::finished)},
         {QStringLiteral("pc-1|завършил|=10б|7|-Иван|09:30:05|85 % Добър (4.00)|1|09:40:00")}},
        {"files the teacher read belong to no machine",
         {stream("", header(QTime(9, 30, 5)))},
         {},
         {}},
        {"machines by name, numbers by value",
         {stream("pc-10", header(QTime(9, 31, 0))), stream("pc-2", header(QTime(9, 30, 5)))},
         {heard("pc-2", 0, State::running), heard("pc-10", 0, State::running)},
         {QStringLiteral("pc-2|работи||||09:30:05||1|09:40:00"),
          QStringLiteral("pc-10|работи||||09:31:00||1|09:40:00")}},
    };
    return cases;
}

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Row_Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Row_Case& c, std::ostream* stream)
{
    *stream << c.name;
}

class lab_rows : public testing::TestWithParam<Row_Case> {};

TEST_P(lab_rows, of_the_lesson)
{
    const Row_Case& c = GetParam();
    const Lab_View view = lab_view(c.streams, c.machines, {}, lesson_start, now);
    std::vector<QString> rows;
    for (const Lab_Row& row : view.rows)
        rows.push_back(row_text(row));
    // Whole lists are compared, so an extra row, a missing one or a wrong order fails as surely as
    // a wrong text.
    EXPECT_EQ(rows, c.rows);
}

// GoogleTest takes letters, digits and underscores in a parameter's name and wants each name
// unique. Other characters become underscores, so "heard exactly 30 s ago is no silence" turns
// into heard_exactly_30_s_ago_is_no_silence, and two case names that differ in punctuation alone
// would collide.
std::string case_name(const testing::TestParamInfo<Row_Case>& info)
{
    std::string name = info.param.name;
    for (char& ch : name) {
        // A plain char can be negative, and isalnum is undefined for such values other than EOF,
        // hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

// The prefix is left empty, so a case is run as lab_rows.of_the_lesson/finished.
INSTANTIATE_TEST_SUITE_P(, lab_rows, testing::ValuesIn(row_cases()), case_name);

TEST(lab_tampering, of_the_lesson_newest_first_and_counted_by_machine)
{
    // The times are 07:59:00, 09:30:00, 09:39:00 and 09:35:00, so the input is not sorted. The
    // first lies a minute before lesson_start and has to be missing from both the list and the
    // counts.
    const std::vector<Tampering_Event> events = {
        {QStringLiteral("pc-1"), results_file, lesson_start.addSecs(-60), QStringLiteral("изтрит")},
        {QStringLiteral("pc-1"), results_file, now.addSecs(-600),
         QStringLiteral("съкратен от 1234 на 800 байта")},
        {QStringLiteral("pc-2"), results_file, now.addSecs(-60), QStringLiteral("изтрит")},
        {QStringLiteral("pc-1"), results_file, now.addSecs(-300),
         QStringLiteral("заменен (нов i-възел)")},
    };
    const std::vector<Machine_Status> machines = {heard("pc-1", 0, State::idle)};
    const Lab_View view = lab_view({}, machines, events, lesson_start, now);

    std::vector<QString> listed;
    for (const Tampering_Event& event : view.tampering)
        listed.push_back(event.machine + u' ' + event.what);
    EXPECT_EQ(listed, (std::vector<QString>{QStringLiteral("pc-2 изтрит"),
                                            QStringLiteral("pc-1 заменен (нов i-възел)"),
                                            QStringLiteral("pc-1 съкратен от 1234 на 800 байта")}));
    ASSERT_EQ(view.rows.size(), 2u); // a machine known from its events alone has a row too
    // Two of pc-1's three events: the one from before the lesson is not counted.
    EXPECT_EQ(view.rows[0].tampering, 2);
    EXPECT_EQ(view.rows[1].machine, QStringLiteral("pc-2"));
    EXPECT_EQ(view.rows[1].tampering, 1);
    EXPECT_EQ(lab_heard_text(view.rows[1], now), QStringLiteral("няма връзка"));
}

TEST(lab_next_read, every_2_s_and_at_most_a_fifth_of_the_time)
{
    using std::chrono::milliseconds;
    // The pause is four times what the read took, but at least 2000 ms: 3 ms and 500 ms (4 x 500 =
    // 2000) give 2000, and 900 ms gives 3600, which makes the read 900 of 4500 ms, a fifth. A read
    // without an answer is not scaled, or 30 s of waiting would put the next try off by 120 s.
    const struct {
        milliseconds took;
        bool answered;
        milliseconds next;
    } cases[] = {
        {milliseconds(3), true, milliseconds(2000)},
        {milliseconds(500), true, milliseconds(2000)},
        {milliseconds(900), true, milliseconds(3600)},
        {milliseconds(30000), false, milliseconds(2000)}, // a server that did not answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.took.count());
        EXPECT_EQ(next_read_after(c.took, c.answered), c.next);
    }
}

TEST(lab_moment, the_date_only_when_not_today)
{
    EXPECT_EQ(lab_moment_text(now.addSecs(-5), now), QStringLiteral("09:39:55"));
    EXPECT_EQ(lab_moment_text(now.addDays(-1), now), QStringLiteral("21.12.2026 09:40:00"));
    // The same moment given in UTC has to read the same, so the text is made in local time.
    EXPECT_EQ(lab_moment_text(now.toUTC(), now), QStringLiteral("09:40:00"));
    EXPECT_EQ(lab_moment_text(QDateTime(), now), QString());
}

TEST(lab_lesson_start, from_the_command_line)
{
    // A time alone falls on the day of now; a date in front, set off by a space or a T, replaces
    // that day. Seconds may be left out, the hour may have one digit, and spaces around the text
    // do not matter. An hour of 25, a month of 13 and letters after the number are refused.
    const struct {
        const char* text;
        QDateTime start; // invalid: refused
    } cases[] = {
        {"", QDateTime(lesson_day, QTime(0, 0))},
        {"8:00", QDateTime(lesson_day, QTime(8, 0))},
        {" 08:15 ", QDateTime(lesson_day, QTime(8, 15))},
        {"13:45:30", QDateTime(lesson_day, QTime(13, 45, 30))},
        {"2026-12-21 14:05", QDateTime(QDate(2026, 12, 21), QTime(14, 5))},
        {"2026-12-21T14:05:09", QDateTime(QDate(2026, 12, 21), QTime(14, 5, 9))},
        {"25:00", {}},
        {"8 ч.", {}},
        {"2026-13-01 08:00", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<QDateTime> start = parse_lesson_start(QString::fromUtf8(c.text), now);
        // An invalid QDateTime in the table stands for a refusal, so success has to match
        // validity. The trace above names the text that broke this.
        ASSERT_EQ(start.ok(), c.start.isValid());
        // A refusal has to quote what was typed, without the spaces around it.
        if (start)
            EXPECT_EQ(*start, c.start);
        else
            EXPECT_TRUE(start.reason().contains(QString::fromUtf8(c.text).trimmed()));
    }
}

} // namespace
} // namespace kvizbor
