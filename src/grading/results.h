#pragma once
// The lines of the results file the teacher collects: its name, the header written at
// registration and the batch written at the end of the test, as Windows-1251 bytes with CR LF
// line ends. Pure formatting; opening, appending and syncing the file is the window's, and
// nothing here may touch a file.

#include "common/settings.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace kvizbor {

// The shape of the results lines, shared by their writer and every reader of the files.
namespace results_layout {
inline constexpr int header_fields = 12;
inline constexpr int summary_fields = 11;
inline constexpr int question_fields = 11;
inline constexpr int code_length = 6; // answer and key fields, the digits padded with blanks
inline constexpr int help_length = 5;
// The first fields that tell a header line and a summary line from the question lines.
inline const QString header_title = QStringLiteral("Име на теста");
inline const QString summary_title = QStringLiteral("% успеваемост: ");
inline constexpr QChar code_mark = u'_'; // between the validity and the key, before the help
// The field separators a results file can have: ",", the tab and the character with code 0.
inline bool is_separator(QChar ch)
{
    return ch == u',' || ch == u'\t' || ch == u'\0';
}
// Field positions, from 0.
namespace header_field {
inline constexpr int date = 6; // month-day-year
inline constexpr int time = 8;
inline constexpr int answer_order = 10;
} // namespace header_field
namespace summary_field {
inline constexpr int percent = 1; // signed text and "%"
inline constexpr int grade = 3;
} // namespace summary_field
namespace question_field {
inline constexpr int test = 0;
inline constexpr int class_name = 1;
inline constexpr int number = 2;
inline constexpr int name = 3;
inline constexpr int question = 4;
inline constexpr int answer = 5;
inline constexpr int validity = 6; // validity, code_mark, key
inline constexpr int weight = 7;
inline constexpr int seconds = 8;
inline constexpr int tries = 9;
inline constexpr int help = 10; // code_mark, Help_Status
} // namespace question_field
inline const QString date_format = QStringLiteral("MM-dd-yyyy");
inline const QString time_format = QStringLiteral("HH:mm:ss");
} // namespace results_layout

// Extension and field separator of a results file, by setting 36.
struct Results_Format {
    QString extension; // ".CSV" or ".TXT"
    QChar separator;   // ",", the tab or the character with code 0
};

// Nothing when setting 36 is not positive: no results are written at all.
std::optional<Results_Format> results_format(std::int16_t results_output);

// Setting 32 as signed text with its blanks turned into "0": 7 "07", 12 "012", -3 "-3".
QString results_file_number(std::int16_t file_number);

// Build_Results_Path's file name, Test_Id + file number + extension; nothing without output.
// The folder is the window's.
std::optional<QString> results_file_name(QStringView Test_Id, const Test_Settings& settings);

// Every "," becomes a blank.
QString Strip_Commas(QStringView text);

// A leading apostrophe for every cell a spreadsheet makes of a student's text (its start and
// each piece after the file's separator or a ";", on which Bulgarian spreadsheets split as well)
// that it would otherwise run as a formula or take for the start of a quoted cell that runs on
// over the following lines: one starting with "=", "+", "-", "@", their full-width forms, a tab,
// a CR or a double quote.
QString guard_cells(QStringView text, QChar separator);

// What guard_cells made, back as the student typed it: the apostrophe at the start of each cell
// goes when a guarded lead follows it. (A student's own apostrophe before such a lead goes too:
// the file cannot tell the two apart.)
QString unguard_cells(QStringView text, QChar separator);

// What the student registered with, as the screen shows it after Strip_Commas.
struct Registered_Student {
    QString name;
    QString class_name;
    QString number;
};

// The header line, without its line end. Answer_Order: the bank answer number shown at each
// display position, one digit each.
QString results_header_line(QChar separator, QDate date, QTime time, QStringView Answer_Order);

// The summary line, without its line end.
QString results_summary_line(QChar separator, std::int16_t Percent_Correct, QStringView grade);

// One question of the bank as the results file records it.
struct Results_Question {
    QString answer; // Answer_Codes of the question, already in bank answer order
    QString key;    // the bank key (item q of Otgowori(0))
    QString weight; // the weight item (item q of Otgowori(1))
    std::int16_t Question_Seconds = 0;
    std::uint8_t Answer_Tries = 0;
    QString Help_Status; // five status digits
};

// The start of every question line of an attempt: Test_Id and the student's fields, each with
// the separator after it.
QString question_line_start(QChar separator, QStringView Test_Id,
                            const Registered_Student& student);

// The question line of bank number q, without its line end. The student's texts are guarded
// and kept to one field of one line: commas, the separator and line breaks in them become
// blanks.
QString results_question_line(QChar separator, QStringView Test_Id,
                              const Registered_Student& student, int q, int Answer_Count,
                              const Results_Question& question);

// One line of a student's argument as the file holds it: every cell guarded (guard_cells), and
// one more apostrophe before a line that, whatever apostrophes lead it, starts as a line the
// program writes itself: a header or a summary line (its title and a separator), or a question
// line of its attempt (question_start, see question_line_start). So no argument reads as an
// attempt, a result or a question that the program did not write.
QString guard_argument_line(QStringView line, QChar separator, QStringView question_start);
// The line as the student typed it, the inverse of guard_argument_line (with unguard_cells'
// one ambiguity).
QString unguard_argument_line(QStringView line, QChar separator, QStringView question_start);

// The argument as lines of the file: each of its lines a row of its own, guarded as above.
QStringList argument_lines(QStringView argument, QChar separator, QStringView question_start);

// Lines as Windows-1251 bytes, each ending with CR LF; a character the code page cannot hold
// becomes "?".
QByteArray results_bytes(const QStringList& lines);

// The header as the bytes of one append.
QByteArray results_header_bytes(QChar separator, QDate date, QTime time, QStringView Answer_Order);

struct Results_Records {
    QString Test_Id;
    Registered_Student student;
    int Answer_Count = 0;
    std::int16_t Percent_Correct = 0; // after the final grading
    QString grade;                    // its verbal grade
    // Bank numbers 1 to Question_Count in order, each with its argument when the question takes
    // one (Argument_Flag nonzero).
    struct Entry {
        Results_Question question;
        std::optional<QString> argument;
    };
    std::vector<Entry> questions;
};

// Everything the end of the test writes (summary, question lines, argument lines) as the bytes
// of one append, so that an interrupted run leaves no half batch.
QByteArray results_records_bytes(QChar separator, const Results_Records& records);

} // namespace kvizbor
