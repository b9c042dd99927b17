/*
 * Turns a graded attempt into the bytes of the results file and gives that file its name.
 * results_format chooses the extension and separator from a setting; the line builders join their
 * fields with that separator, and results_bytes ends the lines and encodes them in code page 1251.
 * What the student typed is guarded on the way, so that a spreadsheet does not take it for a
 * formula nor a reader for a line of the program's own; the unguard functions take the guards off
 * again. The functions keep no state, so reader and writer must pass the same separator and
 * question start.
 */
#include "grading/results.h"

#include "common/code_page.h"
#include "common/text.h"
#include "grading/grading.h"

#include <algorithm>
#include <array>

namespace kvizbor {
namespace {

const QString line_end = QStringLiteral("\r\n");

// Characters that can make a spreadsheet read a cell as a formula, with the full-width forms of
// the first four, and tab, carriage return and quote, which can upset how a cell is split or read.
// guard_cells and unguard_cells share the list: after a change, files written before it are
// unguarded by the new list.
constexpr std::array<char16_t, 11> guarded_starts = {
    u'=', u'+', u'-', u'@', u'\uFF1D', u'\uFF0B', u'\uFF0D', u'\uFF20', u'\t', u'\r', u'"'};

bool needs_guard(QStringView text)
{
    return !text.isEmpty() && std::find(guarded_starts.begin(), guarded_starts.end(),
                                        text[0].unicode()) != guarded_starts.end();
}

// Where a spreadsheet starts a cell: the start of the text, after the separator or a ";".
bool cell_start(QStringView text, qsizetype i, QChar separator)
{
    // The test for 0 must come first, as it keeps text[i - 1] from reading before the start.
    return i == 0 || text[i - 1] == separator || text[i - 1] == u';';
}

bool breaks_line(QChar ch)
{
    return ch == u'\r' || ch == u'\n' || ch == u'\u0085' || ch == u'\u2028' || ch == u'\u2029';
}

// A student's text as one field of one line of the file. Its separators turn into blanks, so
// within the field only a ";" starts a cell.
QString student_field(QStringView text, QChar separator)
{
    // Guarding comes before the separators turn into blanks, so a leading tab is still seen and
    // gets its apostrophe. With a tab as separator, "=1;+2" becomes "'=1;'+2" and "a,b" becomes "a
    // b", so the field cannot add a column or a line.
    QString field = guard_cells(Strip_Commas(text), u';');
    for (QChar& ch : field) {
        if (ch == separator || breaks_line(ch))
            ch = u' ';
    }
    return field;
}

// Whether the line, its leading apostrophes left aside, starts as a line the program writes.
bool reads_as_program_line(QStringView line, QStringView question_start)
{
    // Skips all leading apostrophes, so a line the student began with an apostrophe is recognised
    // too. guard_argument_line then adds one more and unguard_argument_line takes off just one,
    // which leaves the student's own in place.
    while (line.startsWith(u'\''))
        line = line.sliced(1);
    // A title counts only with a separator right after it; the size test comes first so that the
    // character after the title exists.
    const auto titled = [&](QStringView title) {
        return line.size() > title.size() && line.startsWith(title) &&
               results_layout::is_separator(line[title.size()]);
    };
    // An empty question_start has to be ruled out, since any line starts with an empty text.
    return titled(results_layout::header_title) || titled(results_layout::summary_title) ||
           (!question_start.isEmpty() && line.startsWith(question_start));
}

// A decimal number as signed text: " 1", " 0.5", "-2".
QString signed_decimal(double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    const QString digits = shortest_decimal(value);
    return value >= 0.0 ? u' ' + digits : digits;
}

} // namespace

std::optional<Results_Format> results_format(std::int16_t results_output)
{
    // Below 1 there is no results file; 1 and 2 give CSV with commas, 3 and 4 TXT with tabs, and 5
    // or more TXT with the null character as separator.
    if (results_output < 1)
        return std::nullopt;
    if (results_output <= 2)
        return Results_Format{QStringLiteral(".CSV"), QChar(u',')};
    if (results_output <= 4)
        return Results_Format{QStringLiteral(".TXT"), QChar(u'\t')};
    return Results_Format{QStringLiteral(".TXT"), QChar(u'\0')};
}

QString results_file_number(std::int16_t file_number)
{
    QString number = signed_text(file_number);
    // Blanks become zeros so that the file name has none: " 7" gives "07". The last character is
    // left as it is, and the minus of a negative number stays.
    for (qsizetype i = 0; i + 1 < number.size(); ++i) {
        if (number[i] == u' ')
            number[i] = u'0';
    }
    return number;
}

std::optional<QString> results_file_name(QStringView Test_Id, const Test_Settings& settings)
{
    const auto format = results_format(settings[setting::results_output]);
    if (!format)
        return std::nullopt;
    // For Test_Id "ABC", file number 7 and results_output 1 the name is "ABC07.CSV".
    return Test_Id.toString() + results_file_number(settings[setting::results_file_number]) +
           format->extension;
}

QString Strip_Commas(QStringView text)
{
    QString stripped = text.toString();
    stripped.replace(u',', u' ');
    return stripped;
}

QString guard_cells(QStringView text, QChar separator)
{
    QString guarded;
    guarded.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // cell_start looks at the original text, so apostrophes already added do not shift the
        // test. With a comma as separator, "=1,+2" becomes "'=1,'+2", while the plus in "1+2"
        // starts no cell and gets none.
        if (cell_start(text, i, separator) && needs_guard(text.sliced(i)))
            guarded += u'\'';
        guarded += text[i];
    }
    return guarded;
}

QString unguard_cells(QStringView text, QChar separator)
{
    QString unguarded;
    unguarded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Drops an apostrophe only where guard_cells would have put one: at the start of a cell
        // and before a guarded character. The one in "'tis" stays, and so does an apostrophe that
        // ends the text, as nothing follows it.
        if (!(text[i] == u'\'' && cell_start(text, i, separator) &&
              needs_guard(text.sliced(i + 1))))
            unguarded += text[i];
    }
    return unguarded;
}

QString results_header_line(QChar separator, QDate date, QTime time, QStringView Answer_Order)
{
    const QString date_text = date.toString(results_layout::date_format);
    const QString time_text = time.toString(results_layout::time_format);
    const QStringList fields = {results_layout::header_title,
                                QStringLiteral("клас"),
                                QStringLiteral("№ в клас"),
                                QStringLiteral("Име презиме фамилия"),
                                QString(),
                                QStringLiteral(" Дата "),
                                date_text,
                                QStringLiteral(" Час "),
                                time_text,
                                QStringLiteral(" Вид пермутация "),
                                Answer_Order.toString(),
                                QStringLiteral(" Допълнителни ")};
    return fields.join(separator);
}

QString results_summary_line(QChar separator, std::int16_t Percent_Correct, QStringView grade)
{
    // From the fifth field on these are the column titles of the question lines below, so their
    // order must match the fields of results_question_line: number, answer, validity with the key,
    // weight, seconds, tries and help.
    const QStringList fields = {
        results_layout::summary_title,      percent_box_text(Percent_Correct),
        QStringLiteral("Словесна оценка "), grade.toString(),
        QStringLiteral(" Въпрос "),         QStringLiteral(" Отговор "),
        QStringLiteral(" Валидност "),      QStringLiteral("Тежест "),
        QStringLiteral(" Секунди "),        QStringLiteral("Опити"),
        QStringLiteral(" указания")};
    return fields.join(separator);
}

QString question_line_start(QChar separator, QStringView Test_Id, const Registered_Student& student)
{
    // The empty last field makes the joined text end in a separator. results_question_line can
    // then append its own fields directly, and the text serves as the prefix by which a question
    // line is recognised.
    const QStringList fields = {Test_Id.toString(), student_field(student.class_name, separator),
                                student_field(student.number, separator),
                                student_field(student.name, separator), QString()};
    return fields.join(separator);
}

QString results_question_line(QChar separator, QStringView Test_Id,
                              const Registered_Student& student, int q, int Answer_Count,
                              const Results_Question& question)
{
    using namespace results_layout;
    // Answer and key are both cut to the answers the test has before they are compared, so what
    // stands past Answer_Count cannot make an answer wrong. The clamp keeps a count outside 0 to
    // code_length from cutting wrongly.
    const int shown = std::clamp(Answer_Count, 0, code_length);
    const QString answer = fixed_text(question.answer.left(shown), code_length);
    const QString key = fixed_text(question.key.left(shown), code_length);
    // 1 for a match with the key and -1 for a difference. The test for 0 comes afterwards and
    // overrides both, so a code of zeros gets 0 even where the key is the same.
    int validity = answer == key ? 1 : -1;
    if (leading_number(answer) == 0.0)
        validity = 0;

    const QStringList fields = {signed_text(q),
                                answer,
                                signed_text(validity) + code_mark + key,
                                signed_decimal(question_weight(question.weight)),
                                signed_text(question.Question_Seconds),
                                signed_text(question.Answer_Tries),
                                code_mark + fixed_text(question.Help_Status, help_length)};
    return question_line_start(separator, Test_Id, student) + fields.join(separator);
}

QString guard_argument_line(QStringView line, QChar separator, QStringView question_start)
{
    const QString guarded = guard_cells(line, separator);
    // The cells are guarded first and the whole line is judged after that. A line that would pass
    // for a header, summary or question line gets one more apostrophe, so a reader does not take
    // the student's words for a record.
    return reads_as_program_line(guarded, question_start) ? u'\'' + guarded : guarded;
}

QString unguard_argument_line(QStringView line, QChar separator, QStringView question_start)
{
    // Undoes guard_argument_line in reverse order: first the apostrophe of the whole line, then
    // those of the cells. Other lines keep their first apostrophe until unguard_cells judges it.
    if (line.startsWith(u'\'') && reads_as_program_line(line, question_start))
        line = line.sliced(1);
    return unguard_cells(line, separator);
}

QStringList argument_lines(QStringView argument, QChar separator, QStringView question_start)
{
    QString text = argument.toString();
    // The pair must become one break before the loop, which would otherwise turn its two
    // characters into two breaks and add an empty line. An empty argument still gives one empty
    // line.
    text.replace(line_end, QStringLiteral("\n"));
    for (QChar& ch : text) {
        if (breaks_line(ch))
            ch = u'\n';
    }
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = guard_argument_line(line, separator, question_start);
    return lines;
}

QByteArray results_bytes(const QStringList& lines)
{
    QString text;
    // The last line gets its ending too, so the header's bytes and those of each attempt can be
    // put one after another without running together.
    for (const QString& line : lines)
        text += line + line_end;
    return to_1251(text);
}

QByteArray results_header_bytes(QChar separator, QDate date, QTime time, QStringView Answer_Order)
{
    return results_bytes({results_header_line(separator, date, time, Answer_Order)});
}

QByteArray results_records_bytes(QChar separator, const Results_Records& records)
{
    QStringList lines = {results_summary_line(separator, records.Percent_Correct, records.grade)};
    // Built by the same function that starts the question lines, so the prefix the arguments are
    // tested against is exactly the one in the file.
    const QString question_start = question_line_start(separator, records.Test_Id, records.student);
    int q = 0;
    for (const Results_Records::Entry& entry : records.questions) {
        ++q;
        lines.append(results_question_line(separator, records.Test_Id, records.student, q,
                                           records.Answer_Count, entry.question));
        // The argument's lines follow their question directly, which is what ties them to it. An
        // argument that is present but empty adds one empty line; an absent one adds nothing.
        if (entry.argument)
            lines.append(argument_lines(*entry.argument, separator, question_start));
    }
    return results_bytes(lines);
}

} // namespace kvizbor
