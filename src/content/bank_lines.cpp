// The line reader of the bank format. The lines are cut into their parts by hand, character by
// character: a bank has thousands of values, and the program reads its compiled-in bank at every
// start.

#include "content/bank_lines.h"

#include "common/text.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace kvizbor::bank_text {

// A negative number stands for a header without one, as in Header and Section: Distrak with -1
// gives [Distrak], Rev_Graf with 3 gives [Rev_Graf(3)].
QString section_title(QStringView name, int number)
{
    const QString numbered =
        number < 0 ? name.toString() : QStringLiteral("%1(%2)").arg(name).arg(number);
    return u'[' + numbered + u']';
}

bool is_digit(QChar c)
{
    // Only the ASCII digits count. QChar::isDigit would also pass digits of other scripts, which
    // whole_number could not narrow to char.
    return c >= u'0' && c <= u'9';
}

std::optional<int> whole_number(QStringView text)
{
    // Nine digits fit in a 32-bit int whatever they are (999999999 is below 2147483647), so
    // from_chars cannot overflow and its result needs no check.
    constexpr qsizetype Most_Digits = 9;
    // The test for empty text is needed because all_of is true for an empty range; the size test
    // must come before the copy into the nine-character array. Leading zeros pass: 007 is 7.
    if (text.isEmpty() || text.size() > Most_Digits ||
        !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    std::array<char, Most_Digits> digits{};
    std::transform(text.begin(), text.end(), digits.begin(),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
    int value = 0;
    std::from_chars(digits.data(), digits.data() + text.size(), value);
    return value;
}

bool is_whole_number(QStringView text)
{
    // A sign, a blank or a decimal point makes this false, so it is stricter than QString::toInt,
    // which takes a sign and surrounding white space.
    return whole_number(text).has_value();
}

namespace {

// A highest_number of -1 forbids a number, any other value is the last one allowed. The rules of
// kind List leave both field names null, so fields may be read only under a rule of kind Fields.
constexpr std::array<Section_Rule, 7> section_rules = {{
    {u"List_awtori", Section_Kind::List, 1, {}, true, false, false},
    {u"Text_wyp", Section_Kind::List, -1, {}, true, true, false},
    {u"Distrak", Section_Kind::List, -1, {}, true, true, false},
    {u"Text_Opis", Section_Kind::List, -1, {}, true, true, false},
    {u"Otgowori", Section_Kind::Fields, -1, {u"key", u"weight"}, true, true, false},
    {u"Grafika_Spi", Section_Kind::Fields, -1, {u"Test_GraW", u"Test_GraO"}, true, true, false},
    {u"Rev_Graf", Section_Kind::List, Most_Effects, {}, false, false, true},
}};

bool allowed_in(const Section_Rule& rule, File_Kind kind)
{
    switch (kind) {
    case File_Kind::Test: return rule.in_test;
    case File_Kind::Question: return rule.in_question;
    case File_Kind::Effects: return rule.in_effects;
    }
    return false;
}

// Names match exactly, case included. The pointer leads into the static table, so a Section can
// keep it after the reader is gone.
const Section_Rule* find_rule(QStringView name)
{
    const auto rule = std::find_if(section_rules.begin(), section_rules.end(),
                                   [&](const Section_Rule& r) { return name == r.name; });
    return rule == section_rules.end() ? nullptr : &*rule;
}

// Asked only for a section that allowed_in refused. In the table each section allowed in question
// files is also allowed in test.txt, so in_question is enough to name both places.
QString home_of(const Section_Rule& rule)
{
    if (rule.in_effects)
        return Effects_File;
    return rule.in_question ? QStringLiteral("test.txt и във файловете на въпросите") : Test_File;
}

// The blanks between values and around the parts of a header or a field: space, tab, line
// feed, vertical tab, form feed and carriage return.
bool is_blank(QChar c)
{
    // The second range takes in the control characters 9 to 13. A no-break space is no blank here
    // and stays part of a value.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool is_name_letter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// The longest start of text whose characters all pass the test.
template <typename Test> QStringView leading(QStringView text, Test test)
{
    // The result is a view into text, not a copy, and is empty when the first character fails the
    // test.
    qsizetype end = 0;
    while (end < text.size() && test(text[end]))
        ++end;
    return text.left(end);
}

QStringView skip_blanks(QStringView text)
{
    return text.mid(leading(text, is_blank).size());
}

QStringView chop_blanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && is_blank(text[end - 1]))
        --end;
    return text.left(end);
}

// A section header, [Name] or [Name(n)] with one to three digits, and blanks after it.
struct Header {
    QStringView name;
    int number = -1; // -1: written without a number
};

// Follows [List_awtori(1)] like this: the name is List_awtori, rest is (1)], the digits are 1, and
// rest ends as ]. No blanks are allowed before or inside the brackets.
std::optional<Header> parse_header(QStringView line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    Header header{leading(line.mid(1), is_name_letter)};
    QStringView rest = line.mid(1 + header.name.size());
    if (header.name.isEmpty())
        return std::nullopt;
    if (rest.startsWith(u'(')) {
        // Three digits at most keep toInt within range; empty parentheses are refused, so number
        // stays -1 only for a header written without them.
        const QStringView digits = leading(rest.mid(1), is_digit);
        rest = rest.mid(1 + digits.size());
        if (digits.isEmpty() || digits.size() > 3 || !rest.startsWith(u')'))
            return std::nullopt;
        header.number = digits.toInt();
        rest = rest.mid(1);
    }
    // Anything but blanks after the closing bracket, even a # remark, makes the header faulty.
    if (!rest.startsWith(u']') || !skip_blanks(rest.mid(1)).isEmpty())
        return std::nullopt;
    return header;
}

// A field, name = "value", with blanks allowed around the = and after the closing quote.
struct Field {
    QStringView name;
    QStringView value;
};

// For key = "0100000" the name is key and the value 0100000. The name must start the line, since a
// blank in front leaves it empty and the line is refused.
std::optional<Field> parse_field(QStringView line)
{
    Field field{leading(line, is_name_letter), {}};
    if (field.name.isEmpty())
        return std::nullopt;
    QStringView rest = skip_blanks(line.mid(field.name.size()));
    if (!rest.startsWith(u'='))
        return std::nullopt;
    rest = chop_blanks(skip_blanks(rest.mid(1)));
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    // Quotes further inside stay in the value.
    if (rest.size() < 2 || !rest.startsWith(u'"') || !rest.endsWith(u'"'))
        return std::nullopt;
    field.value = rest.mid(1, rest.size() - 2);
    return field;
}

// Calls read(line, number) for every line of text, numbered from 1; an empty text has no lines.
template <typename View, typename Character, typename Read>
void for_each_line(View text, Character line_break, Read read)
{
    // Blank lines in the middle are counted and passed on, so the numbers match what an editor
    // shows. A break at the very end starts no further line.
    for (int number = 1; !text.isEmpty(); ++number) {
        const qsizetype end = text.indexOf(line_break);
        read(end < 0 ? text : text.first(end), number);
        // Without a further break the rest becomes an empty view, which ends the loop.
        text = end < 0 ? View() : text.sliced(end + 1);
    }
}

// Takes the lines of one file in order and appends to the caller's Parsed_File and fault list,
// which must outlive it. Items and fields go to the last section opened, so a line's meaning
// depends on the header before it.
class Line_Reader {
public:
    Line_Reader(Parsed_File& file, File_Kind kind, std::vector<Bank_Error>& faults)
        : file_(file), kind_(kind), faults_(faults)
    {
    }

    void read_line(QStringView line, int number);

private:
    void fault(int line, const QString& text) { faults_.push_back({file_.path, line, text}); }
    bool open_section(QStringView line, int number);
    void add_item(QStringView line, int number);
    void add_field(QStringView line, int number);

    Parsed_File& file_;
    File_Kind kind_;
    std::vector<Bank_Error>& faults_;
    bool in_section_ = false; // false also after a faulty header, whose lines are skipped
    bool skipping_ = false;
};

void Line_Reader::read_line(QStringView line, int number)
{
    // Dropped before anything else, so blank lines and remarks may stand anywhere, even under a
    // faulty header. An empty list item therefore has to be written as | or "". A # starts a
    // remark only as the first character.
    if (line.trimmed().isEmpty() || line.startsWith(u'#'))
        return;
    if (line.startsWith(u'[')) {
        // A faulty header gives one fault, not one more for each line below it; the next good
        // header ends the skipping.
        skipping_ = !open_section(line, number);
        in_section_ = !skipping_;
        return;
    }
    if (skipping_)
        return;
    // Reached only before the first header: after that, one of the two flags is set.
    if (!in_section_) {
        fault(number,
              QStringLiteral("ред извън раздел: преди него трябва да стои заглавие на раздел, "
                             "например [Text_wyp]"));
        return;
    }
    // back() has an element here, because in_section_ becomes true only after open_section has
    // added one.
    if (file_.sections.back().rule->kind == Section_Kind::List)
        add_item(line, number);
    else
        add_field(line, number);
}

// The checks run from form to name, file, number and repetition, and the first that fails gives
// the only fault. Nothing is added to the file unless all pass.
bool Line_Reader::open_section(QStringView line, int number)
{
    const std::optional<Header> header = parse_header(line);
    if (!header) {
        fault(number,
              QStringLiteral("заглавието на раздел се пише в квадратни скоби, например [Text_wyp] "
                             "или [List_awtori(1)]"));
        return false;
    }
    const QStringView name = header->name;
    const Section_Rule* rule = find_rule(name);
    const int section_number = header->number;
    const QString title = section_title(name, section_number);
    if (rule == nullptr) {
        fault(number, QStringLiteral("непознат раздел ") + title);
        return false;
    }
    if (!allowed_in(*rule, kind_)) {
        fault(number, QStringLiteral("разделът %1 не може да стои в този файл; мястото му е в %2")
                          .arg(title, home_of(*rule)));
        return false;
    }
    if (rule->highest_number < 0 && section_number >= 0) {
        fault(number,
              QStringLiteral("разделът [%1] се пише без номер: той е за въпроса, чийто номер е в "
                             "името на файла (за целия тест във test.txt)")
                  .arg(name));
        return false;
    }
    // The missing number, -1, is refused here too. The highest number itself is allowed: with 30,
    // [Rev_Graf(30)] passes and [Rev_Graf(31)] does not.
    if (rule->highest_number >= 0 &&
        (section_number < 0 || section_number > rule->highest_number)) {
        fault(number, QStringLiteral("разделът [%1] има номер от 0 до %2, например [%1(0)]")
                          .arg(name)
                          .arg(rule->highest_number));
        return false;
    }
    // Name and number count together, so [List_awtori(0)] and [List_awtori(1)] can both stand,
    // while [Rev_Graf(01)] repeats [Rev_Graf(1)]. The pointer is used before the push_back below,
    // which may move the sections.
    if (const Section* earlier = file_.find(name, section_number)) {
        fault(number, QStringLiteral("разделът %1 се повтаря: вече е започнат на ред %2")
                          .arg(title)
                          .arg(earlier->line));
        return false;
    }
    file_.sections.push_back(Section{rule, section_number, number, {}, {}});
    return true;
}

// A line with | or a quote gives one item, a line with : as many as it has words, all with the
// same line number: ": 4 9 2" adds three. After | the text is kept as written, trailing blanks
// included.
void Line_Reader::add_item(QStringView line, int number)
{
    std::vector<Located>& items = file_.sections.back().items;
    if (line.startsWith(u'|')) {
        items.push_back({line.mid(1).toString(), number});
    } else if (line.startsWith(u'"')) {
        const QString quoted = Trim_Right(line);
        // Only the outer quotes are taken off, and a quote alone on the line is not its own
        // closing one.
        if (quoted.size() < 2 || !quoted.endsWith(u'"'))
            fault(number, QStringLiteral("липсва затварящата кавичка \" в края на реда"));
        else
            items.push_back({quoted.mid(1, quoted.size() - 2), number});
    } else if (line.startsWith(u':')) {
        const std::size_t before = items.size();
        // Blanks are skipped before each test of the loop, so rest then starts with a word or is
        // empty; each round takes at least one character and the loop ends.
        for (QStringView rest = skip_blanks(line.mid(1)); !rest.isEmpty();
             rest = skip_blanks(rest)) {
            const QStringView word = leading(rest, [](QChar c) { return !is_blank(c); });
            items.push_back({word.toString(), number});
            rest = rest.mid(word.size());
        }
        if (items.size() == before)
            fault(number, QStringLiteral("след : няма нито една стойност"));
    } else {
        fault(number,
              QStringLiteral("елемент на списък започва с | (текстът след него), с \" (текст в "
                             "кавички) или с : (стойности, разделени с интервали)"));
    }
}

// Runs only for rules of kind Fields, so both field names are there to compare and print. A faulty
// line stores nothing, and of a repeated field the first value stays.
void Line_Reader::add_field(QStringView line, int number)
{
    Section& section = file_.sections.back();
    const QString names = QStringLiteral("%1 и %2").arg(
        QString::fromUtf16(section.rule->fields[0]), QString::fromUtf16(section.rule->fields[1]));
    const std::optional<Field> field = parse_field(line);
    if (!field) {
        fault(number, QStringLiteral(
                          "в раздела [%1] се пишат полета от вида %2 = \"стойност\" (полета: %3)")
                          .arg(QString::fromUtf16(section.rule->name),
                               QString::fromUtf16(section.rule->fields[0]), names));
        return;
    }
    const QString name = field->name.toString();
    if (name != section.rule->fields[0] && name != section.rule->fields[1]) {
        fault(number, QStringLiteral("непознато поле %1; в раздела [%2] има полета %3")
                          .arg(name, QString::fromUtf16(section.rule->name), names));
        return;
    }
    if (const Located* earlier = section.field(name)) {
        fault(number, QStringLiteral("полето %1 се повтаря: вече е дадено на ред %2")
                          .arg(name)
                          .arg(earlier->line));
        return;
    }
    section.fields[name] = Located{field->value.toString(), number};
}

} // namespace

Parsed_File read_bank_text(QByteArrayView content, const QString& path, File_Kind kind,
                           std::vector<Bank_Error>& faults)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    if (content.endsWith('\n'))
        content.chop(1); // the line break that ends the last line

    Parsed_File file{path, {}};
    Line_Reader reader(file, kind, faults);
    // A file that is all UTF-8 is decoded at once; a faulty one line by line, to name its
    // faulty lines. Either way a line that begins with a byte-order mark reads as without it.
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // The decoding happens in this conversion to QString, so hasError may be asked only
    // afterwards. The flag keeps a byte-order mark as U+FEFF, which the loop below takes off by
    // hand.
    const QString text = whole(content);
    if (!whole.hasError()) {
        for_each_line(QStringView(text), u'\n', [&](QStringView line, int number) {
            if (line.startsWith(QChar(0xFEFF)))
                line = line.mid(1);
            if (line.endsWith(u'\r'))
                line.chop(1);
            reader.read_line(line, number);
        });
        return file;
    }
    // Cutting the raw bytes at the line feed cannot split a character, since that byte never
    // occurs inside a longer UTF-8 sequence; the line numbers agree with those of the decoded
    // text.
    for_each_line(content, '\n', [&](QByteArrayView raw, int number) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A new decoder for each line keeps the error of one line from marking the lines after it.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString line = utf8(raw);
        if (utf8.hasError())
            faults.push_back(
                {path, number, QStringLiteral("редът не е записан в кодировка UTF-8")});
        else
            reader.read_line(line, number);
    });
    return file;
}

} // namespace kvizbor::bank_text
