// The GIFT and Aiken readers. Both first cut the file into questions with their line numbers,
// then one set of checks applies to the questions of either format: the number of answers, a
// right answer, the same number of answers on every question, 5 to 70 questions, and texts that
// the code page of the results files can hold.

#include "content/question_import.h"

#include "common/code_page.h"
#include "common/test_limits.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace kvizbor {
namespace {

// One line of the file without its line ending; number counts from 1 and is what the faults
// report.
struct Source_Line {
    QString text;
    int number = 0;
};

// A question as read, with the lines it came from and whether it may take part in the checks
// of the whole test (a question of a type the program cannot run does not).
struct Read_Question {
    Authored_Question question;
    int last_line = 0;
    // Starts as the question's first line and moves to the line of the opening brace in GIFT, or
    // of the first option in Aiken.
    int block_line = 0; // the line of its answers, for faults about them
    bool runnable = true;
};

// Carries the faults of one import. The decoder, both readers and the checks append to the same
// list in the order they find things, and import_questions sorts it by line at the end.
class Importer {
public:
    explicit Importer(const QString& path) : path_(path) {}

    std::vector<Source_Line> decode(const QByteArray& source);
    void fault(int line, const QString& text) { faults.push_back({path_, line, text}); }
    void check_whole_test(std::vector<Read_Question>& questions,
                          const std::vector<Source_Line>& lines);

    std::vector<Bank_Error> faults;

private:
    void check_code_page(const Read_Question& read, const std::vector<Source_Line>& lines);

    QString path_;
};

// Cuts the bytes at LF before decoding, which is sound because in UTF-8 the byte of LF never
// occurs inside a longer character. Decoding line by line is what lets the fault name the first
// bad line. A byte order mark is dropped first, or it would become part of the first question's
// text.
std::vector<Source_Line> Importer::decode(const QByteArray& source)
{
    QByteArrayView bytes(source);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<Source_Line> lines;
    int number = 0;
    int first_undecoded = 0;
    // The test on number lets an empty file through once, so the result has at least one line. A
    // file that ends in LF gets no extra empty line: after "a\n" the rest is empty and number is
    // already 1.
    for (QByteArrayView rest = bytes; !rest.isEmpty() || number == 0;) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh decoder for each line keeps an error on one line from marking the lines after
        // it.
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
    // The number shown is the position among all questions read, including those that cannot run,
    // so it matches what the teacher counts in the file.
    return QStringLiteral("въпрос %1 (ред %2)").arg(index + 1).arg(questions[index].question.line);
}

// The first character of the texts that Windows-1251 cannot hold, at the line that holds it.
void Importer::check_code_page(const Read_Question& read, const std::vector<Source_Line>& lines)
{
    // Looks at the question's text first, then its answers, then the explanation, and stops at the
    // first bad character, so a question gets at most one fault of this kind.
    const Authored_Question& q = read.question;
    QStringList texts = q.answers + q.explanation;
    texts.prepend(q.text);
    for (const QString& text : texts) {
        for (qsizetype at = 0; at < text.size(); ++at) {
            // A surrogate pair is taken as one character of two units; testing its halves
            // separately would report something that is not a character.
            const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
            const QStringView character = QStringView(text).mid(at, length);
            // A "?" from to_1251 is taken to mean that the character has no place in the code
            // page, except when the character is itself a question mark.
            if (to_1251(character) != "?" || character == u"?") {
                at += length - 1;
                continue;
            }
            // The texts have already been converted, so the character may stand in no source line:
            // "&#9731;" in an HTML question becomes U+2603 here while the file holds only digits.
            // The fault then stays at the question's first line.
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
    // Questions already marked as not runnable have a fault of their own and may be half filled,
    // so their characters are not checked.
    for (const Read_Question& read : questions)
        if (read.runnable)
            check_code_page(read, lines);

    // The limits count each question read, runnable or not; otherwise one essay question among
    // five would also bring a fault about too few questions. Index 70 is the 71st question, where
    // the surplus begins.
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
    // No runnable question, or one count shared by them all, leaves nothing to compare. Past this
    // point at least two counts exist, so the search for first_usual below finds a question.
    if (counts.size() < 2)
        return;
    qsizetype usual = 0;
    int most = 0;
    for (const Read_Question& read : questions) {
        const qsizetype size = read.question.answers.size();
        // Only a strictly larger frequency replaces the choice, so a tie goes to the count met
        // first in the file: with 4, 3, 3 and 4 answers both counts occur twice and 4 is kept.
        if (read.runnable && counts[size] > most) {
            usual = size;
            most = counts[size];
        }
    }
    const auto first_usual = std::find_if(questions.begin(), questions.end(), [&](const auto& r) {
        return r.runnable && r.question.answers.size() == usual;
    });
    // The wording follows how many questions share the usual count. With most equal to 3 it names
    // the first of them and "още 2 въпроса"; with 1 it names that question alone.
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
    // Expects text, answers and right to be filled already. It reports every problem it finds and
    // does not stop at the first; needs_right is false for Aiken, where the ANSWER line has had
    // its own fault.
    Authored_Question& q = read.question;
    const int line = read.block_line;
    if (q.text.isEmpty())
        importer.fault(q.line, QStringLiteral("въпросът няма текст"));
    if (q.answers.size() > Most_Answers || q.answers.size() < Fewest_Answers) {
        importer.fault(line,
                       QStringLiteral("въпросът има %1 отговора, а програмата показва от 2 до 6")
                           .arg(q.answers.size()));
        // Taking the question out here keeps a wrong number of answers from being reported a
        // second time by the comparison in check_whole_test.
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
    // Needs right to be as long as answers. With answers 3, 4, 5 and only the second one right, it
    // gives "Верен отговор: 4"; several right answers are joined with semicolons after the plural
    // form.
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
    // Lets the GIFT reader recognise a first feedback line that already names the answer, such as
    // the one an exported test carries, so that the explanation does not open with two such lines.
    // Upper and lower case are treated alike.
    static const QRegularExpression prefix(
        QStringLiteral("^\\s*(не)?(верен отговор|верни отговори)\\s*:"),
        QRegularExpression::CaseInsensitiveOption);
    return prefix.match(line).hasMatch();
}

// ---------------------------------------------------------------------------------------------
// GIFT

enum class Text_Format { Plain, Html, Markdown };

// A question's text as one string with its lines joined by LF; positions map back to lines.
class Chunk {
public:
    // Needs at least one line, because line_at reads the first start without a check;
    // Gift_Reader::read calls read_question only with a chunk that is not empty.
    explicit Chunk(const std::vector<Source_Line>& lines)
    {
        for (const Source_Line& line : lines) {
            if (!text_.isEmpty())
                text_ += u'\n';
            starts_.push_back({text_.size(), line.number});
            text_ += line.text;
        }
    }
    const QString& text() const { return text_; }
    int line_at(qsizetype position) const
    {
        int line = starts_.front().second;
        for (const auto& [start, number] : starts_)
            if (start <= position)
                line = number;
        return line;
    }

private:
    QString text_;
    std::vector<std::pair<qsizetype, int>> starts_;
};

// The position of the first token at or after from that no backslash escapes; -1 when none.
qsizetype find_unescaped(QStringView text, QStringView token, qsizetype from = 0)
{
    for (qsizetype at = from; at < text.size(); ++at) {
        // A backslash takes the next character with it, whatever that is. In "a\{b{" the search
        // for "{" passes over index 2 and returns 4, and a doubled backslash does not escape what
        // follows it.
        if (text[at] == u'\\') {
            ++at;
            continue;
        }
        if (text.mid(at).startsWith(token))
            return at;
    }
    return -1;
}

// The first position of any of the characters, unescaped.
qsizetype find_any_unescaped(QStringView text, QStringView characters, qsizetype from = 0)
{
    for (qsizetype at = from; at < text.size(); ++at) {
        if (text[at] == u'\\')
            ++at;
        else if (characters.contains(text[at]))
            return at;
    }
    return -1;
}

// Reads from left to right and consumes a pair at a time, so "\\n" with two backslashes becomes a
// backslash and the letter n, while "\n" with one becomes a line break. A backslash before another
// character, or at the very end, stays in the text.
QString unescape(QStringView text)
{
    static const QString escapable = QStringLiteral("~=#{}:\\");
    QString plain;
    plain.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'\\' && at + 1 < text.size()) {
            const QChar next = text[at + 1];
            if (next == u'n') {
                plain += u'\n';
                ++at;
                continue;
            }
            if (escapable.contains(next)) {
                plain += next;
                ++at;
                continue;
            }
        }
        plain += text[at];
    }
    return plain;
}

// The format marker that text starts with, the name in the first group.
QRegularExpressionMatch match_format_marker(QStringView text)
{
    static const QRegularExpression marker(
        QStringLiteral("^\\s*\\[(plain|moodle|html|markdown)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    return marker.match(text);
}

// A leading [plain], [moodle], [html] or [markdown] marker; the text after it.
QStringView take_format(QStringView text, Text_Format& format)
{
    // Without a marker the format is left as the caller set it, and part_text relies on this to
    // pass the question's format on to its answers. [moodle] is treated like [plain].
    const QRegularExpressionMatch match = match_format_marker(text);
    if (!match.hasMatch())
        return text;
    const QString name = match.captured(1).toLower();
    format = name == u"html"       ? Text_Format::Html
             : name == u"markdown" ? Text_Format::Markdown
                                   : Text_Format::Plain;
    return text.mid(match.capturedEnd());
}

QString html_to_plain(QString text)
{
    static const QRegularExpression breaks(
        QStringLiteral("<\\s*(br|/p|/div|/li|/h[1-6]|/tr)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    // This has to come before the next step: the line breaks of the source are mere blanks, while
    // those made from <br> or </p> must remain.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')); // line breaks in HTML are blanks
    text.replace(breaks, QStringLiteral("\n"));
    // Tags go before the entities are decoded, so "&lt;b&gt;" survives as the visible text "<b>"
    // and is not removed as a tag.
    text.remove(tags);
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 6> entities = {{
        {QLatin1StringView("&nbsp;"), QLatin1StringView(" ")},
        {QLatin1StringView("&lt;"), QLatin1StringView("<")},
        {QLatin1StringView("&gt;"), QLatin1StringView(">")},
        {QLatin1StringView("&quot;"), QLatin1StringView("\"")},
        {QLatin1StringView("&apos;"), QLatin1StringView("'")},
        {QLatin1StringView("&#39;"), QLatin1StringView("'")},
    }};
    for (const auto& [entity, character] : entities)
        text.replace(entity, character);
    // Rebuilds the text around each numeric reference: "&#x41;" and "&#65;" both give "A". A
    // reference that does not parse in its base, is zero or lies above 0x10FFFF is copied as
    // written. done marks the end of the part already copied.
    QString decoded;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const uint code = match.captured(2).toUInt(&ok, match.captured(1).isEmpty() ? 10 : 16);
        decoded += QStringView(text).mid(done, match.capturedStart() - done);
        const char32_t character = code;
        decoded += ok && code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&character, 1)
                                                      : match.captured(0);
        done = match.capturedEnd();
    }
    decoded += QStringView(text).mid(done);
    // The ampersand comes last; decoded earlier, "&amp;lt;" would turn into "&lt;" and then into
    // "<", though the author of the text meant to show the entity.
    return decoded.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
}

QString markdown_to_plain(QString text)
{
    // The order matters: images and links shrink to their bracketed text first, and double marks
    // go before single ones. Were the single rule first, "**a**" would lose only its outer pair's
    // halves and come out as "*a*".
    static const std::array<std::pair<QRegularExpression, QString>, 6> rules = {{
        {QRegularExpression(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(^|\\n)\\s{0,3}#{1,6}\\s+")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(^|\\n)\\s{0,3}>\\s?")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(\\*\\*|__)(.+?)\\1")), QStringLiteral("\\2")},
        {QRegularExpression(QStringLiteral("(\\*|_)(\\S(?:.*?\\S)?)\\1")), QStringLiteral("\\2")},
        {QRegularExpression(QStringLiteral("`([^`]*)`")), QStringLiteral("\\1")},
    }};
    for (const auto& [pattern, replacement] : rules)
        text.replace(pattern, replacement);
    return text;
}

// A GIFT text in the given format as the program shows it: escapes undone, markup reduced to
// plain text.
QString plain_text(QStringView raw, Text_Format format)
{
    // Escapes are undone before the markup is read, so a Markdown heading written as "\# Title" in
    // GIFT reaches the markup rules as "# Title".
    const QString text = unescape(raw);
    switch (format) {
    case Text_Format::Html: return html_to_plain(text);
    case Text_Format::Markdown: return markdown_to_plain(text);
    case Text_Format::Plain: break;
    }
    return text;
}

// An answer or a feedback: in its own format when it names one, else in the question's.
QString part_text(QStringView raw, Text_Format inherited)
{
    // An answer can override the question's format: under an [html] question, "[plain]a<b>" keeps
    // its "<b>", while an answer without a marker loses it as a tag.
    Text_Format format = inherited;
    const QStringView text = take_format(raw, format);
    return plain_text(text, format);
}

// One line: the line breaks of the text become blanks.
QString one_line(const QString& text)
{
    // The pattern also takes the blanks around a break and any empty lines after it, so "a  \n\n
    // b" becomes "a b" with one blank.
    static const QRegularExpression line_break(QStringLiteral("[ \\t]*\\n\\s*"));
    return QString(text).replace(line_break, QStringLiteral(" ")).trimmed();
}

// The lines of a feedback text, without blanks at their ends or empty lines around them.
QStringList text_lines(const QString& text)
{
    // Empty lines between two filled ones are kept, and so is the indentation of every line but
    // the first.
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return {};
    QStringList lines = whole.split(u'\n');
    for (QString& line : lines)
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    return lines;
}

struct Gift_Answer {
    QString text, feedback;
    bool right = false;
};

// Turns the lines of a GIFT file into questions. read groups lines into chunks, read_question
// takes one chunk apart and read_answers handles what stands between its braces. A faulty question
// is still stored, so that numbering and the total stay true to the file. A reader serves one
// file, since read moves its questions out.
class Gift_Reader {
public:
    explicit Gift_Reader(Importer& importer) : importer_(importer) {}

    std::vector<Read_Question> read(const std::vector<Source_Line>& lines);
    QString last_category;

private:
    void read_question(const std::vector<Source_Line>& lines,
                       const std::optional<Source_Line>& weight);
    bool unrunnable(Read_Question& read, const QString& type);
    bool read_answers(Read_Question& read, const Chunk& chunk, qsizetype open, qsizetype close,
                      Text_Format format, std::vector<Gift_Answer>& answers, QString& general);

    Importer& importer_;
    std::vector<Read_Question> questions_;
    QString category_;
};

std::vector<Read_Question> Gift_Reader::read(const std::vector<Source_Line>& lines)
{
    static const QRegularExpression weight_comment(
        QStringLiteral("^\\s*//\\s*(weight|тежест)\\s*:\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression category(QStringLiteral("^\\s*\\$CATEGORY:\\s*(.*?)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    std::vector<Source_Line> chunk;
    // Two weights are needed because a comment may stand inside a question. pending_weight holds
    // the latest comment seen; chunk_weight is fixed when a question's first line arrives. A
    // weight written in the middle of question 3 therefore goes to question 4.
    std::optional<Source_Line> pending_weight, chunk_weight;
    // Called at every blank line and at the end of the file, so the chunk is often empty, and then
    // nothing is read.
    const auto finish = [&] {
        if (!chunk.empty())
            read_question(chunk, chunk_weight);
        chunk.clear();
        chunk_weight.reset();
    };
    for (const Source_Line& line : lines) {
        const QString trimmed = line.text.trimmed();
        if (trimmed.startsWith(QLatin1StringView("//"))) {
            // A weight comment belongs to the question that starts after it.
            if (const QRegularExpressionMatch match = weight_comment.match(line.text);
                match.hasMatch())
                pending_weight = Source_Line{match.captured(2), line.number};
            // A comment line is left out without ending the question around it; only a blank line
            // or the end of the file does that.
            continue;
        }
        if (trimmed.isEmpty()) {
            finish();
            continue;
        }
        if (chunk.empty()) {
            // A category line is looked for only where a question could begin. Of a path such as
            // "$course$/Математика/Дроби" the last part is kept, and a later category line
            // replaces an earlier one. A pending weight survives it and waits for the next
            // question.
            if (const QRegularExpressionMatch match = category.match(line.text); match.hasMatch()) {
                const QStringList parts = match.captured(1).split(u'/', Qt::SkipEmptyParts);
                category_ = parts.isEmpty() ? QString() : parts.last().trimmed();
                continue;
            }
            chunk_weight = pending_weight;
            pending_weight.reset();
        }
        // The line keeps its own number, so comment lines left out of the chunk do not shift the
        // faults reported later.
        chunk.push_back(line);
    }
    finish();
    // A weight after the last question would otherwise vanish without a word.
    if (pending_weight)
        importer_.fault(pending_weight->number,
                        QStringLiteral("след тежестта няма въпрос, за който да се отнася"));
    last_category = category_;
    return std::move(questions_);
}

// The result is always false, which lets read_answers report a type and give up in one statement.
bool Gift_Reader::unrunnable(Read_Question& read, const QString& type)
{
    importer_.fault(read.block_line,
                    QStringLiteral("въпрос от вида „%1“ не може да се зададе в теста: програмата "
                                   "задава само въпроси с избор на отговор (един или няколко "
                                   "верни) и „вярно/невярно“")
                        .arg(type));
    read.runnable = false;
    return false;
}

// Works through the chunk from left to right: title, text, opening brace, closing brace, rest.
// Every way out goes through keep, so a question that fails at any step is still counted.
void Gift_Reader::read_question(const std::vector<Source_Line>& lines,
                                const std::optional<Source_Line>& weight)
{
    const Chunk chunk(lines);
    const QString& text = chunk.text();
    Read_Question read;
    read.question.line = lines.front().number;
    read.last_line = lines.back().number;
    read.block_line = read.question.line;
    // The fault is reported at the comment's own line, and a malformed weight leaves the question
    // runnable, so its other checks still take place.
    if (weight) {
        if (is_weight(weight->text))
            read.question.weight = weight->text;
        else
            importer_.fault(weight->number,
                            QStringLiteral("тежестта е число с цифри, с точка за дробната част, "
                                           "например // weight: 2 или // weight: 0.5"));
    }
    // Stores a copy of read as it is at the moment of the call, so changes to read must be made
    // before it.
    const auto keep = [&] { questions_.push_back(read); };

    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    if (QStringView(text).mid(start).startsWith(QLatin1StringView("::"))) {
        // The title is skipped and not stored. Colons escaped inside it do not close it, and a
        // missing end is a fault because the title could then swallow the question.
        const qsizetype end = find_unescaped(text, u"::", start + 2);
        if (end < 0) {
            importer_.fault(read.question.line,
                            QStringLiteral("заглавието на въпроса започва с ::, а липсва "
                                           "затварящото ::"));
            read.runnable = false;
            return keep();
        }
        start = end + 2;
    }
    // The search begins after the title, so a brace in the title is not taken for the start of the
    // answers.
    const qsizetype open = find_unescaped(text, u"{", start);
    if (open < 0) {
        unrunnable(read, QStringLiteral("описание (текст без отговори в { })"));
        return keep();
    }
    read.block_line = chunk.line_at(open);
    const qsizetype close = find_unescaped(text, u"}", open + 1);
    if (close < 0) {
        importer_.fault(read.block_line,
                        QStringLiteral("отговорите започват с {, а липсва затварящата } (празен "
                                       "ред завършва въпроса)"));
        read.runnable = false;
        return keep();
    }
    const QStringView after = QStringView(text).mid(close + 1);
    // One question can have only one block of answers here; a second unescaped brace after the
    // first block means several gaps to fill in.
    if (find_unescaped(after, u"{") >= 0) {
        unrunnable(read, QStringLiteral("вградени отговори (няколко { } в един въпрос)"));
        return keep();
    }

    Text_Format format = Text_Format::Plain;
    // The marker before the question's text sets the format for the text after the closing brace
    // too, and is the default for the answers.
    const QStringView before = take_format(QStringView(text).mid(start, open - start), format);
    std::vector<Gift_Answer> answers;
    QString general;
    if (!read_answers(read, chunk, open, close, format, answers, general))
        return keep();

    // The missing-word form: the answers stand in the sentence where the blank is.
    QString question_text = one_line(plain_text(before, format));
    const QString rest = one_line(plain_text(after, format));
    // "София е {...}." becomes "София е _____." because the rest starts with punctuation, while
    // "Водата {...} при 100 градуса" gets a blank after the gap as well. If nothing follows the
    // braces, the text stays as it is.
    if (!rest.isEmpty())
        question_text += QStringLiteral(" _____") +
                         (rest.front().isPunct() ? QString() : QStringLiteral(" ")) + rest;
    read.question.text = question_text.trimmed();
    for (const Gift_Answer& answer : answers) {
        read.question.answers.append(answer.text);
        read.question.right.push_back(answer.right);
    }
    check_answers(importer_, read, true);

    // The explanation: the right answer restated (by the general feedback's first line when it
    // does so itself), what is said of the right answers, the general feedback, then what is
    // said of each wrong answer.
    Authored_Question& q = read.question;
    QStringList general_lines = text_lines(general);
    const bool restated = !general_lines.isEmpty() && is_restatement(general_lines.front());
    // takeFirst removes the line from the general feedback, so the append of general_lines further
    // down does not repeat it. restatement needs the answers and right marks copied above.
    q.explanation.append(restated ? general_lines.takeFirst() : restatement(q));
    for (const Gift_Answer& answer : answers)
        if (answer.right)
            q.explanation += text_lines(answer.feedback);
    q.explanation += general_lines;
    for (const Gift_Answer& answer : answers) {
        QStringList said = text_lines(answer.feedback);
        if (answer.right || said.isEmpty())
            continue;
        // The answer stands before its own feedback, as in "5: Твърде много", since the
        // explanation is shown as one text; further lines of the same feedback get no prefix.
        said.front() = answer.text + QStringLiteral(": ") + said.front();
        q.explanation += said;
    }
    keep();
}

// Fills answers and general from the text between the braces and returns true. On false the fault
// has already been reported and the question marked as not runnable, and the caller drops whatever
// answers were collected. block_line must be set before the call.
bool Gift_Reader::read_answers(Read_Question& read, const Chunk& chunk, qsizetype open,
                               qsizetype close, Text_Format format,
                               std::vector<Gift_Answer>& answers, QString& general)
{
    static const QRegularExpression true_false(QStringLiteral("^\\s*(T|F|TRUE|FALSE)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cloze(QStringLiteral("^\\s*\\d*:[A-Z_]+:"));
    static const QRegularExpression percent(QStringLiteral("^%(-?[0-9]+(?:\\.[0-9]+)?)%"));
    const QStringView block = QStringView(chunk.text()).mid(open + 1, close - open - 1);
    const QStringView trimmed = block.trimmed();
    // The types that cannot run and show themselves at the start of the block are sorted out
    // first, before the text is searched for answer marks: "1:MULTICHOICE:=a~b", for one, contains
    // marks and would otherwise be judged by them.
    if (trimmed.isEmpty())
        return unrunnable(read, QStringLiteral("есе (свободен отговор)"));
    if (trimmed.startsWith(u'#'))
        return unrunnable(read, QStringLiteral("числов отговор"));
    if (cloze.match(block).hasMatch())
        return unrunnable(read, QStringLiteral("вградени отговори (cloze)"));

    QStringView body = block;
    // The general feedback is cut off before the answers are read; an = or ~ inside it would
    // otherwise start another answer.
    if (const qsizetype feedback = find_unescaped(block, u"####"); feedback >= 0) {
        general = part_text(block.mid(feedback + 4), format);
        body = block.first(feedback);
    }

    const qsizetype hash = find_unescaped(body, u"#");
    // Only the part before the first # is compared, so "TRUE#Не#Да" is recognised while "=TRUE
    // ~FALSE" goes on as ordinary answers.
    if (true_false.match(hash < 0 ? body : body.first(hash)).hasMatch()) {
        const bool is_true = body.trimmed().front().toUpper() == u'T';
        const QList<QStringView> feedback =
            hash < 0 ? QList<QStringView>() : body.mid(hash + 1).split(u'#');
        // The first feedback belongs to the wrong response and the second to the right one. For
        // "TRUE#Не#Да" the answer "Вярно" gets "Да" and "Невярно" gets "Не"; for FALSE the two
        // change places. value gives an empty view when a feedback is left out.
        const QString wrong = part_text(feedback.value(0), format);
        const QString right = part_text(feedback.value(1), format);
        answers.push_back({QStringLiteral("Вярно"), is_true ? right : wrong, is_true});
        answers.push_back({QStringLiteral("Невярно"), is_true ? wrong : right, !is_true});
        return true;
    }

    qsizetype at = find_any_unescaped(body, u"=~");
    // Only blanks and line breaks may stand before the first mark; other text there would belong
    // to no answer and be lost.
    if (at < 0 || !body.first(at).trimmed().isEmpty()) {
        importer_.fault(read.block_line,
                        QStringLiteral("всеки отговор в { } започва с = (верен) или ~ (неверен)"));
        read.runnable = false;
        return false;
    }
    bool any_wrong_mark = false;
    bool matching = false;
    while (at >= 0) {
        const QChar mark = body[at];
        const qsizetype next = find_any_unescaped(body, u"=~", at + 1);
        // The answer runs from behind its mark to the next unescaped mark or the end. In "=ab~c"
        // the first has at 0 and next 3, which gives length 2; the last has length 5 - 3 - 1 = 1.
        QStringView answer = body.mid(at + 1, (next < 0 ? body.size() : next) - at - 1);
        // at counts inside the body, which begins one character after the opening brace, hence
        // open + 1 to get back to a position in the chunk.
        const int line = chunk.line_at(open + 1 + at);
        any_wrong_mark = any_wrong_mark || mark == u'~';
        // The mark gives the credit unless a percentage replaces it, and any credit above 0 makes
        // the answer right. So "~%50%" is right, "~%0%" and "~%-100%" are wrong, and the size of a
        // positive share has no effect.
        double credit = mark == u'=' ? 100 : 0;
        if (answer.startsWith(u'%')) {
            const QRegularExpressionMatch match = percent.match(answer);
            if (!match.hasMatch()) {
                importer_.fault(line, QStringLiteral("процентът на отговора се пише между два "
                                                     "знака %, например ~%50%"));
                read.runnable = false;
                return false;
            }
            credit = match.captured(1).toDouble();
            // Cutting just the matched percentage lets an answer that itself begins with a percent
            // sign through: "~%100%%5" leaves "%5".
            answer = answer.mid(match.capturedEnd());
        }
        const qsizetype feedback = find_unescaped(answer, u"#");
        const QStringView shown = feedback < 0 ? answer : answer.first(feedback);
        // Only answers marked with = are examined for an arrow, so a choice whose text contains
        // "->" can be written with ~ and a percentage, as in "~%100%a -> b".
        if (mark == u'=' && find_unescaped(shown, u"->") >= 0)
            matching = true;
        // The answer is squeezed into one line, but its feedback keeps its line breaks, which
        // text_lines needs later to split it.
        answers.push_back({one_line(part_text(shown, format)),
                           feedback < 0 ? QString() : part_text(answer.mid(feedback + 1), format),
                           credit > 0});
        at = next;
    }
    // These two verdicts wait for the end of the loop because they depend on all the answers. "=a
    // =b" has no ~ and is a short answer to be typed, while a single ~ is enough to make the block
    // a choice.
    if (matching)
        return unrunnable(read, QStringLiteral("съпоставяне"));
    if (!any_wrong_mark)
        return unrunnable(read, QStringLiteral("кратък отговор"));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Aiken

std::vector<Read_Question> read_aiken(Importer& importer, const std::vector<Source_Line>& lines)
{
    // A blank must follow the point or bracket, or the line must end there: "A. Рим" and "b)" are
    // options, "A.Рим" is not. Lines are trimmed before the match.
    static const QRegularExpression option(QStringLiteral("^([A-Za-z])[.)](?:\\s+(.*)|$)"));
    static const QRegularExpression answer_line(QStringLiteral("^ANSWER\\s*:\\s*(.*)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    std::vector<Read_Question> questions;
    // Holds the question being read. Lines collect in text until the first option, options follow,
    // and an ANSWER line closes it; blank lines are skipped and do not separate questions.
    std::optional<Read_Question> open;
    QStringList text;
    // The ANSWER line is the question's only right answer: a missing or a wrong letter is
    // the one fault about it.
    const auto close = [&](bool answered) {
        Authored_Question& q = open->question;
        q.text = text.join(u' ');
        if (!answered)
            q.right.assign(q.answers.size(), false);
        check_answers(importer, *open, false);
        if (std::find(q.right.begin(), q.right.end(), true) != q.right.end())
            q.explanation.append(restatement(q));
        questions.push_back(*open);
        open.reset();
        text.clear();
    };
    for (const Source_Line& line : lines) {
        const QString trimmed = line.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QRegularExpressionMatch is_option = option.match(trimmed);
        const QRegularExpressionMatch is_answer = answer_line.match(trimmed);
        // An ANSWER line counts only inside an open question; with none open it is taken as the
        // first line of a question's text.
        if (open && is_answer.hasMatch()) {
            Authored_Question& q = open->question;
            const QString letter = is_answer.captured(1).trimmed().toUpper();
            // "C" gives 2. More than one character gives -1, and a Cyrillic "А", though it looks
            // the same, gives 975, so both fall outside the range and are reported. Lower-case
            // Latin letters have been raised before.
            const qsizetype chosen = letter.size() == 1 ? letter[0].unicode() - u'A' : -1;
            q.right.assign(q.answers.size(), false);
            if (chosen >= 0 && chosen < q.answers.size())
                q.right[chosen] = true;
            else
                importer.fault(
                    line.number,
                    QStringLiteral("след ANSWER: стои буквата на верния отговор, от "
                                   "A до %1")
                        .arg(QChar(char16_t(u'A' + std::max<qsizetype>(q.answers.size(), 1) - 1))));
            open->last_line = line.number;
            close(true);
            continue;
        }
        // Since a question must be open, a first line such as "A. Иванов е автор на:" starts a
        // question and is not taken as an option.
        if (open && is_option.hasMatch()) {
            Authored_Question& q = open->question;
            // With two answers read, the next letter has to be C. An answer out of order is still
            // added, so that the letters after it are judged by position, but the question no
            // longer takes part in the checks of the whole test.
            const QChar expected(char16_t(u'A' + q.answers.size()));
            if (is_option.captured(1).toUpper() != expected) {
                importer.fault(line.number,
                               QStringLiteral("очаква се отговор %1 (отговорите са A., B., C. ... "
                                              "или A), B), C) ... подред)")
                                   .arg(expected));
                open->runnable = false;
            }
            q.answers.append(is_option.captured(2).trimmed());
            open->last_line = line.number;
            if (q.answers.size() == 1)
                open->block_line = line.number; // faults about the answers name the first
            continue;
        }
        // Plain text after the first option can only belong to the next question; before any
        // option it simply continues the current text, joined with a blank when the question
        // closes.
        if (open && !open->question.answers.isEmpty()) {
            // A new question starts before the last one got its ANSWER line.
            importer.fault(open->question.line,
                           QStringLiteral("въпросът няма ред ANSWER: с буквата на верния "
                                          "отговор"));
            close(false);
        }
        if (!open) {
            open = Read_Question{};
            open->question.line = line.number;
            open->block_line = line.number;
        }
        text.append(trimmed);
        open->last_line = line.number;
    }
    // The last question has no following text to reveal a missing ANSWER line, so the end of the
    // file does it.
    if (open) {
        importer.fault(open->question.line,
                       QStringLiteral("въпросът няма ред ANSWER: с буквата на верния отговор"));
        close(false);
    }
    return questions;
}

const QString default_author = QStringLiteral("Автор на теста: учител");

} // namespace

bool starts_with_format_marker(QStringView text)
{
    // Uses the same pattern as the reader, so a writer that asks here agrees with the import about
    // which texts need a [plain] in front.
    return match_format_marker(text).hasMatch();
}

std::optional<Question_Format> format_of(const QString& file_name)
{
    // The decision rests on the part after the last point, in either case; the content is not
    // examined, and another extension gives no format.
    const QString suffix = QFileInfo(file_name).suffix().toLower();
    if (suffix == u"gift")
        return Question_Format::Gift;
    if (suffix == u"txt")
        return Question_Format::Aiken;
    return std::nullopt;
}

// Makes a test code from a file name: Cyrillic letters are transliterated, Latin letters, digits,
// - and _ are kept, and a run of other characters becomes one underscore. "Тест 1 – дроби" gives
// "TEST_1_DROBI".
QString test_id_from_name(const QString& name)
{
    static const std::array<const char*, 32> latin = {
        "A", "B", "V", "G", "D", "E", "ZH", "Z",  "I",  "Y",   "K", "L", "M", "N", "O",  "P",
        "R", "S", "T", "U", "F", "H", "TS", "CH", "SH", "SHT", "A", "Y", "Y", "E", "YU", "YA"};
    QString id;
    for (const QChar c : name.toUpper()) {
        // The 32 capitals from А to Я are consecutive in Unicode, so the distance from А is the
        // index into the table, whose order must therefore stay alphabetical.
        if (c >= u'А' && c <= u'Я')
            id += QLatin1StringView(latin[c.unicode() - u'А']);
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_')
            id += c;
        else if (!id.endsWith(u'_'))
            id += u'_';
    }
    while (id.startsWith(u'_'))
        id.remove(0, 1);
    // Cutting to 30 characters can leave an underscore at the end, so the trailing ones are
    // removed after the cut and not before.
    id = id.left(30);
    while (id.endsWith(u'_'))
        id.chop(1);
    return id.isEmpty() ? QStringLiteral("TEST") : id;
}

// Decodes, reads, checks and then fills in the test's metadata. The result carries both a test and
// the faults, and the test may be incomplete when there are faults, so a caller has to look at
// those first.
Import_Result import_questions(const QByteArray& source, const QString& path,
                               Question_Format format, const Test_Options& options)
{
    Importer importer(path);
    const std::vector<Source_Line> lines = importer.decode(source);
    std::vector<Read_Question> questions;
    QString category;
    // A file that is not UTF-8 has no lines to read: its one fault stands alone.
    if (importer.faults.empty()) {
        if (format == Question_Format::Gift) {
            Gift_Reader reader(importer);
            questions = reader.read(lines);
            category = reader.last_category;
        } else {
            questions = read_aiken(importer, lines);
        }
        importer.check_whole_test(questions, lines);
    }

    Import_Result result;
    const QString base = QFileInfo(path).completeBaseName();
    Authored_Test& test = result.test;
    test.subject = options.subject.value_or(QStringLiteral("Тест"));
    if (!test.subject.endsWith(u' '))
        test.subject += u' ';
    // The topic comes from the options, else from the last category of the file, else from the
    // file's name without its extension.
    test.topic = options.topic.value_or(
        QStringLiteral("Тест на тема „%1“").arg(category.isEmpty() ? base : category));
    test.author = options.author.value_or(default_author);
    test.Test_Id = options.Test_Id.value_or(test_id_from_name(base));
    test.instructions = options.instructions.value_or(default_instructions());
    if (!is_valid_test_id(test.Test_Id))
        importer.fault(0, QStringLiteral("кодът на теста (--id) дава имената на файловете му: до "
                                         "30 латински букви, цифри, _ и -, без интервали"));
    // The questions are moved out only now, because the checks above read them in place.
    for (Read_Question& read : questions)
        test.questions.push_back(std::move(read.question));
    result.faults = std::move(importer.faults);
    // Faults about the whole test were added last and find their place here. The stable sort keeps
    // faults of the same line in the order they were found.
    std::stable_sort(result.faults.begin(), result.faults.end(),
                     [](const Bank_Error& a, const Bank_Error& b) { return a.line < b.line; });
    return result;
}

} // namespace kvizbor
