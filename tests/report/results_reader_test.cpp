/*
 * Checks that the results reader gets back what the program's writer put in a file, and that it
 * reports what it cannot read instead of guessing. Apart from one test that reads stored files,
 * the tests build bytes with header_bytes and records_bytes, damage some of them by replacing or
 * cutting, read them through read_bytes or read_files, and compare the attempts and problems. Some
 * pass the attempts on to the statistics or to the dropping of repeated copies. The students and
 * the three questions at the top are shared, so line numbers, sums and counts expected further
 * down depend on them.
 */
#include "report/results_reader.h"
#include "report/statistics.h"

#include "common/code_page.h"
#include "results_lines.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace kvizbor {
namespace {

using test::Fixture_Question;
using test::header_bytes;
using test::Read;
using test::read_bytes;
using test::read_files;
using test::records_bytes;

// The comma in the name has to give way in the file, so the name reads back as "Иванов  Петър"
// with two blanks, while the number " 7" must keep its leading blank.
const Registered_Student ivan{QStringLiteral("Иванов, Петър"), QStringLiteral("10а"),
                              QStringLiteral(" 7")};
const Registered_Student maria{QStringLiteral("Мария Колева"), QStringLiteral("10б"),
                               QStringLiteral("12")};

// Question 1 matches its key and reads back with validity 1, question 2 is left blank and gives 0,
// question 3 marks one answer too many and gives -1. The seconds add up to 35 + 12 + 20 = 67.
// Written after a header, the set makes five lines: the header on 1, the summary on 2, the
// questions on 3 to 5.
const std::vector<Fixture_Question> three = {
    {"0100", "0100", "1", 35, "10010"},
    {"0000", "1000", "2", 12, "00000"},
    {"0011", "0010", "0.5", 20, "20000"},
};

TEST(report_reader, an_attempt_of_each_separator)
{
    // A NUL separator puts zero bytes inside the lines, so the bytes have to travel as counted
    // arrays and not as C strings.
    for (const char16_t separator : {u',', u'\t', u'\0'}) {
        const QChar s(separator);
        const Read read = read_bytes(header_bytes(s) + records_bytes(s, ivan, 67, three),
                                     QStringLiteral("ZX_TEMA500.TXT"));
        ASSERT_EQ(read.attempts.size(), 1u) << int(separator);
        EXPECT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
        const Read_Attempt& a = read.attempts[0];
        EXPECT_TRUE(a.finished);
        EXPECT_EQ(a.test, u"ZX_TEMA5");
        EXPECT_EQ(a.line, 1);
        EXPECT_EQ(a.date, QDate(2026, 12, 22));
        EXPECT_EQ(a.time, QTime(9, 30, 5));
        EXPECT_EQ(a.answer_order, u"3142");
        EXPECT_EQ(a.class_name, u"10а");
        EXPECT_EQ(a.number, u" 7");
        EXPECT_EQ(a.name, u"Иванов  Петър"); // the writer's comma became a blank
        EXPECT_EQ(a.percent, 67);
        EXPECT_EQ(a.grade, u"Добър (4.00)");
        EXPECT_EQ(a.answer_count, 4);
        // This 67 is the sum of the seconds. The percent above is 67 only because the call passes
        // that number, so the two checks do not confirm one another.
        EXPECT_EQ(a.seconds(), 67);
        // Question 1 has nonzero help digits too, "10010", yet the count is 1, and the check below
        // finds the aid on question 3 with "20000".
        EXPECT_EQ(a.aid_count(), 1);
        ASSERT_EQ(a.responses.size(), 3u);
        const Read_Response& r = a.responses[2];
        EXPECT_EQ(code_digits(r.answer, 4), u"0011");
        EXPECT_EQ(code_digits(r.key, 4), u"0010");
        EXPECT_EQ(r.validity, -1);
        EXPECT_EQ(r.weight, 0.5);
        EXPECT_EQ(r.seconds, 20);
        EXPECT_EQ(r.tries, 1);
        EXPECT_TRUE(r.aid_used());
        EXPECT_EQ(a.responses[0].validity, 1);
        EXPECT_EQ(a.responses[1].validity, 0);
        EXPECT_EQ(a.responses[1].weight, 2.0);
    }
}

// The teacher writes the verbal grades; one may hold the file's separator. Every other free
// text of the lines is the writer's to keep to one field.
TEST(report_reader, a_grade_that_holds_the_separator)
{
    struct Case {
        char16_t separator;
        const char* grade;
    };
    // The grade ",a,,b," has separators at its start, doubled and at its end, so a reader that
    // splits the line at separators must join the grade again without losing the empty pieces. The
    // comma in a tab file and the empty grade in a NUL file need no joining.
    for (const Case c : {Case{u',', "Добър (4,50)"}, Case{u',', ",a,,b,"}, Case{u'\t', "a\tb"},
                         Case{u'\t', "Добър (4,50)"}, Case{u'\0', ""}}) {
        const QChar s(c.separator);
        const QString grade = QString::fromUtf8(c.grade);
        const Read read =
            read_bytes(header_bytes(s) +
                       records_bytes(s, ivan, 67, three, {}, QStringLiteral("ZX_TEMA5"), grade));
        EXPECT_TRUE(read.problems.empty()) << c.grade << read.problem_lines().toStdString();
        ASSERT_EQ(read.attempts.size(), 1u) << c.grade;
        EXPECT_TRUE(read.attempts[0].finished) << c.grade;
        EXPECT_EQ(read.attempts[0].grade, grade);
        EXPECT_EQ(read.attempts[0].percent, 67);
    }
    // A summary line whose titles are not the writer's is damaged, whatever its field count.
    QByteArray changed = header_bytes(u',') + records_bytes(u',', ivan, 67, three);
    // Only a title changes and the number of separators stays the same, so counting fields would
    // not notice it. The attempt is still listed, unfinished, with the reason in its own damage
    // text.
    changed.replace(to_1251(u"Опити"), "Tries");
    const Read read = read_bytes(changed);
    ASSERT_EQ(read.attempts.size(), 1u);
    EXPECT_FALSE(read.attempts[0].finished);
    EXPECT_TRUE(read.attempts[0].damage.contains(u"повреден ред с резултата"));
}

// Stored files catch a change that the writer and the reader share: a round trip through both
// could still pass then, but these bytes stay as they are.
TEST(report_reader, the_program_s_own_files)
{
    struct Case {
        const char* file;
        int percent;
        const char* name;
    };
    for (const Case c : {Case{"results_csv_bank_order.CSV", 20, "Петров  Иван"},
                         Case{"results_tab_separator.TXT", 0, "Петров  Иван"},
                         Case{"results_nul_separator.TXT", 0, "Иван Петров"}}) {
        QFile file(
            QDir(QStringLiteral(KVIZBOR_EXPECTED_RESULTS)).filePath(QLatin1StringView(c.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        Read read;
        // This goes straight to the reader with default options, so the grouping has to be called
        // here as well, after the reading as in read_files.
        read_results(file, file.fileName(), {}, read.attempts, read.problems);
        group_attempts(read.attempts);
        EXPECT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
        ASSERT_EQ(read.attempts.size(), 1u) << c.file;
        const Read_Attempt& a = read.attempts[0];
        EXPECT_TRUE(a.finished) << c.file;
        // The names of the stored files do not contain this test name, so it has to come from the
        // lines themselves.
        EXPECT_EQ(a.test, u"ZX_TEMA5");
        EXPECT_EQ(a.responses.size(), 21u);
        EXPECT_EQ(a.percent, c.percent);
        EXPECT_EQ(a.name, QString::fromUtf8(c.name));
        EXPECT_EQ(a.class_name, u"10б");
        EXPECT_EQ(a.time, QTime(9, 30, 5));
    }
}

TEST(report_reader, arguments_over_several_lines)
{
    // The text has the shape of a question line of the right test, but its class, number and name
    // are those of the other student, so it must stay argument text.
    const QString lookalike_of_another =
        QStringLiteral("ZX_TEMA5,10б,12,Мария Колева, 2,0100  , 1_0100  , 1, 0, 0,_00000");
    // The first argument ends one line with CR LF and starts the next with "=": the break comes
    // back as a plain line feed, and the guard apostrophe stays on in what the reader returns. The
    // last line of the third argument has the right test name and eleven fields, as many as a
    // question line.
    const std::vector<std::optional<QString>> arguments = {
        QStringLiteral("A v B\nпо закона\r\n=за поглъщането"), QString(),
        lookalike_of_another + QStringLiteral("\nZX_TEMA5,a,b,c,d,e,f,g,h,i,j")};
    const Read read =
        read_bytes(header_bytes(u',') + records_bytes(u',', ivan, 67, three, arguments) +
                   header_bytes(u',') + records_bytes(u',', maria, 0, three));
    EXPECT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
    ASSERT_EQ(read.attempts.size(), 2u);
    const Read_Attempt& a = read.attempts[0];
    EXPECT_TRUE(a.finished);
    ASSERT_EQ(a.arguments.size(), 3u);
    EXPECT_EQ(a.arguments[0], QStringLiteral("A v B\nпо закона\n'=за поглъщането"));
    EXPECT_EQ(a.arguments[1], QString()); // an empty argument is one empty line
    EXPECT_EQ(a.arguments[2],
              lookalike_of_another + QStringLiteral("\nZX_TEMA5,a,b,c,d,e,f,g,h,i,j"));
    // No arguments were passed for this attempt, so each question holds an empty optional, unlike
    // question 2 above, whose optional holds an empty string.
    EXPECT_EQ(read.attempts[1].arguments, std::vector<std::optional<QString>>(3));
    EXPECT_TRUE(read.attempts[1].finished);
    EXPECT_EQ(read.attempts[1].name, u"Мария Колева");
}

TEST(report_reader, an_argument_that_reads_as_a_line_of_its_own_attempt)
{
    // Which of the two lines of question 2 did the program write? In a file written before such
    // argument lines got their guard the reader cannot tell, and leaves the attempt unfinished.
    const QString forged =
        QStringLiteral("ZX_TEMA5,10а, 7,Иванов  Петър, 2,1000  , 1_1000  , 2, 3, 1,_00000");
    QByteArray bytes = header_bytes(u',') + records_bytes(u',', ivan, 67, three, {forged});
    // The writer starts this argument line with a guard apostrophe, and taking it off gives the
    // older form. If the guard changed its shape, nothing would be replaced here and the
    // expectations below would fail.
    bytes.replace("\r\n'" + to_1251(forged), "\r\n" + to_1251(forged));
    const Read read = read_bytes(bytes);
    ASSERT_EQ(read.attempts.size(), 1u);
    EXPECT_FALSE(read.attempts[0].finished);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 5); // the program's own line of question 2, after the forged
    EXPECT_TRUE(read.problems[0].text.contains(u"не се чете еднозначно"));
}

// What a student may type as the argument of a question to forge what the program writes: a
// whole attempt of another student, one more question of its own attempt, a result. Each line
// is read as the argument it is, and comes back as typed.
TEST(report_reader, an_argument_never_reads_as_the_program_s_line)
{
    // In order: a header, a summary claiming 100%, a question line of another student, a question
    // 4 for the attempt's own student, and a header title typed with an apostrophe already in
    // front. The last one checks that undoing the guard does not eat an apostrophe the student
    // typed.
    const QString forged_lines[] = {
        QStringLiteral("Име на теста,клас,№ в клас,Име презиме фамилия,, Дата ,12-22-2026, Час "
                       ",10:00:00, Вид пермутация ,3142, Допълнителни "),
        QStringLiteral("% успеваемост: , 100%,Словесна оценка ,Отличен (6.00), Въпрос , Отговор "
                       ", Валидност ,Тежест , Секунди ,Опити, указания"),
        QStringLiteral("ZX_TEMA5,10б,12,Мария Колева, 1,0100  , 1_0100  , 1, 3, 1,_00000"),
        QStringLiteral("ZX_TEMA5,10а, 7,Иванов  Петър, 4,1000  , 1_1000  , 1, 5, 1,_00000"),
        QStringLiteral("'Име на теста\tкопие"),
    };
    const QString forged =
        QStringList(std::begin(forged_lines), std::end(forged_lines)).join(u'\n');
    for (const char16_t separator : {u',', u'\t', u'\0'}) {
        const QChar s(separator);
        QString argument = forged;
        // The forged lines only resemble the program's when they use the separator of the file, so
        // their commas are swapped for it.
        argument.replace(u',', s);
        // After question 1 the argument stands between two question lines of its attempt. After
        // question 3 it is the last text before the next header, where a forged line could most
        // easily pass for the start of another attempt.
        for (const std::size_t q : {std::size_t{0}, std::size_t{2}}) {
            std::vector<std::optional<QString>> arguments(3);
            arguments[q] = argument;
            const Read read =
                read_bytes(header_bytes(s) + records_bytes(s, ivan, 67, three, arguments) +
                           header_bytes(s, QTime(9, 40, 0)) + records_bytes(s, maria, 33, three));
            const std::string where = std::to_string(int(separator)) + " " + std::to_string(q);
            EXPECT_TRUE(read.problems.empty()) << where << read.problem_lines().toStdString();
            ASSERT_EQ(read.attempts.size(), 2u) << where;
            const Read_Attempt& a = read.attempts[0];
            EXPECT_TRUE(a.finished) << where;
            // The forged question 4 taken as real would break this count, and the forged summary
            // would turn the percent below into 100.
            EXPECT_EQ(a.question_count, 3) << where;
            EXPECT_EQ(a.percent, 67) << where;
            ASSERT_EQ(a.arguments.size(), 3u) << where;
            ASSERT_TRUE(a.arguments[q]) << where;
            // The reader hands over argument lines with their guard still on, so it is undone here
            // line by line. That needs the start of the student's own question lines, because an
            // argument line that begins like one is guarded too.
            const QString start = question_line_start(s, u"ZX_TEMA5", ivan);
            QStringList typed;
            for (const QString& line : a.arguments[q]->split(u'\n'))
                typed.append(unguard_argument_line(line, s, start));
            EXPECT_EQ(typed.join(u'\n'), argument) << where;
            EXPECT_EQ(read.attempts[1].name, u"Мария Колева") << where;
            // The report counts the two attempts, each of three questions.
            const std::vector<Test_Statistics> tests = statistics_by_test(read.attempts);
            ASSERT_EQ(tests.size(), 1u) << where;
            EXPECT_EQ(tests[0].attempts, 2) << where;
            EXPECT_EQ(tests[0].unfinished, 0) << where;
            EXPECT_EQ(tests[0].questions.size(), 3u) << where;
        }
    }
}

TEST(report_reader, names_with_the_formula_guard)
{
    const Registered_Student formula{QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("+1"),
                                     QStringLiteral("-3")};
    const Read read = read_bytes(header_bytes(u'\t') + records_bytes(u'\t', formula, 50, three));
    ASSERT_EQ(read.attempts.size(), 1u);
    const Read_Attempt& a = read.attempts[0];
    EXPECT_TRUE(a.finished);
    // The reader returns the name as it stands in the file; whoever wants the student's own text
    // has to call unguarded.
    EXPECT_EQ(a.name, u"'=HYPERLINK(\"x\")");
    EXPECT_EQ(unguarded(a.name), u"=HYPERLINK(\"x\")");
    EXPECT_EQ(unguarded(a.class_name), u"+1");
    EXPECT_EQ(unguarded(a.number), u"-3");
    EXPECT_EQ(unguarded(u"'apostrophe"), u"'apostrophe"); // no guard: the student's own
}

// The writer guards every cell a spreadsheet would make of a student's text; the reader takes
// each guard away again and nothing else.
TEST(report_reader, the_guard_of_every_cell_undone)
{
    // The list mixes signs after ";" with and without a blank, full-width signs, a lone "-",
    // apostrophes the student typed and an empty text. In "Иван =X" the sign stands inside a cell
    // and not at its start.
    const char* const texts[] = {
        "=X",      "Иван;=X", "Иван; =X", ";-1;+2;@3", "a;\"b\"", "＝X;＋1", "-",
        "Иван =X", "'текст",  "a;'b",     "a';=b",     "",        "=a;;=b;", "\tx;\ty",
    };
    for (const char* utf8 : texts) {
        const QString text = QString::fromUtf8(utf8);
        // A field of a question line: its separators are blanks, so cells part at ";" alone.
        // (A text the code page cannot hold reaches the file as "?" after its guard.)
        if (from_1251(to_1251(text)) == text) {
            const Registered_Student student{text, QStringLiteral("10а"), QStringLiteral("7")};
            const Read read =
                read_bytes(header_bytes(u',') + records_bytes(u',', student, 50, three));
            ASSERT_EQ(read.attempts.size(), 1u) << utf8;
            EXPECT_EQ(unguarded(read.attempts[0].name), text) << utf8;
        }
        // An argument line: cells part at the separator and at ";".
        for (const char16_t separator : {u',', u'\t', u'\0'}) {
            // The two functions are called directly, with no file between them, so the texts that
            // the code page cannot hold are checked here as well.
            const QString line = guard_cells(text, separator);
            EXPECT_EQ(unguard_cells(line, separator), text) << utf8 << " " << int(separator);
        }
    }
    // Guarded where a spreadsheet starts a cell, and only there.
    EXPECT_EQ(guard_cells(u"=a;b\t+c d-e", u'\t'), u"'=a;b\t'+c d-e");
    // An apostrophe is a guard only at the start of a cell with a formula sign after it: 'b keeps
    // its apostrophe because b is no such sign, and '-e because it follows a blank inside a cell.
    EXPECT_EQ(unguard_cells(u"'=a;'b\t'+c '-e", u'\t'), u"=a;'b\t+c '-e");
}

TEST(report_reader, unfinished_attempts_are_listed_not_guessed)
{
    const QByteArray whole = header_bytes(u',') + records_bytes(u',', ivan, 67, three);
    const QByteArray alone = header_bytes(u',', QTime(10, 0, 0));
    // Cut after the line of question 2 at a line end: nothing in the file tells it from the
    // whole batch of a test of two questions.
    const QByteArray cut_batch = records_bytes(u',', maria, 10, three);
    // Each question line starts with the test name, so cutting at its last occurrence drops
    // question 3 and leaves the lines before it whole.
    const QByteArray short_batch = cut_batch.left(cut_batch.lastIndexOf("ZX_TEMA5"));
    // Seven attempts come of these files: three from a, one each from b and c, and two from d.
    const Read read = read_files(
        {{QStringLiteral("a/ZX_TEMA500.CSV"), whole + alone + whole},
         {QStringLiteral("b/ZX_TEMA507.CSV"), alone},
         {QStringLiteral("c/OTHER12.CSV"), alone},
         {QStringLiteral("d/ZX_TEMA5-3.CSV"), alone + header_bytes(u',') + short_batch}});
    EXPECT_TRUE(read.problems.empty()) << read.problem_lines().toStdString();
    ASSERT_EQ(read.attempts.size(), 7u);
    const bool finished[] = {true, false, true, false, false, false, true};
    // The header line is written without a test name, so a lone header must take it from
    // elsewhere. ZX_TEMA507.CSV still leads to ZX_TEMA5, but OTHER12.CSV fits no test that was
    // read and stays empty.
    const char* tests[] = {"ZX_TEMA5", "ZX_TEMA5", "ZX_TEMA5", "ZX_TEMA5",
                           "",         "ZX_TEMA5", "ZX_TEMA5"};
    for (std::size_t i = 0; i < read.attempts.size(); ++i) {
        EXPECT_EQ(read.attempts[i].finished, finished[i]) << i;
        EXPECT_EQ(read.attempts[i].test, QLatin1StringView(tests[i])) << i;
    }
    EXPECT_EQ(read.attempts[1].line, 6);
    EXPECT_EQ(read.attempts[1].time, QTime(10, 0, 0));
    EXPECT_FALSE(read.attempts[1].has_summary);
    // The cut batch counts as finished with two questions, although other attempts of the same
    // test have three.
    EXPECT_EQ(read.attempts[6].responses.size(), 2u);
    EXPECT_EQ(read.attempts[6].question_count, 2);
    EXPECT_EQ(read.attempts[0].question_count, 3);
}

// The same attempt read from copies of one file, whole, cut short or as its header alone, is
// kept once, as the most of it that was read; other attempts stay, and so do attempts of files
// that differ before them (two machines whose attempts began in the same second).
TEST(report_reader, an_attempt_read_from_several_copies)
{
    const QByteArray whole = header_bytes(u',') + records_bytes(u',', ivan, 67, three);
    const QByteArray at_line = whole.left(whole.lastIndexOf("ZX_TEMA5")); // after question 2
    // Five bytes off the end take the CR LF and the last three help digits, so question 3 is there
    // but torn.
    const QByteArray mid_line = whole.left(whole.size() - 5);
    const QByteArray alone = header_bytes(u',');
    const QByteArray of_maria = records_bytes(u',', maria, 10, three);
    const QByteArray other_student =
        header_bytes(u',') + of_maria.left(of_maria.lastIndexOf("ZX_TEMA5"));
    // The records of whole are put after a header of 10:00 in place of their own, which gives the
    // same answers at another moment.
    const QByteArray later_whole = header_bytes(u',', QTime(10, 0, 0)) + whole.mid(alone.size());
    const QByteArray later = later_whole.left(later_whole.lastIndexOf("ZX_TEMA5"));
    // Two machines of a lab, each with an earlier attempt; the first broke off at 9:30:05, when
    // the second began one with the same answer order.
    const QByteArray first_machine =
        header_bytes(u',', QTime(8, 0, 0)) + records_bytes(u',', maria, 10, three) + alone;
    const QByteArray second_machine =
        header_bytes(u',', QTime(8, 0, 0)) + records_bytes(u',', ivan, 20, three) + whole;
    struct Case {
        const char* what;
        std::vector<QByteArray> files;
        std::vector<bool> kept; // finished, in the order read
        int dropped;
    };
    // A lone header is dropped when another file has more of the same attempt, but not in the case
    // of the two machines: there the attempts of 8:00 before it differ, so the files are no copies
    // of each other. The last case reads 2 + 2 + 2 + 2 = 8 attempts, keeps four and drops four.
    const Case cases[] = {
        {"two whole copies", {whole, whole}, {true}, 1},
        {"a copy cut at a line end", {whole, at_line}, {true}, 1},
        {"a copy cut inside a line", {whole, mid_line}, {true}, 1},
        {"the cut copy read first", {at_line, whole}, {true}, 1},
        {"two cut copies and the whole", {at_line, mid_line, at_line, whole}, {true}, 3},
        {"a header alone", {alone, whole}, {true}, 1},
        {"a header alone and a copy cut at a line end",
         {alone, at_line, later_whole},
         {true, true},
         1},
        {"another student at the same moment", {whole, other_student}, {true, true}, 0},
        {"the same student at another moment", {whole, later}, {true, true}, 0},
        {"two machines, a header alone in one",
         {first_machine, second_machine},
         {true, false, true, true},
         0},
        {"the second machine first", {second_machine, first_machine}, {true, true, true, false}, 0},
        {"a copy of each machine's file",
         {first_machine, second_machine, first_machine, second_machine},
         {true, false, true, true},
         4},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, QByteArray>> files;
        for (const QByteArray& bytes : c.files)
            files.emplace_back(QStringLiteral("copy%1/ZX_TEMA500.CSV").arg(files.size()), bytes);
        Read read = read_files(files);
        // A copy cut inside a line already brings a problem from the reading, so only the problems
        // added after this point are counted as drops.
        const std::size_t before = read.problems.size();
        const qint64 unreadable = unreadable_lines(read.problems);
        drop_repeated_attempts(read.attempts, read.problems);
        std::vector<bool> kept;
        for (const Read_Attempt& a : read.attempts)
            kept.push_back(a.finished);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(read.problems.size() - before, std::size_t(c.dropped))
            << c.what << "\n"
            << read.problem_lines().toStdString();
        for (std::size_t i = before; i < read.problems.size(); ++i) {
            EXPECT_TRUE(read.problems[i].text.contains(u"същият опит")) << c.what;
            EXPECT_EQ(read.problems[i].kind, Read_Problem::Kind::copy) << c.what;
        }
        // The notes about dropped copies go into the same list, but they must not raise the count
        // of unreadable lines.
        EXPECT_EQ(unreadable_lines(read.problems), unreadable) << c.what;
    }
}

TEST(report_reader, damaged_and_foreign_lines)
{
    const QByteArray whole = header_bytes(u',') + records_bytes(u',', ivan, 67, three);
    QByteArray bad_weight = whole;
    // Only question 3 has the weight 0.5, so this damages a single line of the five.
    bad_weight.replace(", 0.5,", ", x.5,");
    QByteArray torn = whole;
    torn.chop(5);
    QByteArray torn_header = header_bytes(u',');
    torn_header.chop(20);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<bool> finished;
        std::vector<std::pair<qint64, const char*>> problems; // line and a word of the text
    };
    // The line numbers follow from the five lines of whole: a second copy starts on 6 and has its
    // question 3 on 10. A summary without its header makes one problem, and the questions after it
    // are not listed apart; after a header without a summary each question line is reported. The
    // foreign file is given its length, 21, because it holds zero bytes, and its first byte is a
    // literal of its own because the E after it would be read as a hex digit.
    const Case cases[] = {
        {"a damaged question line",
         whole + bad_weight + whole,
         {true, false, true},
         {{10, "въпрос 3"}}},
        {"a torn last line", whole + torn, {true, false}, {{10, "прекъснат"}}},
        {"a torn header", whole + torn_header, {true}, {{6, "прекъснат"}}},
        {"lines before the first header",
         QByteArray("a,b,c\r\n\r\n") + whole,
         {true},
         {{1, "не е от файл"}, {2, "не е от файл"}}},
        {"a summary without its header",
         whole + whole.mid(whole.indexOf('\n') + 1) + whole,
         {true, true},
         {{6, "без заглавен ред"}}},
        {"records without a summary",
         whole.left(whole.indexOf('\n') + 1) +
             whole.mid(whole.indexOf('\n', whole.indexOf('\n') + 1) + 1),
         {false},
         {{2, "се очакваше редът с резултата"}, {3, "очакваше"}, {4, "очакваше"}}},
        {"a damaged header",
         QByteArray("\xC8\xEC\xE5 \xED\xE0 \xF2\xE5\xF1\xF2\xE0,x,y\r\n") + whole,
         {true},
         {{1, "повреден заглавен"}}},
        {"a foreign file",
         QByteArray("\x7F"
                    "ELF\x01\x02\x00\x00garbage\nmore\n",
                    21),
         {},
         {{0, "не е файл с резултати"}}},
        {"an empty file", QByteArray(), {}, {{0, "не е файл с резултати"}}},
    };
    for (const Case& c : cases) {
        const Read read = read_bytes(c.bytes);
        std::vector<bool> finished;
        for (const Read_Attempt& a : read.attempts)
            finished.push_back(a.finished);
        EXPECT_EQ(finished, c.finished) << c.what;
        // The loop below indexes both lists, so a difference in size has to end the test here.
        ASSERT_EQ(read.problems.size(), c.problems.size()) << c.what << "\n"
                                                           << read.problem_lines().toStdString();
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(read.problems[i].line, c.problems[i].first) << c.what;
            EXPECT_TRUE(read.problems[i].text.contains(QString::fromUtf8(c.problems[i].second)))
                << c.what << ": " << read.problems[i].text.toStdString();
            EXPECT_EQ(read.problems[i].file, u"ZX_TEMA500.CSV");
            EXPECT_EQ(read.problems[i].kind, c.problems[i].first == 0 ? Read_Problem::Kind::file
                                                                      : Read_Problem::Kind::lines)
                << c.what;
        }
        EXPECT_EQ(unreadable_lines(read.problems),
                  std::count_if(c.problems.begin(), c.problems.end(),
                                [](const auto& p) { return p.first > 0; }))
            << c.what;
    }
}

// Seconds, tries and weights that the program cannot write make the line damaged; the largest it
// can write add up without overflow.
TEST(report_reader, values_no_attempt_can_take)
{
    struct Case {
        const char* weight_seconds_tries; // of question 1, written as " 1, 35, 1"
        bool read;
    };
    // The largest values that still read are 32767 seconds and 255 tries; 32768 and 256 do not.
    // Zero is accepted for both, a minus sign for none of the three values, and 1e999 is beyond
    // what a double can hold.
    const Case cases[] = {
        {" 1, 32767, 255", true},     {" 1, 0, 0", true},   {" 1, 32768, 1", false},
        {" 1, 2000000000, 1", false}, {" 1,-1, 1", false},  {" 1, 35, 256", false},
        {" 1, 35,-1", false},         {"-1, 35, 1", false}, {" 1e999, 35, 1", false},
    };
    for (const Case& c : cases) {
        QByteArray bytes = header_bytes(u',') + records_bytes(u',', ivan, 67, three);
        // The fixture stores seconds in 16 bits and cannot produce some of these values, so the
        // written text is edited: " 1, 32768, 1" turns ", 1, 35, 1," into ", 1, 32768, 1,".
        // Without this check a change of the line's layout would leave the bytes as they were, and
        // the accepted cases would pass without testing anything.
        ASSERT_TRUE(bytes.contains(", 1, 35, 1,"));
        bytes.replace(", 1, 35, 1,", "," + QByteArray(c.weight_seconds_tries) + ",");
        const Read read = read_bytes(bytes);
        ASSERT_EQ(read.attempts.size(), 1u);
        EXPECT_EQ(read.attempts[0].finished, c.read) << c.weight_seconds_tries;
        EXPECT_EQ(read.problems.size(), c.read ? 0u : 1u) << c.weight_seconds_tries;
    }
    // Seventy questions of the most seconds of each, over two billion in all.
    QByteArray many =
        header_bytes(u',') +
        records_bytes(u',', ivan, 67,
                      std::vector<Fixture_Question>(70, {"0100", "0100", "1", 32767}));
    const Read read = read_bytes(many);
    ASSERT_EQ(read.attempts.size(), 1u);
    EXPECT_EQ(read.attempts[0].seconds(), 70 * 32767);
}

TEST(report_reader, a_long_damaged_file_reports_a_bounded_list)
{
    QByteArray bytes = header_bytes(u',');
    for (int i = 0; i < 500; ++i)
        bytes += "junk\r\n";
    // The line is 3 << 20 = 3145728 bytes long. It must not end the reading, since the attempt
    // after it is expected to be found whole.
    bytes += QByteArray(3 << 20, 'x') + "\r\n"; // one line longer than any results line
    bytes += header_bytes(u',') + records_bytes(u',', ivan, 67, three);
    const Read read = read_bytes(bytes);
    // The header at the top counts as the first attempt, and the whole one after the junk as the
    // second.
    ASSERT_EQ(read.attempts.size(), 2u);
    EXPECT_TRUE(read.attempts[1].finished);
    // There are 500 + 1 = 501 unreadable lines: 50 are listed, and one closing entry stands for
    // the other 501 - 50 = 451. The count below has to include both parts.
    ASSERT_EQ(read.problems.size(), 51u);
    EXPECT_TRUE(read.problems.back().text.contains(u"още 451 реда"));
    EXPECT_EQ(unreadable_lines(read.problems), 501); // the junk lines and the long one
}

TEST(report_reader, random_damage_never_breaks_the_reader)
{
    // The argument of two lines gives the damage some free text to hit besides the fixed layout.
    const QByteArray whole =
        header_bytes(u'\t') + records_bytes(u'\t', ivan, 67, three, {QStringLiteral("x\ny")});
    // The fixed seed makes each run go through the same damage, so a failure can be repeated.
    std::mt19937 random(16);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = whole + whole;
        const int changes = 1 + int(random() % 4);
        // An earlier change may have left no bytes, and the remainder by a size of zero below
        // would be undefined.
        for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
            const auto at = qsizetype(random() % std::uint32_t(bytes.size()));
            switch (random() % 3) {
            case 0: bytes[at] = char(random() % 256); break;
            // The length runs from 0 to 39 and may reach past the end; QByteArray then removes
            // only what is there.
            case 1: bytes.remove(at, qsizetype(random() % 40)); break;
            default: bytes.truncate(at); break;
            }
        }
        // A cut at a line boundary is only told by the other attempts of the test; what must
        // hold is that nothing breaks and that no question is read twice.
        const Read read = read_bytes(bytes);
        // Each copy holds three questions, so a fourth response would mean that one was read twice
        // or taken over from the other copy.
        for (const Read_Attempt& a : read.attempts)
            EXPECT_LE(a.responses.size(), 3u);
    }
}

} // namespace
} // namespace kvizbor
