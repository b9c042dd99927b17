// tests.csv, questions.csv, attempts.csv and responses.csv: UTF-8 with a byte order mark, ","
// between cells, "." as the decimal point, figures to 4 decimals, an empty cell for a figure the
// attempts do not define.

#include "report_files.h"

#include "grading/results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace kvizbor {
namespace {

// A number as the shortest text that reads back as the same value ("1", "0.5").
char* exact_number(double value, char* at, char* end)
{
    return std::to_chars(at, end, value == 0.0 ? 0.0 : value).ptr;
}

char* whole_number(long long value, char* at, char* end)
{
    return std::to_chars(at, end, value).ptr;
}

// Rows go to the file as they are made, a block at a time, so that a table of any length needs
// only the memory of one block.
class Csv {
public:
    // Only fills the buffer; nothing reaches the file yet. The header is plain text, so each table
    // function must add its cells in exactly that order.
    Csv(QIODevice& file, const char* header) : file_(file), data_("\xEF\xBB\xBF")
    {
        data_ += header;
        data_ += "\r\n";
    }
    // Writes the rows still in the buffer, so a Csv has to be destroyed before its file is
    // committed. The table functions ensure this by keeping it as a local.
    ~Csv() { flush(); }
    Csv(const Csv&) = delete;
    Csv& operator=(const Csv&) = delete;

    // A text cell; each piece a spreadsheet would run as a formula keeps the results file's
    // guard.
    static QByteArray cell(QStringView value)
    {
        QByteArray bytes = guard_cells(value, u',').toUtf8();
        if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
            bytes.contains('\r')) {
            bytes.replace("\"", "\"\"");
            bytes = '"' + bytes + '"';
        }
        return bytes;
    }
    Csv& text(QStringView value)
    {
        const QByteArray bytes = cell(value);
        return encoded(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    // Cells made before (by cell() or a row's own), for what many rows repeat.
    Csv& encoded(std::string_view value)
    {
        separate();
        data_.append(value);
        return *this;
    }
    Csv& latin(const char* value)
    {
        separate();
        data_ += value;
        return *this;
    }
    Csv& whole(long long value)
    {
        char digits[24];
        return encoded(std::string_view(
            digits, std::size_t(whole_number(value, digits, digits + sizeof digits) - digits)));
    }
    Csv& exact(double value)
    {
        char digits[32];
        return encoded(std::string_view(
            digits, std::size_t(exact_number(value, digits, digits + sizeof digits) - digits)));
    }
    Csv& figure(Figure value)
    {
        separate();
        if (value) {
            // Rounded to 4 decimals; a figure that rounds to 0 is "0.0000", never "-0.0000".
            const double rounded = std::round(*value * 1e4) / 1e4;
            char digits[48];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, rounded == 0.0 ? 0.0 : rounded,
                              std::chars_format::fixed, 4)
                    .ptr;
            data_.append(digits, std::size_t(end - digits));
        }
        return *this;
    }
    Csv& empty()
    {
        separate();
        return *this;
    }
    void end_row()
    {
        data_ += "\r\n";
        first_ = true;
        if (data_.size() >= block)
            flush();
    }
    void flush()
    {
        file_.write(data_.data(), qint64(data_.size())); // a failure shows in the commit
        data_.clear();
    }

private:
    // Puts the comma before a cell and not after it, so no row ends in one. Every method that adds
    // a cell must call this first, even for an empty cell.
    void separate()
    {
        if (!first_)
            data_ += ',';
        first_ = false;
    }

    static constexpr std::size_t block = std::size_t{1} << 20;
    QIODevice& file_;
    std::string data_;
    bool first_ = true;
};

// The answers marked, by their numbers in bank order with a blank between ("2", "1 3"; nothing
// for no answer): text that no spreadsheet takes for a number and strips of its leading zeros.
char* marked_options(std::uint8_t answer, char* at)
{
    bool first = true;
    for (int k = 0; k < 8; ++k) {
        if (answer & (1u << k)) {
            if (!first)
                *at++ = ' ';
            *at++ = char('1' + k);
            first = false;
        }
    }
    return at;
}

// Any validity other than 1 and -1 counts as "none".
const char* result_of(const Read_Response& r)
{
    return r.validity == 1 ? "right" : r.validity == -1 ? "wrong" : "none";
}

void tests_table(QIODevice& file, const Report& report)
{
    Csv csv(file, "test,attempts,unfinished,mean,median,sd,skewness,kurtosis,alpha,sem,alpha_low,"
                  "alpha_high");
    for (const Test_Statistics& t : report.tests) {
        csv.text(t.title).whole(t.attempts).whole(t.unfinished).figure(t.mean).figure(t.median);
        csv.figure(t.sd).figure(t.skewness).figure(t.kurtosis).figure(t.alpha).figure(t.sem);
        csv.figure(t.alpha_low).figure(t.alpha_high);
        csv.end_row();
    }
}

void questions_table(QIODevice& file, const Report& report)
{
    Csv csv(file,
            "test,question,weight,facility,sd,discrimination,efficiency,no_answer,option1,option2,"
            "option3,option4,option5,option6,mean_seconds,median_seconds,aid_share,flags");
    for (const Test_Statistics& t : report.tests) {
        for (const Question_Statistics& q : t.questions) {
            csv.text(t.title).whole(q.question).exact(q.weight).figure(q.facility).figure(q.sd);
            csv.figure(q.discrimination).figure(q.efficiency).figure(q.no_answer);
            for (const Figure& option : q.options)
                csv.figure(option);
            csv.figure(q.mean_seconds).figure(q.median_seconds).figure(q.aid_share);
            csv.text(q.flags.codes().join(u';'));
            csv.end_row();
        }
    }
}

void attempts_table(QIODevice& file, const Report& report)
{
    Csv csv(file, "test,file,class,number,name,date,time,percent,grade,seconds,aid_used,finished");
    for (const Read_Attempt& a : report.attempts) {
        csv.text(a.test).text(a.file).text(shown_text(a.class_name)).text(shown_text(a.number));
        csv.text(shown_text(a.name));
        csv.latin(iso_date(a.date).toLatin1().constData());
        csv.latin(iso_time(a.time).toLatin1().constData());
        if (a.has_summary)
            csv.whole(a.percent).text(a.grade);
        else
            csv.empty().empty();
        if (a.finished)
            csv.whole(a.seconds()).whole(a.aid_count());
        else
            csv.empty().empty();
        csv.whole(a.finished ? 1 : 0);
        csv.end_row();
    }
}

// A row of every question of every attempt: the cells of the attempt are made once for all its
// rows, the rest of each row in place.
void responses_table(QIODevice& file, const Report& report)
{
    Csv csv(file, "test,attempt,class,number,name,question,answer,result,weight,seconds,tries,aid");
    long long number = 0;
    for (const Read_Attempt& a : report.attempts) {
        ++number;
        const std::string attempt_cells =
            (Csv::cell(a.test) + ',' + QByteArray::number(number) + ',' +
             Csv::cell(shown_text(a.class_name)) + ',' + Csv::cell(shown_text(a.number)) + ',' +
             Csv::cell(shown_text(a.name)))
                .toStdString();
        int question = 0;
        for (const Read_Response& r : a.responses) {
            char cells[128];
            char* const end = cells + sizeof cells;
            char* at = whole_number(++question, cells, end);
            *at++ = ',';
            at = marked_options(r.answer, at);
            *at++ = ',';
            at = std::copy_n(result_of(r), std::strlen(result_of(r)), at);
            *at++ = ',';
            at = exact_number(r.weight, at, end);
            *at++ = ',';
            at = whole_number(r.seconds, at, end);
            *at++ = ',';
            at = whole_number(r.tries, at, end);
            *at++ = ',';
            *at++ = r.aid_used() ? '1' : '0';
            csv.encoded(attempt_cells).encoded(std::string_view(cells, std::size_t(at - cells)));
            csv.end_row();
        }
    }
}

// What the collectors saw changed in the results files after they archived them.
void tampering_table(QIODevice& file, const Report& report)
{
    Csv csv(file, "machine,file,time,what");
    for (const Tampering_Event& e : report.tampering) {
        csv.text(e.machine)
            .text(e.file)
            .text(e.time.toUTC().toString(Qt::ISODateWithMs))
            .text(e.what);
        csv.end_row();
    }
}

} // namespace

// Trims twice, because blanks may stand around the guard as well as behind it. The result is
// unguarded text, so it must pass through Csv::cell before it goes into a table.
QString shown_text(QStringView text)
{
    return unguarded(text.trimmed()).trimmed();
}

namespace {

// Whole numbers of fixed widths with a mark between them, as {2026, 4}, {12, 2}, {22, 2}.
QString fixed_digits(std::initializer_list<std::pair<int, int>> parts, char16_t mark)
{
    QChar text[16];
    qsizetype size = 0;
    for (auto [value, width] : parts) {
        if (size > 0)
            text[size++] = QChar(mark);
        for (int place = width; place-- > 0; value /= 10)
            text[size + place] = QChar(char16_t(u'0' + value % 10));
        size += width;
    }
    return QString(text, size);
}

} // namespace

QString iso_date(QDate date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(Qt::ISODate);
    return fixed_digits({{date.year(), 4}, {date.month(), 2}, {date.day(), 2}}, u'-');
}

QString shown_date(QDate date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return fixed_digits({{date.day(), 2}, {date.month(), 2}, {date.year(), 4}}, u'.');
}

QString iso_time(QTime time)
{
    if (!time.isValid())
        return time.toString(Qt::ISODate);
    return fixed_digits({{time.hour(), 2}, {time.minute(), 2}, {time.second(), 2}}, u':');
}

Result<> write_csv_tables(const QDir& folder, const Report& report)
{
    const std::pair<const char*, void (*)(QIODevice&, const Report&)> tables[] = {
        {"tests.csv", tests_table},         {"questions.csv", questions_table},
        {"attempts.csv", attempts_table},   {"responses.csv", responses_table},
        {"tampering.csv", tampering_table},
    };
    for (const auto& [name, table] : tables) {
        if (table == tampering_table && !report.archive)
            continue;
        Output_File file(folder, QString::fromLatin1(name));
        if (Result<> opened = file.open(); !opened)
            return opened;
        table(file.device(), report);
        if (Result<> committed = file.commit(); !committed)
            return committed;
    }
    return {};
}

} // namespace kvizbor
