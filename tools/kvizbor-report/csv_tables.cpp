// tests.csv, questions.csv, attempts.csv and responses.csv: UTF-8 with a byte order mark, ","
// between cells, "." as the decimal point, figures to 4 decimals, an empty cell for a figure the
// attempts do not define.

#include "report_files.h"

#include "grading/results.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kvizbor {
namespace {

// Rows go to the file as they are made, a block at a time, so that a table of any length needs
// only the memory of one block.
class Csv {
public:
    Csv(QIODevice& file, const char* header) : file_(file), data_("\xEF\xBB\xBF")
    {
        data_ += header;
        data_ += "\r\n";
    }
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
    Csv& text(QStringView value) { return encoded(cell(value)); }
    // A cell made by cell() before, for a text repeated on many rows.
    Csv& encoded(const QByteArray& value)
    {
        separate();
        data_.append(value.constData(), std::size_t(value.size()));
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
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        data_.append(digits, std::size_t(end - digits));
        return *this;
    }
    // A number as the shortest text that reads back as the same value ("1", "0.5").
    Csv& exact(double value)
    {
        separate();
        char digits[32];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value == 0.0 ? 0.0 : value).ptr;
        data_.append(digits, std::size_t(end - digits));
        return *this;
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
std::string marked_options(std::uint8_t answer)
{
    std::string numbers;
    for (int k = 0; k < 8; ++k) {
        if (answer & (1u << k)) {
            if (!numbers.empty())
                numbers += ' ';
            numbers += char('1' + k);
        }
    }
    return numbers;
}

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
        csv.latin(a.date.toString(Qt::ISODate).toLatin1().constData());
        csv.latin(a.time.toString(Qt::ISODate).toLatin1().constData());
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

void responses_table(QIODevice& file, const Report& report)
{
    Csv csv(file, "test,attempt,class,number,name,question,answer,result,weight,seconds,tries,aid");
    long long number = 0;
    for (const Read_Attempt& a : report.attempts) {
        ++number;
        const QByteArray test = Csv::cell(a.test);
        const QByteArray class_name = Csv::cell(shown_text(a.class_name));
        const QByteArray student_number = Csv::cell(shown_text(a.number));
        const QByteArray name = Csv::cell(shown_text(a.name));
        int question = 0;
        for (const Read_Response& r : a.responses) {
            csv.encoded(test).whole(number).encoded(class_name).encoded(student_number);
            csv.encoded(name).whole(++question);
            csv.latin(marked_options(r.answer).c_str());
            csv.latin(result_of(r));
            csv.exact(r.weight).whole(r.seconds).whole(r.tries).whole(r.aid_used() ? 1 : 0);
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

QString shown_text(QStringView text)
{
    return unguarded(text.trimmed()).trimmed();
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
