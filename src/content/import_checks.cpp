// The reading of a question file's lines and the checks common to the GIFT and Aiken readers.

#include "content/import_reading.h"

#include "common/test_limits.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <optional>

namespace kvizbor::import_reading {

namespace {

// "UTF-16" or "UTF-32" for a file in one of them, told by its byte order mark or, without one,
// by its NUL bytes, which a UTF-8 text never has; none for any other file.
std::optional<QString> wide_encoding(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    if (!bytes.contains('\0'))
        return std::nullopt;
    // UTF-32 holds a character of the basic plane in four bytes, two of them NUL at the same
    // places in every group.
    const QByteArrayView start = bytes.first(std::min<qsizetype>(bytes.size(), 4096) / 4 * 4);
    const auto in_every_group = [&](qsizetype a, qsizetype b) {
        for (qsizetype group = 0; group < start.size(); group += 4)
            if (start[group + a] != 0 || start[group + b] != 0)
                return false;
        return !start.isEmpty();
    };
    return in_every_group(2, 3) || in_every_group(0, 1) ? QStringLiteral("UTF-32")
                                                        : QStringLiteral("UTF-16");
}

} // namespace

std::vector<Source_Line> Importer::decode(const QByteArray& source)
{
    QByteArrayView bytes(source);
    if (const std::optional<QString> encoding = wide_encoding(bytes)) {
        fault(1, QStringLiteral("файлът е в кодировка %1: запишете го като UTF-8 и го внесете "
                                "отново")
                     .arg(*encoding));
        return {};
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<Source_Line> lines;
    int number = 0;
    int first_undecoded = 0;
    // A line ends with LF, CR LF or, as old Mac files have it, CR alone.
    for (QByteArrayView rest = bytes; !rest.isEmpty() || number == 0;) {
        const auto line_end =
            std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\n' || c == '\r'; });
        const qsizetype end = line_end == rest.end() ? -1 : line_end - rest.begin();
        const QByteArrayView raw = end < 0 ? rest : rest.first(end);
        const qsizetype end_size = end >= 0 && rest.sliced(end).startsWith("\r\n") ? 2 : 1;
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + end_size);
        ++number;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(raw);
        if (utf8.hasError() && first_undecoded == 0)
            first_undecoded = number;
        lines.push_back({text, number});
        if (end < 0)
            break;
    }
    // A file saved in another encoding is not UTF-8 on every line with a letter: one fault for the
    // file, at its first such line.
    if (first_undecoded > 0)
        fault(
            first_undecoded,
            QStringLiteral("файлът не е записан в кодировка UTF-8 (ред %1 е първият, който не е в "
                           "нея): вероятно е в windows-1251; запишете го като UTF-8 и го "
                           "внесете отново")
                .arg(first_undecoded));
    return lines;
}

namespace {

// The last line that is not blank; 1 for a blank file.
int last_line(const std::vector<Source_Line>& lines)
{
    int last = 1;
    for (const Source_Line& line : lines)
        if (!line.text.trimmed().isEmpty())
            last = line.number;
    return last;
}

QString question_name(const std::vector<Read_Question>& questions, std::size_t index)
{
    return QStringLiteral("въпрос %1 (ред %2)").arg(index + 1).arg(questions[index].question.line);
}

// Characters the test window cannot show: control characters but the tab, halves of a
// surrogate pair alone, and code points that Unicode leaves unassigned. Every other character
// is shown (through a fallback font where the interface font lacks it).
bool is_shown(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control: return code == u'\t';
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned: return false;
    default: return true;
    }
}

} // namespace

// The first character of the question's texts that the window cannot show, at the line that
// holds it. These texts never reach a results file, so the code page of those files is no limit.
void Importer::check_shown_characters(const Read_Question& read,
                                      const std::vector<Source_Line>& lines)
{
    const Authored_Question& q = read.question;
    QStringList texts = q.answers + q.explanation;
    texts.prepend(q.text);
    for (const QString& text : texts) {
        const QList<uint> codes = text.toUcs4();
        const auto hidden = std::find_if_not(codes.begin(), codes.end(), is_shown);
        if (hidden == codes.end())
            continue;
        const char32_t code = *hidden;
        const QString character = QString::fromUcs4(&code, 1);
        int line = q.line;
        for (const Source_Line& source : lines)
            if (source.number >= q.line && source.number <= read.last_line &&
                source.text.contains(character)) {
                line = source.number;
                break;
            }
        fault(line, QStringLiteral("знакът U+%1 (управляващ знак или код без знак в Unicode) не "
                                   "се вижда в прозореца на теста: махнете го")
                        .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0')));
        return;
    }
}

void Importer::check_whole_test(std::vector<Read_Question>& questions,
                                const std::vector<Source_Line>& lines)
{
    for (const Read_Question& read : questions)
        if (read.runnable)
            check_shown_characters(read, lines);

    const int count = int(questions.size());
    if (count > Most_Questions)
        fault(questions[Most_Questions].question.line,
              QStringLiteral("тестът може да има най-много 70 въпроса, а файлът има %1: въпрос 71 "
                             "започва тук")
                  .arg(count));
    else if (count < Fewest_Questions)
        fault(last_line(lines),
              QStringLiteral("тестът трябва да има поне 5 въпроса, а файлът има %1").arg(count));

    // Every question shows the same number of answers: the count most questions have is the
    // test's, and each question with another count is named.
    std::map<qsizetype, int> counts;
    for (const Read_Question& read : questions)
        if (read.runnable)
            ++counts[read.question.answers.size()];
    if (counts.size() < 2)
        return;
    qsizetype usual = 0;
    int most = 0;
    for (const Read_Question& read : questions) {
        const qsizetype size = read.question.answers.size();
        if (read.runnable && counts[size] > most) {
            usual = size;
            most = counts[size];
        }
    }
    const auto first_usual = std::find_if(questions.begin(), questions.end(), [&](const auto& r) {
        return r.runnable && r.question.answers.size() == usual;
    });
    const QString others =
        most == 1 ? question_name(questions, std::size_t(first_usual - questions.begin())) +
                        QStringLiteral(" има")
                  : QStringLiteral("%1 и още %2 въпроса имат по")
                        .arg(question_name(questions, std::size_t(first_usual - questions.begin())))
                        .arg(most - 1);
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const qsizetype size = questions[i].question.answers.size();
        if (questions[i].runnable && size != usual)
            fault(questions[i].question.line,
                  QStringLiteral("%1 има %2 отговора, а %3 %4: програмата показва еднакъв "
                                 "брой отговори на всеки въпрос")
                      .arg(question_name(questions, i))
                      .arg(size)
                      .arg(others)
                      .arg(usual));
    }
}

// The answers' count and right answers, common to both formats.
void check_answers(Importer& importer, Read_Question& read, bool needs_right)
{
    Authored_Question& q = read.question;
    const int line = read.block_line;
    if (q.text.isEmpty())
        importer.fault(q.line, QStringLiteral("въпросът няма текст"));
    if (q.answers.size() > Most_Answers || q.answers.size() < Fewest_Answers) {
        importer.fault(line,
                       QStringLiteral("въпросът има %1 отговора, а програмата показва от 2 до 6")
                           .arg(q.answers.size()));
        read.runnable = false;
    }
    if (std::find(q.answers.begin(), q.answers.end(), QString()) != q.answers.end())
        importer.fault(line, QStringLiteral("въпросът има празен отговор"));
    if (needs_right && std::find(q.right.begin(), q.right.end(), true) == q.right.end())
        importer.fault(line, QStringLiteral("въпросът няма верен отговор"));
}

// "Верен отговор: ..." as the bank's first explanation line restates the right answer.
QString restatement(const Authored_Question& q)
{
    QStringList right;
    for (qsizetype i = 0; i < q.answers.size(); ++i)
        if (q.right[i])
            right.append(q.answers[i]);
    return (right.size() == 1 ? QStringLiteral("Верен отговор: ")
                              : QStringLiteral("Верни отговори: ")) +
           right.join(QStringLiteral("; "));
}

bool is_restatement(const QString& line)
{
    static const QRegularExpression prefix(
        QStringLiteral("^\\s*(не)?(верен отговор|верни отговори)\\s*:"),
        QRegularExpression::CaseInsensitiveOption);
    return prefix.match(line).hasMatch();
}

} // namespace kvizbor::import_reading
