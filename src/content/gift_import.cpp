// The GIFT reader: Moodle's question format, as far as the program can run it (multiple choice
// with one or several right answers, true/false), with its escapes, titles, comments, categories
// and the plain, HTML and Markdown text formats.

#include "content/html_entities.h"
#include "content/import_reading.h"
#include "content/question_import.h"

#include <QRegularExpression>

#include <array>
#include <map>
#include <optional>

namespace kvizbor::import_reading {
namespace {

// Turns the numbered lines of a GIFT file into questions, the last category and the test's data,
// and reports what it cannot take as faults on the Importer. read_gift runs one Gift_Reader: read
// splits the lines into questions at blank lines, read_question cuts a question into title, text
// and answer block, and read_answers takes the block apart. Delimiters are looked for in the raw
// text while its backslashes are still there; plain_text undoes the escapes only on pieces already
// cut out, and that order must stay. A question that cannot be run is still kept, marked as not
// runnable, so later questions keep their numbers.
enum class Text_Format { Plain, Html, Markdown };

// A question's text as one string with its lines joined by LF; positions map back to lines.
class Chunk {
public:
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
        if (text[at] == u'\\') {
            // Together with the loop's own step this passes over the backslash and the character
            // after it. In "a\#b#" the search for "#" gives 4, not 2, and in "\\#" the "#" is
            // found, since the first backslash escapes the second.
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

// One pass from left to right, so a character produced by one escape is not read as the start of
// another: "\\n" gives a backslash and an n, not a line break. A backslash before a character that
// needs no escape, or at the very end, stays in the text.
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
    // The match refers to the characters of text without copying them, so they must outlive it.
    return marker.match(text);
}

// A leading [plain], [moodle], [html] or [markdown] marker; the text after it.
QStringView take_format(QStringView text, Text_Format& format)
{
    const QRegularExpressionMatch match = match_format_marker(text);
    // Without a marker, format keeps the value the caller put in it; part_text relies on this to
    // pass on the question's format.
    if (!match.hasMatch())
        return text;
    const QString name = match.captured(1).toLower();
    // [moodle] is read as plain text. The pattern admits just these four names, so the last branch
    // covers plain and moodle.
    format = name == u"html"       ? Text_Format::Html
             : name == u"markdown" ? Text_Format::Markdown
                                   : Text_Format::Plain;
    return text.mid(match.capturedEnd());
}

// The character a reference &name;, &#n; or &#xh; stands for; none for one HTML does not know.
std::optional<char32_t> referenced_character(QStringView reference)
{
    if (!reference.startsWith(u'#'))
        return html_entity(reference);
    const bool hex = reference.startsWith(u"#x", Qt::CaseInsensitive);
    bool ok = false;
    const uint code = reference.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    // The pattern in html_to_plain limits the digits, not the value: &#9999999; gets this far and
    // is above 0x10FFFF. Zero and surrogate halves are no characters either, and the caller leaves
    // such a reference in the text as written.
    if (!ok || code == 0 || code > 0x10FFFF || QChar::isSurrogate(code))
        return std::nullopt;
    return code;
}

// The order of the steps matters. Line breaks of the source become blanks before tags such as <br>
// bring in the real ones, and tags go before references are decoded, so that "&lt;b&gt;" ends as
// the visible text "<b>" and is not removed as a tag.
QString html_to_plain(QString text)
{
    // Of the block tags only the closing ones break the line; an opening <p> or <div> is dropped
    // by the next pattern, so a paragraph gives one break and not two.
    static const QRegularExpression breaks(
        QStringLiteral("<\\s*(br|/p|/div|/li|/h[1-6]|/tr)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')); // line breaks in HTML are blanks
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);
    // One pass, so that "&amp;lt;" gives "&lt;" and not "<".
    QString decoded;
    // The end of the last reference handled. Each round copies the text between it and the next
    // reference, and what follows the last one is added after the loop; with no reference at all
    // that is the whole text.
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).mid(done, match.capturedStart() - done);
        const std::optional<char32_t> character = referenced_character(match.capturedView(1));
        // A no-break space is a blank in a line of the test window.
        decoded += !character           ? match.captured(0)
                   : *character == 0xA0 ? QStringLiteral(" ")
                                        : QString::fromUcs4(&*character, 1);
        done = match.capturedEnd();
    }
    decoded += QStringView(text).mid(done);
    return decoded;
}

QString markdown_to_plain(QString text)
{
    // An underscore inside a word (snake_case) is a letter of it, not emphasis; an asterisk
    // emphasises there too, as Markdown has it.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    // The rules run in this order on the result of the one before. Double marks must go before
    // single ones: on "**a**" the single-asterisk rule would match "**a*" and leave "*a*". Links
    // and images keep only the text in their square brackets.
    static const std::array<std::pair<QRegularExpression, QString>, 8> rules = {{
        {QRegularExpression(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(^|\\n)\\s{0,3}#{1,6}\\s+")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(^|\\n)\\s{0,3}>\\s?")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("\\*\\*(.+?)\\*\\*")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(?<!\\w)__(.+?)__(?!\\w)"), unicode),
         QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("\\*(\\S(?:.*?\\S)?)\\*")), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(?<!\\w)_(\\S(?:.*?\\S)?)_(?!\\w)"), unicode),
         QStringLiteral("\\1")},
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
    // Escapes are undone first so that the markup patterns see real markup: an attribute written
    // as href\="x" is an ordinary tag by then. In HTML an escaped \n therefore ends as a blank,
    // like any other line break of the source.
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
    Text_Format format = inherited;
    const QStringView text = take_format(raw, format);
    return plain_text(text, format);
}

// One line: the line breaks of the text become blanks.
QString one_line(const QString& text)
{
    // Takes the blanks on both sides of a break and any empty lines after it, so "a  \n\n  b"
    // gives "a b" with a single blank.
    static const QRegularExpression line_break(QStringLiteral("[ \\t]*\\n\\s*"));
    return QString(text).replace(line_break, QStringLiteral(" ")).trimmed();
}

// The lines of a feedback text, without blanks at their ends or empty lines around them.
QStringList text_lines(const QString& text)
{
    const QString whole = text.trimmed();
    // Splitting an empty string would give one empty line, which would then appear in the
    // explanation; no feedback has to give no lines.
    if (whole.isEmpty())
        return {};
    QStringList lines = whole.split(u'\n');
    for (QString& line : lines)
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    return lines;
}

// One answer of a block. The text is a single line, while the feedback keeps its line breaks until
// text_lines splits it; right holds for any credit above zero.
struct Gift_Answer {
    QString text, feedback;
    bool right = false;
};

// Reads one file and then is spent: the category, the data and the record of data lines seen build
// up over the run, and read hands its questions away at the end. The Importer is held by reference
// and must outlive the reader.
class Gift_Reader {
public:
    explicit Gift_Reader(Importer& importer) : importer_(importer) {}

    std::vector<Read_Question> read(const std::vector<Source_Line>& lines);
    // Set at the end of read; empty when the file names no category or its last category line has
    // an empty path.
    QString last_category;
    Test_Options data; // what the file's data lines give

private:
    void read_question(const std::vector<Source_Line>& lines,
                       const std::optional<Source_Line>& weight);
    void read_data_line(const QString& key, const QString& value, int line);
    bool unrunnable(Read_Question& read, const QString& type);
    bool read_answers(Read_Question& read, const Chunk& chunk, qsizetype open, qsizetype close,
                      Text_Format format, std::vector<Gift_Answer>& answers, QString& general);

    Importer& importer_;
    std::vector<Read_Question> questions_;
    QString category_;
    std::map<QString, int> data_lines_; // the line of each data line given once
};

std::vector<Read_Question> Gift_Reader::read(const std::vector<Source_Line>& lines)
{
    static const QRegularExpression weight_comment(
        QStringLiteral("^\\s*//\\s*(weight|тежест)\\s*:\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression category(QStringLiteral("^\\s*\\$CATEGORY:\\s*(.*?)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The value is the rest of the line after one blank, so that blanks it starts with stay.
    static const QRegularExpression data_line(
        QStringLiteral("^\\s*//\\s*kvizbor-(subject|topic|author|code|instruction):(?: ?)(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Source_Line> chunk;
    // A weight waits in pending_weight until a question starts and is then fixed in chunk_weight.
    // So a weight comment inside a question counts for the next one, and of two before the same
    // question the later holds.
    std::optional<Source_Line> pending_weight, chunk_weight;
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
            else if (const QRegularExpressionMatch data_match = data_line.match(line.text);
                     data_match.hasMatch())
                read_data_line(data_match.captured(1).toLower(), data_match.captured(2),
                               line.number);
            // A comment does not end the question it stands in. Its line is left out of the chunk,
            // and faults still point to the right place because each remaining line carries its
            // own number.
            continue;
        }
        if (trimmed.isEmpty()) {
            finish();
            continue;
        }
        // A category line counts only where a question could start; inside a question the same
        // words are part of its text. It leaves a waiting weight for the question after it.
        if (chunk.empty()) {
            if (const QRegularExpressionMatch match = category.match(line.text); match.hasMatch()) {
                // Only the last part of the path is kept: "Наука/Физика/" gives "Физика", since
                // empty parts are skipped.
                const QStringList parts = match.captured(1).split(u'/', Qt::SkipEmptyParts);
                category_ = parts.isEmpty() ? QString() : parts.last().trimmed();
                continue;
            }
            chunk_weight = pending_weight;
            pending_weight.reset();
        }
        chunk.push_back(line);
    }
    // The last question may end with the file and not with a blank line.
    finish();
    if (pending_weight)
        importer_.fault(pending_weight->number,
                        QStringLiteral("след тежестта няма въпрос, за който да се отнася"));
    last_category = category_;
    // A member is not moved by a plain return, so the move is spelled out; it leaves questions_
    // unfit for a second call.
    return std::move(questions_);
}

// A data line: "// kvizbor-topic: ..." and its kin give the test's data as the options of the
// import do; every line but an instruction is given once.
void Gift_Reader::read_data_line(const QString& key, const QString& value, int line)
{
    if (key == u"instruction") {
        // The list is created with the first instruction, so a file without any leaves the option
        // unset, which differs from an empty list.
        if (!data.instructions)
            data.instructions.emplace();
        data.instructions->append(value);
        return;
    }
    if (const auto earlier = data_lines_.find(key); earlier != data_lines_.end()) {
        importer_.fault(line, QStringLiteral("редът // kvizbor-%1: се повтаря: вече е даден на "
                                             "ред %2")
                                  .arg(key)
                                  .arg(earlier->second));
        // The first value stays; the repeated one is reported and dropped.
        return;
    }
    data_lines_[key] = line;
    // The pattern in read lets through five keys and instruction has already returned, so the last
    // branch can only be code. A new key in the pattern needs its own branch here, or it would
    // overwrite Test_Id.
    std::optional<QString>& field = key == u"subject"  ? data.subject
                                    : key == u"topic"  ? data.topic
                                    : key == u"author" ? data.author
                                                       : data.Test_Id;
    field = value;
}

// Reports a kind of question the program cannot pose and marks the question. It returns false in
// all cases so that read_answers can report and give up in one statement.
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

void Gift_Reader::read_question(const std::vector<Source_Line>& lines,
                                const std::optional<Source_Line>& weight)
{
    const Chunk chunk(lines);
    const QString& text = chunk.text();
    Read_Question read;
    read.question.line = lines.front().number;
    read.last_line = lines.back().number;
    // Until the opening brace is found, faults about the answers point to the question's first
    // line.
    read.block_line = read.question.line;
    if (weight) {
        if (is_weight(weight->text))
            read.question.weight = weight->text;
        else
            importer_.fault(weight->number,
                            QStringLiteral("тежестта е число с цифри, с точка за дробната част, "
                                           "например // weight: 2 или // weight: 0.5"));
    }
    // Stores a copy of read as it is at the call, so each change must come before it. Every way
    // out of this method goes through it, faulty questions included, because check_whole_test
    // counts and numbers the questions by their place in this list.
    const auto keep = [&] { questions_.push_back(read); };

    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    if (QStringView(text).mid(start).startsWith(QLatin1StringView("::"))) {
        // The search starts after the opening "::". In "::Title::Text" the closing one is at 7 and
        // the text begins at 9. The title is dropped, and since the brace is looked for after it,
        // a "{" in the title does no harm.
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
    if (find_unescaped(after, u"{") >= 0) {
        unrunnable(read, QStringLiteral("вградени отговори (няколко { } в един въпрос)"));
        return keep();
    }

    Text_Format format = Text_Format::Plain;
    // A marker here sets the format for the whole question: the text on both sides of the answers
    // and each answer or feedback without a marker of its own.
    const QStringView before = take_format(QStringView(text).mid(start, open - start), format);
    std::vector<Gift_Answer> answers;
    QString general;
    if (!read_answers(read, chunk, open, close, format, answers, general))
        return keep();

    // The missing-word form: the answers stand in the sentence where the blank is.
    QString question_text = one_line(plain_text(before, format));
    const QString rest = one_line(plain_text(after, format));
    // "Sofia is {...} of Bulgaria" becomes "Sofia is _____ of Bulgaria", while in "The sky is
    // {...}." the full stop follows the blank directly. The trim below removes the leading blank
    // when nothing stands before the braces.
    if (!rest.isEmpty())
        question_text += QStringLiteral(" _____") +
                         (rest.front().isPunct() ? QString() : QStringLiteral(" ")) + rest;
    read.question.text = question_text.trimmed();
    for (const Gift_Answer& answer : answers) {
        read.question.answers.append(answer.text);
        read.question.right.push_back(answer.right);
    }
    // Faults found here do not stop the reading; the explanation is still built and the question
    // kept.
    check_answers(importer_, read, true);

    // The explanation: the right answer restated (by the general feedback's first line when it
    // does so itself), what is said of the right answers, the general feedback, then what is
    // said of each wrong answer.
    Authored_Question& q = read.question;
    QStringList general_lines = text_lines(general);
    const bool restated = !general_lines.isEmpty() && is_restatement(general_lines.front());
    // Taking the restating line out of general_lines keeps it from appearing a second time when
    // the rest is added below.
    q.explanation.append(restated ? general_lines.takeFirst() : restatement(q));
    for (const Gift_Answer& answer : answers)
        if (answer.right)
            q.explanation += text_lines(answer.feedback);
    q.explanation += general_lines;
    for (const Gift_Answer& answer : answers) {
        QStringList said = text_lines(answer.feedback);
        if (answer.right || said.isEmpty())
            continue;
        // A wrong answer's feedback is named after its answer, on its first line only, because in
        // the explanation it no longer stands beside that answer.
        said.front() = answer.text + QStringLiteral(": ") + said.front();
        q.explanation += said;
    }
    keep();
}

// Fills answers and general and returns true, or reports why the block cannot be run, marks the
// question and returns false; what was filled by then is not used. The checks go from the whole
// block to the single answers, as the later ones take the earlier for granted.
bool Gift_Reader::read_answers(Read_Question& read, const Chunk& chunk, qsizetype open,
                               qsizetype close, Text_Format format,
                               std::vector<Gift_Answer>& answers, QString& general)
{
    static const QRegularExpression true_false(QStringLiteral("^\\s*(T|F|TRUE|FALSE)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cloze(QStringLiteral("^\\s*\\d*:[A-Z_]+:"));
    static const QRegularExpression percent(QStringLiteral("^%(-?[0-9]+(?:\\.[0-9]+)?)%"));
    // The text between the braces, without them, so position 0 of block is open + 1 in the chunk.
    const QStringView block = QStringView(chunk.text()).mid(open + 1, close - open - 1);
    const QStringView trimmed = block.trimmed();
    if (trimmed.isEmpty())
        return unrunnable(read, QStringLiteral("есе (свободен отговор)"));
    if (trimmed.startsWith(u'#'))
        return unrunnable(read, QStringLiteral("числов отговор"));
    if (cloze.match(block).hasMatch())
        return unrunnable(read, QStringLiteral("вградени отговори (cloze)"));

    QStringView body = block;
    // The general feedback is cut off before anything looks for "#", "=" or "~". Otherwise it
    // would be taken for feedback of the last answer, and an equals sign in it would start a new
    // answer.
    if (const qsizetype feedback = find_unescaped(block, u"####"); feedback >= 0) {
        general = part_text(block.mid(feedback + 4), format);
        body = block.first(feedback);
    }

    const qsizetype hash = find_unescaped(body, u"#");
    if (true_false.match(hash < 0 ? body : body.first(hash)).hasMatch()) {
        const bool is_true = body.trimmed().front().toUpper() == u'T';
        // The feedback for a wrong answer, then "#" and the one for the right answer.
        const QStringView feedback = hash < 0 ? QStringView() : body.mid(hash + 1);
        const qsizetype second = find_unescaped(feedback, u"#");
        // {TRUE#no#yes} gives "no" to the wrong answer Невярно and "yes" to the right answer
        // Вярно. With a single "#" the text belongs to the wrong answer and the right one has
        // none.
        const QString wrong = part_text(second < 0 ? feedback : feedback.first(second), format);
        const QString right =
            part_text(second < 0 ? QStringView() : feedback.mid(second + 1), format);
        // Both the wording and the order matter: is_true_false in the export compares with exactly
        // this list to write the question as TRUE or FALSE again.
        answers.push_back({QStringLiteral("Вярно"), is_true ? right : wrong, is_true});
        answers.push_back({QStringLiteral("Невярно"), is_true ? wrong : right, !is_true});
        return true;
    }

    qsizetype at = find_any_unescaped(body, u"=~");
    // Anything but blanks before the first mark belongs to no answer.
    if (at < 0 || !body.first(at).trimmed().isEmpty()) {
        importer_.fault(read.block_line,
                        QStringLiteral("всеки отговор в { } започва с = (верен) или ~ (неверен)"));
        read.runnable = false;
        return false;
    }
    bool any_wrong_mark = false;
    bool matching = false;
    // The program grades a question as right only when every right answer is marked; GIFT's =
    // means one answer is enough, which holds only where it is the one right answer.
    std::optional<int> equals_line, credit_line, mixed_line, second_equals_line;
    while (at >= 0) {
        const QChar mark = body[at];
        const qsizetype next = find_any_unescaped(body, u"=~", at + 1);
        // An answer runs up to the next unescaped mark or the end of the body. In "=A ~B" the
        // marks are at 0 and 3, so the first answer is the two characters "A " and is trimmed
        // later.
        QStringView answer = body.mid(at + 1, (next < 0 ? body.size() : next) - at - 1);
        // body starts where block does, one past the opening brace, which turns a position in it
        // into one in the chunk.
        const int line = chunk.line_at(open + 1 + at);
        any_wrong_mark = any_wrong_mark || mark == u'~';
        // The credit the mark gives by itself; a percentage after it takes its place, so "=%0%A"
        // is a wrong answer and "~%100%A" a right one.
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
            answer = answer.mid(match.capturedEnd());
            if (credit > 0 && !credit_line)
                credit_line = line;
            // The mix is noted from both sides, here for a percentage after a plain "=" and below
            // for the reverse, so the fault falls on the first line that makes it. Zero and
            // negative percentages do not count: {=A ~%-100%B} is accepted.
            if (credit > 0 && equals_line && !mixed_line)
                mixed_line = line;
        } else if (mark == u'=') {
            if (equals_line && !second_equals_line)
                second_equals_line = line;
            if (credit_line && !mixed_line)
                mixed_line = line;
            equals_line = equals_line.value_or(line);
        }
        const qsizetype feedback = find_unescaped(answer, u"#");
        const QStringView shown = feedback < 0 ? answer : answer.first(feedback);
        // Only after "=" and only before the feedback does an arrow mean matching. The export
        // relies on this when it writes a right answer "a -> b" with ~%100%.
        if (mark == u'=' && find_unescaped(shown, u"->") >= 0)
            matching = true;
        // Only the sign of the credit decides: three answers of 33.33333 % are all right, one of
        // -100 % is wrong.
        answers.push_back({one_line(part_text(shown, format)),
                           feedback < 0 ? QString() : part_text(answer.mid(feedback + 1), format),
                           credit > 0});
        at = next;
    }
    // This comes before the next check because a matching question also has nothing but "=" marks
    // and would be reported as a short answer.
    if (matching)
        return unrunnable(read, QStringLiteral("съпоставяне"));
    if (!any_wrong_mark)
        return unrunnable(read, QStringLiteral("кратък отговор"));
    const QString how = QStringLiteral(
        "програмата смята въпроса за верен само когато са отбелязани всички верни отговори. "
        "Напишете няколко верни отговора само с проценти, например {~%50%A ~%50%B ~C}, или един "
        "верен отговор с = без проценти, например {=A ~B ~C}");
    if (mixed_line) {
        importer_.fault(*mixed_line,
                        QStringLiteral("отговор с = и отговор с процент в един въпрос: = прави "
                                       "отговора верен, а и отговорът с процент е верен, така че "
                                       "ученик, отбелязал само единия, получава 0, защото ") +
                            how);
        read.runnable = false;
        return false;
    }
    if (second_equals_line) {
        importer_.fault(*second_equals_line,
                        QStringLiteral("два отговора с = в един въпрос: в GIFT всеки от тях стига, "
                                       "а ") +
                            how);
        read.runnable = false;
        return false;
    }
    return true;
}

} // namespace

// read has to run first, since it is what fills last_category and data.
Gift_Read read_gift(Importer& importer, const std::vector<Source_Line>& lines)
{
    Gift_Reader reader(importer);
    Gift_Read read;
    read.questions = reader.read(lines);
    read.category = reader.last_category;
    read.data = reader.data;
    return read;
}

} // namespace kvizbor::import_reading

namespace kvizbor {

bool starts_with_format_marker(QStringView text)
{
    // Uses the pattern of the import itself, so the export puts [plain] before exactly those texts
    // whose start the import would take for a marker.
    return import_reading::match_format_marker(text).hasMatch();
}

} // namespace kvizbor
