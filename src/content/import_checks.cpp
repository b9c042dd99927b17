// The reading of a question file's lines and the checks common to the GIFT and Aiken readers.

#include "content/import_reading.h"

#include "common/code_page.h"
#include "common/test_limits.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace kvizbor::import_reading {

std::vector<Source_Line> Importer::decode(const QByteArray& source)
{
    QByteArrayView bytes(source);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<Source_Line> lines;
    int number = 0;
    int first_undecoded = 0;
    for (QByteArrayView rest = bytes; !rest.isEmpty() || number == 0;) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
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

// The last line that is not blank; 1 for a blank file.
namespace {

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

// The first character of the texts that Windows-1251 cannot hold, at the line that holds it.
} // namespace

void Importer::check_code_page(const Read_Question& read, const std::vector<Source_Line>& lines)
{
    const Authored_Question& q = read.question;
    QStringList texts = q.answers + q.explanation;
    texts.prepend(q.text);
    for (const QString& text : texts) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
            const QStringView character = QStringView(text).mid(at, length);
            if (to_1251(character) != "?" || character == u"?") {
                at += length - 1;
                continue;
            }
            int line = q.line;
            for (const Source_Line& source : lines)
                if (source.number >= q.line && source.number <= read.last_line &&
                    source.text.contains(character)) {
                    line = source.number;
                    break;
                }
            const uint code = character.toUcs4().value(0);
            fault(line,
                  QStringLiteral("знакът „%1“ (U+%2) не може да се запише в кодировка "
                                 "windows-1251, в която са файловете с резултатите: "
                                 "заменете го")
                      .arg(character, QString::number(code, 16).toUpper().rightJustified(4, u'0')));
            return;
        }
    }
}

void Importer::check_whole_test(std::vector<Read_Question>& questions,
                                const std::vector<Source_Line>& lines)
{
    for (const Read_Question& read : questions)
        if (read.runnable)
            check_code_page(read, lines);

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
