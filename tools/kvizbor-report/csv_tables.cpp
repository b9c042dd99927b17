// tests.csv, questions.csv, attempts.csv and responses.csv: UTF-8 with a byte order mark, ","
// between cells, "." as the decimal point, figures to 4 decimals, an empty cell for a figure the
// attempts do not define.

#include "report_files.h"

#include "grading/results.h"

#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace kvizbor {
namespace {

class Csv {
public:
    explicit Csv(const char* header) : data_("\xEF\xBB\xBF")
    {
        data_ += header;
        data_ += "\r\n";
    }

    // A text cell; one a spreadsheet would run as a formula keeps the results file's guard.
    Csv& text(QStringView value)
    {
        separate();
        const QByteArray bytes = guard_formula(value).toUtf8();
        if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
            bytes.contains('\r')) {
            QByteArray quoted = bytes;
            quoted.replace("\"", "\"\"");
            data_ += '"' + quoted + '"';
        } else {
            data_ += bytes;
        }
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
        data_.append(digits, end - digits);
        return *this;
    }
    // A number as the shortest text that reads back as the same value ("1", "0.5").
    Csv& exact(double value)
    {
        separate();
        char digits[32];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value == 0.0 ? 0.0 : value).ptr;
        data_.append(digits, end - digits);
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
            data_.append(digits, end - digits);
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
    }
    const QByteArray& bytes() const { return data_; }

private:
    void separate()
    {
        if (!first_)
            data_ += ',';
        first_ = false;
    }

    QByteArray data_;
    bool first_ = true;
};

const char* result_of(const Read_Response& r)
{
    return r.validity == 1 ? "right" : r.validity == -1 ? "wrong" : "none";
}

QByteArray tests_table(const Report& report)
{
    Csv csv("test,attempts,unfinished,mean,median,sd,skewness,kurtosis,alpha,sem");
    for (const Test_Statistics& t : report.tests) {
        csv.text(t.test).whole(t.attempts).whole(t.unfinished).figure(t.mean).figure(t.median);
        csv.figure(t.sd).figure(t.skewness).figure(t.kurtosis).figure(t.alpha).figure(t.sem);
        csv.end_row();
    }
    return csv.bytes();
}

QByteArray questions_table(const Report& report)
{
    Csv csv("test,question,weight,facility,sd,discrimination,efficiency,no_answer,option1,option2,"
            "option3,option4,option5,option6,mean_seconds,median_seconds,aid_share,flags");
    for (const Test_Statistics& t : report.tests) {
        for (const Question_Statistics& q : t.questions) {
            csv.text(t.test).whole(q.question).exact(q.weight).figure(q.facility).figure(q.sd);
            csv.figure(q.discrimination).figure(q.efficiency).figure(q.no_answer);
            for (const Figure& option : q.options)
                csv.figure(option);
            csv.figure(q.mean_seconds).figure(q.median_seconds).figure(q.aid_share);
            csv.text(q.flags.codes().join(u';'));
            csv.end_row();
        }
    }
    return csv.bytes();
}

QByteArray attempts_table(const Report& report)
{
    Csv csv("test,file,class,number,name,date,time,percent,grade,seconds,aid_used,finished");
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
    return csv.bytes();
}

QByteArray responses_table(const Report& report)
{
    Csv csv("test,attempt,class,number,name,question,answer,result,weight,seconds,tries,aid");
    long long number = 0;
    for (const Read_Attempt& a : report.attempts) {
        ++number;
        const QString class_name = shown_text(a.class_name);
        const QString student_number = shown_text(a.number);
        const QString name = shown_text(a.name);
        int question = 0;
        for (const Read_Response& r : a.responses) {
            csv.text(a.test).whole(number).text(class_name).text(student_number).text(name);
            csv.whole(++question).text(code_digits(r.answer, a.answer_count)).latin(result_of(r));
            csv.exact(r.weight).whole(r.seconds).whole(r.tries).whole(r.aid_used() ? 1 : 0);
            csv.end_row();
        }
    }
    return csv.bytes();
}

} // namespace

QString shown_text(QStringView text)
{
    return unguarded(text.trimmed()).trimmed();
}

std::optional<QString> save_file(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
}

std::optional<QString> write_csv_tables(const QDir& folder, const Report& report)
{
    const std::pair<const char*, QByteArray (*)(const Report&)> tables[] = {
        {"tests.csv", tests_table},
        {"questions.csv", questions_table},
        {"attempts.csv", attempts_table},
        {"responses.csv", responses_table},
    };
    for (const auto& [name, table] : tables) {
        if (auto error = save_file(folder, QString::fromLatin1(name), table(report)))
            return error;
    }
    return std::nullopt;
}

} // namespace kvizbor
