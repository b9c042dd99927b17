/*
 * Checks the text and bytes of a results file, from its name down to single cells and characters.
 * The small tests take one field or rule at a time; the batch test then runs sample_records
 * through results_records_bytes and compares the outcome with sample_text for each separator. The
 * last tests feed in what a student may type, as a name or as an argument, and demand that it
 * neither splits a field, starts a formula nor passes for a line of the program itself. Expected
 * values are written out by hand, so a change of one blank in the format fails here.
 */
#include "grading/results.h"

#include "common/code_page.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

// Expected text goes through to_1251 itself, so a comparison with it cannot show whether that
// conversion is right. Tests that must show it spell the Windows-1251 bytes out as \x escapes.
QByteArray bytes_of(const QString& text)
{
    return to_1251(text);
}

TEST(grading_results, file_name_from_settings_32_and_36)
{
    struct Case {
        int setting32;
        const char* number;
    };
    // A number of 0 or more gets one "0" in front whatever its length, so 7 gives "07" and 123
    // gives "0123"; it is not padding to a fixed width. A negative number keeps its sign and gets
    // no zero. -32768 is the lowest value an int16 setting can hold.
    for (const Case c : {Case{7, "07"}, Case{12, "012"}, Case{0, "00"}, Case{-3, "-3"},
                         Case{123, "0123"}, Case{-32768, "-32768"}}) {
        EXPECT_EQ(results_file_number(static_cast<std::int16_t>(c.setting32)),
                  QString::fromLatin1(c.number));
    }

    struct Name_Case {
        int setting36;
        const char* name; // empty: nothing is written
        char16_t separator;
    };
    // 1 and 2 choose commas and .CSV, 3 and 4 tabs and .TXT, and everything tried from 5 up a NUL
    // separator, still in .TXT. 0 and -1 turn the output off. The name is the test id, the number
    // and the extension: "ZX_TEMA5" + "07" + ".CSV".
    const Name_Case cases[] = {
        {1, "ZX_TEMA507.CSV", u','},
        {2, "ZX_TEMA507.CSV", u','},
        {3, "ZX_TEMA507.TXT", u'\t'},
        {4, "ZX_TEMA507.TXT", u'\t'},
        {5, "ZX_TEMA507.TXT", u'\0'},
        {32767, "ZX_TEMA507.TXT", u'\0'},
        {0, "", u' '},
        {-1, "", u' '},
    };
    for (const Name_Case& c : cases) {
        Test_Settings settings{};
        settings[setting::results_file_number] = 7;
        settings[setting::results_output] = static_cast<std::int16_t>(c.setting36);
        const auto name = results_file_name(u"ZX_TEMA5", settings);
        const auto format = results_format(settings[setting::results_output]);
        // Qt compares a null string equal to an empty one, so a missing name matches the empty
        // name in the table. The next check demands that name and format are present or missing
        // together; without a format the separator column of the row is not looked at.
        EXPECT_EQ(name.value_or(QString()), QString::fromLatin1(c.name)) << c.setting36;
        EXPECT_EQ(format.has_value(), name.has_value());
        if (format) {
            EXPECT_EQ(format->separator, QChar(c.separator)) << c.setting36;
        }
    }
}

TEST(grading_results, header_line_byte_for_byte)
{
    // A day above 12 shows that the month comes first in the date, and the one-digit hour, minute
    // and second show that each is padded to two digits.
    const QDate date(2026, 12, 22);
    const QTime time(9, 5, 7);
    const QByteArray csv = results_header_bytes(u',', date, time, u"3142");
    EXPECT_EQ(csv, bytes_of(QStringLiteral("Име на теста,клас,№ в клас,Име презиме фамилия,, Дата "
                                           ",12-22-2026, Час ,09:05:07, Вид пермутация ,3142, "
                                           "Допълнителни \r\n")));
    EXPECT_TRUE(csv.startsWith("\xC8\xEC\xE5 \xED\xE0 \xF2\xE5\xF1\xF2\xE0,")); // Windows-1251
    EXPECT_TRUE(csv.contains(",\xB9 \xE2 \xEA\xEB\xE0\xF1,"));                  // "№ в клас"

    const QByteArray tab = results_header_bytes(u'\t', date, time, u"12");
    EXPECT_TRUE(tab.contains("\t\t \xc4\xe0\xf2\xe0 \t12-22-2026\t")); // empty fifth field
    EXPECT_TRUE(tab.endsWith("\t \xc4\xee\xef\xfa\xeb\xed\xe8\xf2\xe5\xeb\xed\xe8 \r\n"));
}

TEST(grading_results, formula_guard)
{
    // The first character decides: = + - @ and their full-width forms, a tab, a carriage return or
    // a double quote. In the texts kept below, the same characters stand further in, behind a
    // blank, a digit or an apostrophe, and need no guard; "'=1" in particular gets no second
    // apostrophe.
    const char16_t* guarded[] = {u"=1+1", u"+359", u"-5",  u"@SUM(A1)", u"＝1",     u"＋1",
                                 u"－1",  u"＠x",  u"\tx", u"\rx",      u"\"начало"};
    for (const char16_t* text : guarded)
        EXPECT_EQ(guard_cells(text, u','), u'\'' + QString::fromUtf16(text));
    const char16_t* kept[] = {u"Иванов", u"", u" =1", u"1=1", u"'=1", u"10а", u"с \"кавички\""};
    for (const char16_t* text : kept)
        EXPECT_EQ(guard_cells(text, u','), QString::fromUtf16(text));
    // Each comma becomes a blank instead of vanishing, so the comma and blank of "Иванов, Петър,"
    // leave two blanks and the last comma leaves one at the end. The batch and student tests below
    // count on these blanks.
    EXPECT_EQ(Strip_Commas(u"Иванов, Петър,"), QStringLiteral("Иванов  Петър "));
}

// A question with 0 seconds, 0 attempts and untouched hints, for tests that look only at the
// answer, the key or the weight.
Results_Question question(const char* answer, const char* key, const char* weight = "1")
{
    return Results_Question{
        QString::fromLatin1(answer), QString::fromLatin1(key), QString::fromLatin1(weight), 0, 0,
        QStringLiteral("00000")};
}

TEST(grading_results, answer_and_validity_fields)
{
    struct Case {
        const char* answer;
        const char* key;
        int Answer_Count;
        const char* answer_field;
        const char* validity_field;
    };
    // Only the first Answer_Count characters of answer and key count; both are then padded with
    // blanks to six. With "010000" against "0100001" and a count of 4, "0100" equals "0100" and
    // the mark is " 1", the key's seventh character playing no part. A blank answer is marked 0
    // before equality is asked, otherwise the fourth row would count as correct.
    const Case cases[] = {
        {"000000", "0100000", 4, "0000  ", " 0_0100  "}, // unanswered
        {"010000", "0100001", 4, "0100  ", " 1_0100  "}, // correct
        {"001000", "1000000", 4, "0010  ", "-1_1000  "}, // wrong
        {"000000", "0000000", 4, "0000  ", " 0_0000  "}, // equal, but nothing marked
        {"110000", "1100000", 2, "11    ", " 1_11    "},
        {"000001", "0000100", 6, "000001", "-1_000010"},
        {"01", "01", 4, "01    ", " 1_01    "}, // short texts padded with blanks
    };
    for (const Case& c : cases) {
        const QStringList fields = results_question_line(u',', u"ZX_TEMA5", {}, 3, c.Answer_Count,
                                                         question(c.answer, c.key))
                                       .split(u',');
        // Must be an ASSERT, since the indexing below would run past the end of a shorter list.
        // The student is left empty, yet his fields are still written, so the positions do not
        // shift.
        ASSERT_EQ(fields.size(), 11);
        EXPECT_EQ(fields[5], QString::fromLatin1(c.answer_field)) << c.answer;
        EXPECT_EQ(fields[6], QString::fromLatin1(c.validity_field)) << c.answer;
    }
}

TEST(grading_results, weight_as_a_number)
{
    struct Case {
        const char* weight;
        const char* field;
    };
    // The number is read from the front of the text and the rest dropped, so "1.25 points" counts
    // as 1.25 and "abc" as 0. A blank stands where a minus would, and -0 loses its sign. 0.000001
    // must come out in plain decimals, not with an exponent.
    for (const Case c :
         {Case{"1", " 1"}, Case{"0.5", " 0.5"}, Case{"-2", "-2"}, Case{"abc", " 0"},
          Case{"-0", " 0"}, Case{"1.25 points", " 1.25"}, Case{"0.35", " 0.35"},
          Case{"0.75", " 0.75"}, Case{"100000", " 100000"}, Case{"0.000001", " 0.000001"}}) {
        const QStringList fields =
            results_question_line(u',', u"ZX_TEMA5", {}, 1, 4, question("0", "0", c.weight))
                .split(u',');
        EXPECT_EQ(fields.value(7), QString::fromLatin1(c.field)) << c.weight;
    }
}

// One student's attempt in which the questions differ in kind: correct, unanswered, wrong, never
// reached, correct with an argument of several lines, and one whose argument is present but empty,
// unlike the nullopt of the first four. The comma in the name and the mixed line ends in the
// argument are there to be cleaned up on the way out.
Results_Records sample_records()
{
    Results_Records records;
    records.Test_Id = QStringLiteral("ZX_TEMA5");
    records.student = {QStringLiteral("Иванов, Петър"), QStringLiteral("10а"), QStringLiteral("7")};
    records.Answer_Count = 4;
    records.Percent_Correct = 85;
    records.grade = QStringLiteral("Добър (4.00)");
    records.questions = {
        {{QStringLiteral("010000"), QStringLiteral("0100001"), QStringLiteral("1"), 35, 2,
          QStringLiteral("10010")},
         std::nullopt},
        {{QStringLiteral("000000"), QStringLiteral("0100000"), QStringLiteral("2"), 12, 0,
          QStringLiteral("00000")},
         std::nullopt},
        {{QStringLiteral("001000"), QStringLiteral("1000000"), QStringLiteral("0.5"), 20, 3,
          QStringLiteral("11100")},
         std::nullopt},
        {question("000000", "0001000", "1"), std::nullopt}, // never reached
        {{QStringLiteral("000100"), QStringLiteral("0001001"), QStringLiteral("1"), 41, 1,
          QStringLiteral("00002")},
         QStringLiteral("Първи ред\nвтори ред\r\n==========\r\n-минус")},
        {question("000000", "0010001", "1"), QString()}, // an argument left empty
    };
    return records;
}

// The whole batch as a CSV file. The batch test turns every comma here into the separator under
// test, which works only as long as no comma is data: the one in the name is already a blank, and
// the argument has none. Keep it so when adding to the sample.
const QString sample_text = QStringLiteral(
    "% успеваемост: , 85%,Словесна оценка ,Добър (4.00), Въпрос , Отговор , Валидност ,Тежест , "
    "Секунди ,Опити, указания\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 1,0100  , 1_0100  , 1, 35, 2,_10010\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 2,0000  , 0_0100  , 2, 12, 0,_00000\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 3,0010  ,-1_1000  , 0.5, 20, 3,_11100\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 4,0000  , 0_0001  , 1, 0, 0,_00000\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 5,0001  , 1_0001  , 1, 41, 1,_00002\r\n"
    "Първи ред\r\n"
    "втори ред\r\n"
    "'==========\r\n"
    "'-минус\r\n"
    "ZX_TEMA5,10а,7,Иванов  Петър, 6,0000  , 0_0010  , 1, 0, 0,_00000\r\n"
    "\r\n");

TEST(grading_results, end_of_test_batch_for_each_separator)
{
    const Results_Records records = sample_records();
    for (const char16_t separator : {u',', u'\t', u'\0'}) {
        QString expected = sample_text;
        expected.replace(u',', QChar(separator));
        EXPECT_EQ(results_records_bytes(QChar(separator), records), bytes_of(expected))
            << int(separator);
    }
    const QByteArray nul = results_records_bytes(QChar(u'\0'), records);
    // The literal is cut into pieces because "\0" followed by the digits "10" or "7" would be read
    // as one octal escape.
    static const char fields_1_to_3[] = "\r\nZX_TEMA5\0"
                                        "10\xE0\0"
                                        "7\0";
    // The explicit length keeps the NUL bytes inside the text; a plain C string would end at the
    // first one. The 1 taken off is the terminator the compiler adds.
    EXPECT_TRUE(nul.contains(QByteArray(fields_1_to_3, sizeof fields_1_to_3 - 1)));
}

TEST(grading_results, student_texts_stay_one_guarded_field)
{
    struct Case {
        const char16_t* name;
        char16_t separator;
        const char16_t* field;
    };
    // The guard goes by the text as typed: a leading tab or carriage return earns the apostrophe
    // even where a blank is then written in its place. Line breaks become blanks for each
    // separator tried, a tab only in a tab-separated file.
    const Case cases[] = {
        {u"=HYPERLINK(\"x\")", u',', u"'=HYPERLINK(\"x\")"},
        {u"\tИван", u',', u"'\tИван"}, // a tab is no separator here
        {u"\tИван", u'\t', u"' Иван"},
        {u"Иван\tПетров", u'\t', u"Иван Петров"},
        {u"Иван\r\nПетров", u',', u"Иван  Петров"},
        {u"\rИван", u'\0', u"' Иван"},
        {u"Петров, Иван", u'\t', u"Петров  Иван"}, // commas go whatever the separator
        {u"\"Иван", u',', u"'\"Иван"},             // no quoted cell running on
        {u"Иван;=1+1", u',', u"Иван;'=1+1"},       // a cell of its own after ";"
        {u"Иван\t=1", u'\t', u"Иван =1"},          // the tab is a blank here, no cell start
    };
    for (const Case& c : cases) {
        const Registered_Student student{QString::fromUtf16(c.name), QStringLiteral("+1"),
                                         QStringLiteral("-3")};
        const QStringList fields = results_question_line(QChar(c.separator), u"ZX_TEMA5", student,
                                                         1, 4, question("0", "0"))
                                       .split(QChar(c.separator));
        // Eleven fields prove that nothing in the name was taken for a separator. The order also
        // changes here: the student is built as name, class, number but written as class, number,
        // name.
        ASSERT_EQ(fields.size(), 11) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(fields[1], QStringLiteral("'+1"));
        EXPECT_EQ(fields[2], QStringLiteral("'-3"));
        EXPECT_EQ(fields[3], QString::fromUtf16(c.field));
    }
}

TEST(grading_results, argument_lines)
{
    EXPECT_EQ(argument_lines(u"Едно", u',', u""), QStringList{QStringLiteral("Едно")});
    EXPECT_EQ(argument_lines(u"", u',', u""), QStringList{QString()});
    // "\r\n" counts as one break, while a lone "\r" or "\n" and the Unicode paragraph and line
    // separators each count as one too.
    EXPECT_EQ(argument_lines(u"a\r\nb\rc\nd\u2029e\u2028f", u',', u""),
              (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs}));
    // Empty lines survive, including the one after the last line break, so this text of four
    // breaks gives five lines.
    EXPECT_EQ(argument_lines(u"a\n\n+b\n\t c\n", u',', u""),
              (QStringList{u"a"_qs, QString(), u"'+b"_qs, u"'\t c"_qs, QString()}));
}

// Every cell a spreadsheet makes of a line is guarded: after the file's separator and after ";".
TEST(grading_results, every_cell_of_an_argument_line_is_guarded)
{
    struct Case {
        const char16_t* line;
        char16_t separator;
        const char16_t* written;
    };
    // In "a, =1;;+2" the second cell starts with a blank and stays as it is, the empty cell
    // between the semicolons gets nothing, and only "+2" is guarded.
    const Case cases[] = {
        {u"x,=1+1", u',', u"x,'=1+1"},
        {u"x\t=1+1", u'\t', u"x\t'=1+1"},
        {u"x\t=1+1", u',', u"x\t=1+1"}, // a tab inside a CSV line starts no cell
        {u"x;-5;@A1", u'\t', u"x;'-5;'@A1"},
        {u"\"начало с кавичка,\"още", u',', u"'\"начало с кавичка,'\"още"},
        {u"a, =1;;+2", u',', u"a, =1;;'+2"},
        {u"=1,=2", u',', u"'=1,'=2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(argument_lines(c.line, c.separator, u""),
                  QStringList{QString::fromUtf16(c.written)})
            << QString::fromUtf16(c.line).toStdString();
    }
    // Built apart from the table, whose texts end at their first NUL and so could not carry this
    // separator.
    const QString nul_line = QStringLiteral("x") + QChar(u'\0') + QStringLiteral("+1");
    EXPECT_EQ(argument_lines(nul_line, u'\0', u""),
              QStringList{QStringLiteral("x") + QChar(u'\0') + QStringLiteral("'+1")});
}

// An argument line that starts as a line the program writes gets one more apostrophe, whatever
// apostrophes the student typed before it, and comes back as typed; every other line is as
// before.
TEST(grading_results, an_argument_line_never_starts_as_the_program_s_own)
{
    struct Case {
        const char16_t* line;
        const char16_t* written; // in a CSV file, in the attempt of "Иванов, Петър" of 10а
    };
    // Leading apostrophes are skipped before the comparison, so "'Име на теста,x" gets a second
    // one. Left alone, it would look just like a guarded line without the apostrophe and lose the
    // student's own on reading. The title counts only with a comma or tab behind it, and the tab
    // counts in a CSV file too.
    const Case cases[] = {
        {u"Име на теста,клас,№ в клас", u"'Име на теста,клас,№ в клас"},
        {u"Име на теста\t x", u"'Име на теста\t x"}, // the header of a tab-separated file
        {u"% успеваемост: , 99%", u"'% успеваемост: , 99%"},
        {u"ZX_TEMA5,10а,7,Иванов  Петър, 4,1000  , 1_1000  , 1, 5, 1,_00000",
         u"'ZX_TEMA5,10а,7,Иванов  Петър, 4,1000  , 1_1000  , 1, 5, 1,_00000"},
        {u"'Име на теста,x", u"''Име на теста,x"},
        {u"''% успеваемост: ,x", u"'''% успеваемост: ,x"},
        {u"Име на теста,=1", u"'Име на теста,'=1"},
        // As before: no title and separator, another student, a formula's guard alone.
        {u"Име на теста", u"Име на теста"},
        {u"Име на тестаx,", u"Име на тестаx,"},
        {u" Име на теста,", u" Име на теста,"},
        {u"ZX_TEMA5,10б,7,Иванов  Петър, 4", u"ZX_TEMA5,10б,7,Иванов  Петър, 4"},
        {u"ZX_TEMA5,10а,7,Иванов", u"ZX_TEMA5,10а,7,Иванов"},
        {u"=Име на теста,", u"'=Име на теста,"},
    };
    const Registered_Student student{QStringLiteral("Иванов, Петър"), QStringLiteral("10а"),
                                     QStringLiteral("7")};
    // The first four fields as a question line writes them, with the closing separator. That
    // separator is why a line that stops at "Иванов" is not taken for this student's.
    const QString start = question_line_start(u',', u"ZX_TEMA5", student);
    EXPECT_EQ(start, u"ZX_TEMA5,10а,7,Иванов  Петър,");
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const QString written = guard_argument_line(line, u',', start);
        EXPECT_EQ(written, QString::fromUtf16(c.written)) << line.toStdString();
        // Reading back must undo both guards at once: "'Име на теста,'=1" loses the apostrophe
        // before the title and the one before the formula.
        EXPECT_EQ(unguard_argument_line(written, u',', start), line) << line.toStdString();
    }
    EXPECT_EQ(argument_lines(u"Едно\n% успеваемост: \t", u'\t', u""),
              (QStringList{u"Едно"_qs, u"'% успеваемост: \t"_qs}));
}

TEST(grading_results, characters_beyond_windows_1251_become_one_question_mark)
{
    // The emoji takes two UTF-16 units, yet must give a single "?". The euro sign and "ё" exist in
    // Windows-1251 and keep their bytes. Each line gets its own "\r\n", so an empty list gives no
    // bytes at all.
    EXPECT_EQ(results_bytes({QStringLiteral("Zoë 😀 €ё")}), QByteArray("Zo? ? \x88\xB8\r\n"));
    EXPECT_EQ(results_bytes({}), QByteArray());
}

} // namespace
} // namespace kvizbor
