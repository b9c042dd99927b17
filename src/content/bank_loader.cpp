// Reading and validating a bank folder. The format is described for teachers in banks/README.md:
// test.txt (the whole test), q01.txt ... (one question each), effects.txt (the reveal effects)
// and pictures/ (W00.jpg, O07.png ...). Every fault names its file and line; reading goes on
// after a fault so that a teacher sees all of them at once.

#include "content/question_bank.h"

#include "common/test_limits.h"
#include "common/text.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace kvizbor {
namespace {

// Bounds two things: the number in a [Rev_Graf(n)] header, through section_rules, and the effect
// count given in item 0 of [Rev_Graf(0)].
constexpr int Most_Effects = 30;
// An effect has this many step items, 0 to 99, and its description follows as item 100, so a
// complete effect section holds 101 items.
constexpr int Effect_Tiles = 100;
constexpr int Key_Length = 7;
// read_metadata takes items 3, 4 and 5 by index once it has checked for exactly this many, so a
// change here must go together with those indexes.
constexpr int Metadata_Items = 6;

// These names are relative to the bank folder. They also serve as keys into the maps of
// Bank_Files, so they must match the names read_bank_folder stores, case included.
const QString Test_File = QStringLiteral("test.txt");
const QString Effects_File = QStringLiteral("effects.txt");
const QString Pictures_Folder = QStringLiteral("pictures");

enum class File_Kind { Test, Question, Effects };
enum class Section_Kind { List, Fields };

// One kind of section: a list of items or a set of named fields. A numbered section names its
// list, [List_awtori(1)]; an unnumbered one belongs to the file's entry (0 in test.txt, q in qNN).
struct Section_Rule {
    const char16_t* name;
    Section_Kind kind;
    int highest_number; // -1: written without a number
    // Both pointers are null for a List section. Only add_field reads them, and read_line calls it
    // for Fields sections alone. A rule of kind Fields must fill in both.
    std::array<const char16_t*, 2> fields;
    bool in_test, in_question, in_effects;
};

// Adding a row makes a section acceptable to open_section but does not store it: one of the read
// methods or store_entry_lists must also fetch it from the Parsed_File. A highest number of 1
// allows the numbers 0 and 1.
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
    // Reached only with a value outside the enum, as each enumerator returns from the switch.
    return false;
}

const Section_Rule* find_rule(QStringView name)
{
    // The comparison is case-sensitive, so [distrak] is unknown. The pointer returned leads into
    // the constant table, which is why a Section can keep it for as long as it lives.
    const auto rule = std::find_if(section_rules.begin(), section_rules.end(),
                                   [&](const Section_Rule& r) { return name == r.name; });
    return rule == section_rules.end() ? nullptr : &*rule;
}

QString home_of(const Section_Rule& rule)
{
    if (rule.in_effects)
        return Effects_File;
    // The combined wording holds because every rule in the table that is allowed in question files
    // is also allowed in test.txt. A section for question files alone would need a text of its
    // own.
    return rule.in_question ? QStringLiteral("test.txt и във файловете на въпросите") : Test_File;
}

// Most checks run after the whole file has been parsed, so each value carries the line it came
// from; without it a late fault could name only the file.
struct Located {
    QString text;
    int line = 0;
};

// The kind of the rule decides which container is filled: items for a List, fields for a Fields
// section. The other one stays empty.
struct Section {
    const Section_Rule* rule = nullptr;
    int number = -1;
    int line = 0;
    std::vector<Located> items;
    std::map<QString, Located> fields;

    QStringList texts() const
    {
        QStringList result;
        result.reserve(static_cast<qsizetype>(items.size())); // the bank keeps the lists
        for (const Located& item : items)
            result.append(item.text);
        return result;
    }
    const Located* field(const QString& name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? nullptr : &found->second;
    }
};

struct Parsed_File {
    QString path;
    std::vector<Section> sections;

    // The default number of -1 finds a section written without a number. The pointer leads into
    // the sections vector, so it must not be kept across a push_back; the read methods call this
    // only once parsing is finished.
    const Section* find(QStringView name, int number = -1) const
    {
        for (const Section& section : sections)
            if (name == section.rule->name && section.number == number)
                return &section;
        return nullptr;
    }
};

QString section_title(QStringView name, int number)
{
    // Examples: Distrak with -1 gives [Distrak], and Rev_Graf with 3 gives [Rev_Graf(3)].
    const QString numbered =
        number < 0 ? name.toString() : QStringLiteral("%1(%2)").arg(name).arg(number);
    return u'[' + numbered + u']';
}

// The lines are cut into their parts by hand, character by character: a bank has thousands of
// values, and the program reads its compiled-in bank at every start.

// The blanks between values and around the parts of a header or a field: space, tab, line
// feed, vertical tab, form feed and carriage return.
bool is_blank(QChar c)
{
    // This set is narrower than the Unicode blanks that trimmed() removes in read_line. A no-break
    // space therefore does not separate two values after a colon.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool is_digit(QChar c)
{
    // ASCII digits only, unlike QChar::isDigit, which accepts the digits of other scripts.
    // whole_number relies on this when it narrows each character to a char.
    return c >= u'0' && c <= u'9';
}

bool is_name_letter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// The longest start of text whose characters all pass the test.
template <typename Test> QStringView leading(QStringView text, Test test)
{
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

// The value of one to nine digits and nothing else; none for any other text.
std::optional<int> whole_number(QStringView text)
{
    // The largest accepted value, 999999999, fits in a 32-bit int, so from_chars below cannot
    // overflow and its result needs no check. Leading zeros are allowed: "007" gives 7.
    constexpr qsizetype Most_Digits = 9;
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
    return whole_number(text).has_value();
}

// A section header, [Name] or [Name(n)] with one to three digits, and blanks after it.
struct Header {
    // A view into the line being parsed, so a Header must not outlive that line. The same holds
    // for both views of a Field.
    QStringView name;
    int number = -1; // -1: written without a number
};

std::optional<Header> parse_header(QStringView line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    // Takes the line apart from the left. For "[List_awtori(1)]" the name is List_awtori, rest is
    // "(1)]", the digits give 1, and what remains must be "]" with nothing but blanks after it.
    // The number is checked against the rule's range later, in open_section.
    Header header{leading(line.mid(1), is_name_letter)};
    QStringView rest = line.mid(1 + header.name.size());
    if (header.name.isEmpty())
        return std::nullopt;
    if (rest.startsWith(u'(')) {
        const QStringView digits = leading(rest.mid(1), is_digit);
        rest = rest.mid(1 + digits.size());
        // Brackets without digits are refused here, so number stays -1 only for a header that has
        // no brackets at all. The limit of three digits also keeps toInt from failing.
        if (digits.isEmpty() || digits.size() > 3 || !rest.startsWith(u')'))
            return std::nullopt;
        header.number = digits.toInt();
        rest = rest.mid(1);
    }
    if (!rest.startsWith(u']') || !skip_blanks(rest.mid(1)).isEmpty())
        return std::nullopt;
    return header;
}

// A field, name = "value", with blanks allowed around the = and after the closing quote.
struct Field {
    QStringView name;
    QStringView value;
};

std::optional<Field> parse_field(QStringView line)
{
    // The name must begin at the first character of the line: a leading blank gives an empty name
    // and thus no field.
    Field field{leading(line, is_name_letter), {}};
    if (field.name.isEmpty())
        return std::nullopt;
    QStringView rest = skip_blanks(line.mid(field.name.size()));
    if (!rest.startsWith(u'='))
        return std::nullopt;
    rest = chop_blanks(skip_blanks(rest.mid(1)));
    // The length test is needed because a single quote character both starts and ends with a
    // quote. The value runs from the first quote to the last one, so quotes inside it are kept as
    // they are.
    if (rest.size() < 2 || !rest.startsWith(u'"') || !rest.endsWith(u'"'))
        return std::nullopt;
    field.value = rest.mid(1, rest.size() - 2);
    return field;
}

// The number nn of a question file qnn.txt; 0 for any other name.
int question_file_number(QStringView name)
{
    // The length is tested first because the tests after it index into the name. "q05.txt" gives
    // 5, while "q5.txt" and "Q05.txt" give 0. "q00.txt" gives 0 too, so it counts as no question
    // file.
    if (name.size() != 7 || !name.startsWith(u'q') || !is_digit(name[1]) || !is_digit(name[2]) ||
        name.mid(3) != u".txt")
        return 0;
    return name.mid(1, 2).toInt();
}

// A picture file: W or O, two digits and .jpg, .jpeg or .png, in any case.
struct Picture_Name {
    Picture_Set set;
    int entry;
};

std::optional<Picture_Name> parse_picture_name(QStringView name)
{
    // Seven characters is the shortest valid name, such as W07.jpg, and makes the indexing that
    // follows valid. The entry may be anything from 0 to 99 here; read_pictures applies the limit
    // on questions.
    if (name.size() < 7 || !is_digit(name[1]) || !is_digit(name[2]) || name[3] != u'.')
        return std::nullopt;
    const QStringView extension = name.mid(4);
    const auto is = [&](QStringView known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    };
    if (!is(u"jpg") && !is(u"jpeg") && !is(u"png"))
        return std::nullopt;
    const int entry = name.mid(1, 2).toInt();
    if (name[0] == u'W' || name[0] == u'w')
        return Picture_Name{Picture_Set::Test_GraW, entry};
    if (name[0] == u'O' || name[0] == u'o')
        return Picture_Name{Picture_Set::Test_GraO, entry};
    return std::nullopt;
}

// Calls read(line, number) for every line of text, numbered from 1; an empty text has no lines.
template <typename View, typename Character, typename Read>
void for_each_line(View text, Character line_break, Read read)
{
    // Works on decoded text and on raw bytes alike, so both ways of decoding in parse number the
    // lines the same. "a\n\nb" gives three lines, the second one empty, and a break at the very
    // end starts no further line.
    for (int number = 1; !text.isEmpty(); ++number) {
        const qsizetype end = text.indexOf(line_break);
        read(end < 0 ? text : text.first(end), number);
        text = end < 0 ? View() : text.sliced(end + 1);
    }
}

// A picture kind asks for a picture when it is above 0.
struct Picture_Use {
    QString path;
    int line = 0;
};

// Reads one bank in two stages: parse turns a file into sections with no knowledge of their
// meaning, then the read methods check the sections, put lists into bank and collect fields in
// maps that store_fields writes out last. Faults are gathered on the way and do not stop the work,
// so bank may hold faulty data and is meaningful only when faults is empty.
class Bank_Reader {
public:
    explicit Bank_Reader(const Bank_Files& files) : files_(files) {}

    // To be called once for each reader: the maps, counts and faults build up and are not reset.
    void read();

    Question_Bank bank;
    std::vector<Bank_Error> faults;

private:
    void fault(const QString& path, int line, const QString& text);
    // Gives no value only when the file is absent or could not be read, and the fault is then
    // already recorded, so callers just return. Faults in single lines still give a file, holding
    // whatever could be understood.
    std::optional<Parsed_File> parse(const QString& name, File_Kind kind);
    void read_line(Parsed_File& file, File_Kind kind, QStringView line, int number);
    bool open_section(Parsed_File& file, File_Kind kind, QStringView line, int number);
    void add_item(Parsed_File& file, QStringView line, int number);
    void add_field(Parsed_File& file, QStringView line, int number);

    void read_test_file();
    void read_metadata(const Parsed_File& file);
    std::set<int> match_question_files(const QStringList& names);
    void read_question_file(int q);
    void read_key(const Parsed_File& file, const Located& key);
    void read_picture_kinds(const Parsed_File& file, const Section& kinds, int entry);
    void read_effects_file();
    void read_effect(const Parsed_File& file, const Section& effect, int effect_count);
    void read_pictures();
    void store_entry_lists(const Parsed_File& file, int entry);
    void store_fields();

    QString path_of(const QString& name) const { return QDir(files_.root).filePath(name); }

    // A reference and not a copy: the Bank_Files must outlive the reader.
    const Bank_Files& files_;
    int question_count_ = 0; // 0 while the metadata has none
    // Starts at the maximum so that keys can still be checked when the metadata is faulty; no
    // answer then counts as lying beyond the last one shown.
    int answer_count_ = Most_Answers;
    int count_line_ = 0; // the metadata line of the number of questions
    // Both maps are keyed by entry: 0 for the values of test.txt, q for those of question q.
    std::map<int, Located> keys_, weights_;
    // Holds the kind text of an entry as written, valid or not, for store_fields. picture_uses_
    // holds only the entries whose kind asks for a picture file.
    std::map<std::pair<Picture_Set, int>, Located> kinds_;
    std::map<std::pair<Picture_Set, int>, Picture_Use> picture_uses_;
    bool in_section_ = false; // false also after a faulty header, whose lines are skipped
    // With in_section_ this gives three states: before the first header both are false, inside an
    // accepted section only in_section_ is true, and after a faulty header only skipping_ is true.
    // The fault for a line outside a section belongs to the first state alone.
    bool skipping_ = false;
};

void Bank_Reader::fault(const QString& path, int line, const QString& text)
{
    faults.push_back(Bank_Error{path, line, text});
}

void Bank_Reader::read()
{
    // Stops here so that an absent folder gives one fault instead of another for each expected
    // file.
    if (!files_.found) {
        fault(files_.root, 0, QStringLiteral("папката на банката не съществува"));
        return;
    }
    // The order matters. test.txt comes first because it sets the question and answer counts that
    // the later steps check against. The effects and pictures come after the questions because
    // they need the complete picture_uses_, and store_fields comes last because it writes out what
    // all the files gave.
    read_test_file();
    const std::set<int> questions = match_question_files(files_.names(QString()));
    // With a faulty number of questions every question file is still checked.
    for (const int q : questions)
        if (question_count_ == 0 || q <= question_count_)
            read_question_file(q);
    read_effects_file();
    read_pictures();
    store_fields();
    std::stable_sort(faults.begin(), faults.end(), [](const Bank_Error& a, const Bank_Error& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
}

std::optional<Parsed_File> Bank_Reader::parse(const QString& name, File_Kind kind)
{
    const QString path = path_of(name);
    // Looked up before the readable files so that a file that exists but could not be opened is
    // reported with its reason and not as absent.
    if (const auto unreadable = files_.unreadable.find(name);
        unreadable != files_.unreadable.end()) {
        fault(path, 0, QStringLiteral("файлът не може да се прочете: ") + unreadable->second);
        return std::nullopt;
    }
    const auto source = files_.files.find(name);
    if (source == files_.files.end()) {
        fault(path, 0, QStringLiteral("липсва файлът"));
        return std::nullopt;
    }
    QByteArrayView content(source->second);
    // Removed by hand because the decoder below is told to keep an initial byte-order mark.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    if (content.endsWith('\n'))
        content.chop(1); // the line break that ends the last line

    Parsed_File file{path, {}};
    // The state belongs to one file and must start afresh. If in_section_ stayed true from the
    // file before, the first item of this one would reach sections.back() on an empty vector.
    in_section_ = false;
    skipping_ = false;
    // A file that is all UTF-8 is decoded at once; a faulty one line by line, to name its
    // faulty lines. Either way a line that begins with a byte-order mark reads as without it.
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // The decoding happens as the result is converted to QString, so hasError tells something only
    // after this statement. The lines below are views into text; what goes into the Parsed_File is
    // copied out of them, so it may outlive text.
    const QString text = whole(content);
    if (!whole.hasError()) {
        for_each_line(QStringView(text), u'\n', [&](QStringView line, int number) {
            // Copies what the line-by-line way does on its own, where each line has a new decoder
            // that drops an initial mark. Without this, a mark before a "[" or "|" would hide that
            // character from read_line.
            if (line.startsWith(QChar(0xFEFF)))
                line = line.mid(1);
            if (line.endsWith(u'\r'))
                line.chop(1);
            read_line(file, kind, line, number);
        });
        return file;
    }
    // Cutting the bytes before decoding is sound because a line feed byte never occurs inside a
    // longer UTF-8 sequence. The new decoder for each line keeps a faulty line from spoiling the
    // next.
    for_each_line(content, '\n', [&](QByteArrayView raw, int number) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString line = utf8(raw);
        if (utf8.hasError())
            fault(path, number, QStringLiteral("редът не е записан в кодировка UTF-8"));
        else
            read_line(file, kind, line, number);
    });
    return file;
}

void Bank_Reader::read_line(Parsed_File& file, File_Kind kind, QStringView line, int number)
{
    // Only a "#" in the first column makes a comment, also inside a section. An item whose text
    // begins with "#" is written "|# text". A lone "|" is not blank, so it gets through to
    // add_item and gives an empty item.
    if (line.trimmed().isEmpty() || line.startsWith(u'#'))
        return;
    // Headers are handled even while lines are being skipped, so the effect of a faulty header
    // ends at the next header.
    if (line.startsWith(u'[')) {
        skipping_ = !open_section(file, kind, line, number);
        in_section_ = !skipping_;
        return;
    }
    // The faulty header has already been reported; a further fault for each line under it would
    // only bury the cause.
    if (skipping_)
        return;
    if (!in_section_) {
        fault(file.path, number,
              QStringLiteral("ред извън раздел: преди него трябва да стои заглавие на раздел, "
                             "например [Text_wyp]"));
        return;
    }
    // sections is not empty here: in_section_ is true only after open_section has added a section
    // to this file.
    if (file.sections.back().rule->kind == Section_Kind::List)
        add_item(file, line, number);
    else
        add_field(file, line, number);
}

bool Bank_Reader::open_section(Parsed_File& file, File_Kind kind, QStringView line, int number)
{
    // The checks run from the general to the particular, and each returns at its first fault, so a
    // header gives at most one. The section is added only after all of them pass, which is what
    // the true result tells read_line.
    const std::optional<Header> header = parse_header(line);
    if (!header) {
        fault(file.path, number,
              QStringLiteral("заглавието на раздел се пише в квадратни скоби, например [Text_wyp] "
                             "или [List_awtori(1)]"));
        return false;
    }
    const QStringView name = header->name;
    const Section_Rule* rule = find_rule(name);
    const int section_number = header->number;
    const QString title = section_title(name, section_number);
    if (rule == nullptr) {
        fault(file.path, number, QStringLiteral("непознат раздел ") + title);
        return false;
    }
    if (!allowed_in(*rule, kind)) {
        fault(file.path, number,
              QStringLiteral("разделът %1 не може да стои в този файл; мястото му е в %2")
                  .arg(title, home_of(*rule)));
        return false;
    }
    if (rule->highest_number < 0 && section_number >= 0) {
        fault(file.path, number,
              QStringLiteral("разделът [%1] се пише без номер: той е за въпроса, чийто номер е в "
                             "името на файла (за целия тест във test.txt)")
                  .arg(name));
        return false;
    }
    // A header without a number arrives as -1 and fails here too, so [Rev_Graf] is refused just as
    // [List_awtori(2)] is.
    if (rule->highest_number >= 0 &&
        (section_number < 0 || section_number > rule->highest_number)) {
        fault(file.path, number,
              QStringLiteral("разделът [%1] има номер от 0 до %2, например [%1(0)]")
                  .arg(name)
                  .arg(rule->highest_number));
        return false;
    }
    // Numbers are compared by value, so [Rev_Graf(01)] repeats [Rev_Graf(1)]. The first section
    // keeps its content, and the lines of the repeated one are skipped.
    if (const Section* earlier = file.find(name, section_number)) {
        fault(file.path, number,
              QStringLiteral("разделът %1 се повтаря: вече е започнат на ред %2")
                  .arg(title)
                  .arg(earlier->line));
        return false;
    }
    file.sections.push_back(Section{rule, section_number, number, {}, {}});
    return true;
}

void Bank_Reader::add_item(Parsed_File& file, QStringView line, int number)
{
    std::vector<Located>& items = file.sections.back().items;
    // The "|" form takes the rest of the line untouched, blanks at both ends included, and needs
    // no closing mark.
    if (line.startsWith(u'|')) {
        items.push_back({line.mid(1).toString(), number});
    } else if (line.startsWith(u'"')) {
        const QString quoted = Trim_Right(line);
        // A lone quote would pass as both the opening and the closing one, hence the length test.
        // Quotes between the first and the last belong to the text.
        if (quoted.size() < 2 || !quoted.endsWith(u'"'))
            fault(file.path, number,
                  QStringLiteral("липсва затварящата кавичка \" в края на реда"));
        else
            items.push_back({quoted.mid(1, quoted.size() - 2), number});
    } else if (line.startsWith(u':')) {
        // Remembered to notice a colon with no values after it, which would otherwise add nothing
        // without a word.
        const std::size_t before = items.size();
        // ": 4 7 12" adds three items that share one line. The loop ends because rest begins with
        // a non-blank character each time, so every word takes at least one character off it.
        for (QStringView rest = skip_blanks(line.mid(1)); !rest.isEmpty();
             rest = skip_blanks(rest)) {
            const QStringView word = leading(rest, [](QChar c) { return !is_blank(c); });
            items.push_back({word.toString(), number});
            rest = rest.mid(word.size());
        }
        if (items.size() == before)
            fault(file.path, number, QStringLiteral("след : няма нито една стойност"));
    } else {
        fault(file.path, number,
              QStringLiteral("елемент на списък започва с | (текстът след него), с \" (текст в "
                             "кавички) или с : (стойности, разделени с интервали)"));
    }
}

void Bank_Reader::add_field(Parsed_File& file, QStringView line, int number)
{
    Section& section = file.sections.back();
    const QString names = QStringLiteral("%1 и %2").arg(
        QString::fromUtf16(section.rule->fields[0]), QString::fromUtf16(section.rule->fields[1]));
    const std::optional<Field> field = parse_field(line);
    if (!field) {
        fault(
            file.path, number,
            QStringLiteral("в раздела [%1] се пишат полета от вида %2 = \"стойност\" (полета: %3)")
                .arg(QString::fromUtf16(section.rule->name),
                     QString::fromUtf16(section.rule->fields[0]), names));
        return;
    }
    const QString name = field->name.toString();
    if (name != section.rule->fields[0] && name != section.rule->fields[1]) {
        fault(file.path, number,
              QStringLiteral("непознато поле %1; в раздела [%2] има полета %3")
                  .arg(name, QString::fromUtf16(section.rule->name), names));
        return;
    }
    // The first value stays; the repeated one is reported and dropped.
    if (const Located* earlier = section.field(name)) {
        fault(file.path, number,
              QStringLiteral("полето %1 се повтаря: вече е дадено на ред %2")
                  .arg(name)
                  .arg(earlier->line));
        return;
    }
    section.fields[name] = Located{field->value.toString(), number};
}

void Bank_Reader::read_test_file()
{
    // The entry 0 values of [Otgowori] are stored without the checks that read_key and is_weight
    // make for questions, so any text is accepted there. The other parts of the file are still
    // read when the metadata is faulty.
    const std::optional<Parsed_File> file = parse(Test_File, File_Kind::Test);
    if (!file)
        return;
    read_metadata(*file);
    for (int list = 0; list <= 1; ++list)
        if (const Section* section = file->find(u"List_awtori", list))
            bank.set_list(List_Family::List_awtori, list, section->texts());
    store_entry_lists(*file, 0);
    if (const Section* notes = file->find(u"Otgowori")) {
        if (const Located* note = notes->field(QStringLiteral("key")))
            keys_[0] = *note;
        if (const Located* note = notes->field(QStringLiteral("weight")))
            weights_[0] = *note;
    }
    if (const Section* kinds = file->find(u"Grafika_Spi"))
        read_picture_kinds(*file, *kinds, 0);
}

void Bank_Reader::read_metadata(const Parsed_File& file)
{
    const Section* metadata = file.find(u"List_awtori", 0);
    if (metadata == nullptr) {
        fault(file.path, 0, QStringLiteral("липсва разделът [List_awtori(0)] с данните за теста"));
        return;
    }
    // Returning here protects the indexing below. The question count then stays 0, which turns off
    // the comparison with the question files, and the answer count stays at its maximum.
    if (metadata->items.size() != Metadata_Items) {
        fault(file.path, metadata->line,
              QStringLiteral("разделът [List_awtori(0)] има точно 6 елемента: предмет, тема, "
                             "автор, код на теста, брой въпроси, брой отговори (сега има %1)")
                  .arg(metadata->items.size()));
        return;
    }
    const Located& test_id = metadata->items[3];
    if (!is_valid_test_id(test_id.text))
        fault(file.path, test_id.line,
              QStringLiteral("кодът на теста дава имената на файловете му: до 30 латински букви, "
                             "цифри, _ и -, без интервали"));

    const Located& questions = metadata->items[4];
    const int question_count = questions.text.toInt();
    // is_whole_number is needed beside the range test because toInt also accepts a sign and
    // surrounding blanks, such as "+10" or " 10".
    if (!is_whole_number(questions.text) || question_count < Fewest_Questions ||
        question_count > Most_Questions)
        fault(file.path, questions.line,
              QStringLiteral("броят въпроси трябва да е цяло число от 5 до 70, без други знаци"));
    else
        question_count_ = question_count;
    count_line_ = questions.line;

    const Located& answers = metadata->items[5];
    const int answer_count = answers.text.toInt();
    if (!is_whole_number(answers.text) || answer_count < Fewest_Answers ||
        answer_count > Most_Answers)
        fault(file.path, answers.line,
              QStringLiteral("броят отговори трябва да е цяло число от 2 до 6, без други знаци"));
    else
        answer_count_ = answer_count;
}

// The numbers of the question files; a fault for every file that does not fit the metadata.
std::set<int> Bank_Reader::match_question_files(const QStringList& names)
{
    std::set<int> questions;
    const QString test_path = path_of(Test_File);
    for (const QString& name : names) {
        if (name == Test_File || name == Effects_File)
            continue;
        const int q = question_file_number(name);
        // q00.txt is caught by the lower bound together with names of another shape, and q71.txt
        // to q99.txt by the upper one.
        if (q < 1 || q > Most_Questions) {
            fault(
                path_of(name), 0,
                QStringLiteral("непознат файл: въпросите се пишат във файлове q01.txt до q70.txt, "
                               "а освен тях има само test.txt и effects.txt"));
            continue;
        }
        // A file beyond the stated count still enters the set, but read() passes over it, so it
        // gives one fault about the count and none about its content.
        questions.insert(q);
        if (question_count_ > 0 && q > question_count_)
            fault(test_path, count_line_,
                  QStringLiteral("броят въпроси е %1, а има и файл %2")
                      .arg(question_count_)
                      .arg(name));
    }
    // Does not run while question_count_ is 0, since without a valid count nobody can tell which
    // files should exist. The name must be built in the form question_file_number accepts: 5 gives
    // "q05.txt".
    for (int q = 1; q <= question_count_; ++q) {
        const QString name = QStringLiteral("q%1.txt").arg(q, 2, 10, QChar(u'0'));
        if (!questions.contains(q))
            fault(test_path, count_line_,
                  QStringLiteral("броят въпроси е %1, а липсва файлът %2")
                      .arg(question_count_)
                      .arg(name));
    }
    return questions;
}

void Bank_Reader::read_question_file(int q)
{
    const std::optional<Parsed_File> file =
        parse(QStringLiteral("q%1.txt").arg(q, 2, 10, QChar(u'0')), File_Kind::Question);
    if (!file)
        return;
    const Section* text = file->find(u"Text_wyp");
    if (text == nullptr)
        fault(file->path, 0, QStringLiteral("липсва разделът [Text_wyp] с текста на въпроса"));
    else if (text->items.size() < 2 || text->items[1].text.trimmed().isEmpty())
        fault(file->path, text->line,
              QStringLiteral("текстът на въпроса е елемент 1 на [Text_wyp] (след помощния "
                             "материал, елемент 0) и не може да е празен"));
    if (file->find(u"Distrak") == nullptr)
        fault(file->path, 0, QStringLiteral("липсва разделът [Distrak] с отговорите"));
    // Stored even after a fault above, since load_bank hands out no bank that has faults.
    store_entry_lists(*file, q);

    const Section* answers = file->find(u"Otgowori");
    const Located* key = answers ? answers->field(QStringLiteral("key")) : nullptr;
    const Located* weight = answers ? answers->field(QStringLiteral("weight")) : nullptr;
    // With [Otgowori] present but incomplete the fault names the line of its header; without the
    // section it concerns the whole file. A key or weight that is present is still checked below.
    if (key == nullptr || weight == nullptr)
        fault(file->path, answers ? answers->line : 0,
              QStringLiteral("липсва ключът или тежестта: в раздела [Otgowori] се пишат "
                             "key = \"0100000\" и weight = \"1\""));
    if (key != nullptr) {
        read_key(*file, *key);
        keys_[q] = *key;
    }
    if (weight != nullptr) {
        if (!is_weight(weight->text))
            fault(file->path, weight->line,
                  QStringLiteral("тежестта трябва да е число с цифри, с точка за дробната част, "
                                 "например \"1\" или \"0.5\""));
        weights_[q] = *weight;
    }
    if (const Section* kinds = file->find(u"Grafika_Spi"))
        read_picture_kinds(*file, *kinds, q);
}

void Bank_Reader::read_key(const Parsed_File& file, const Located& key)
{
    const QString& code = key.text;
    const QStringView answers = QStringView(code).left(Most_Answers);
    // The seventh character may be anything, so only the first six are tested. A key of the wrong
    // length is not examined further, as its positions could not be matched to answers.
    if (code.size() != Key_Length || !std::all_of(answers.begin(), answers.end(),
                                                  [](QChar c) { return c == u'0' || c == u'1'; })) {
        fault(file.path, key.line,
              QStringLiteral("ключът има точно 7 знака: шест знака 0 или 1 (по един за всеки "
                             "отговор) и знак за аргументацията (0 или друг знак)"));
        return;
    }
    // With four answers, "0100000" splits into "0100", which marks the second answer, and "00",
    // which marks nothing, so it passes. "0000100" marks a fifth answer that is not shown and gets
    // the first fault only, not also the one for a key without a right answer.
    const QStringView shown = answers.left(answer_count_);
    if (answers.mid(answer_count_).contains(u'1'))
        fault(file.path, key.line,
              QStringLiteral("ключът отбелязва верен отговор след %1-ия, а тестът показва само %1 "
                             "отговора")
                  .arg(answer_count_));
    else if (!shown.contains(u'1'))
        fault(file.path, key.line, QStringLiteral("ключът не отбелязва нито един верен отговор"));
}

void Bank_Reader::read_picture_kinds(const Parsed_File& file, const Section& kinds, int entry)
{
    const std::array<std::pair<QString, Picture_Set>, 2> sets = {{
        {QStringLiteral("Test_GraW"), Picture_Set::Test_GraW},
        {QStringLiteral("Test_GraO"), Picture_Set::Test_GraO},
    }};
    for (const auto& [name, set] : sets) {
        const Located* kind = kinds.field(name);
        if (kind == nullptr)
            continue;
        kinds_[{set, entry}] = *kind;
        // Item 0 of Test_GraO is an authoring note, never a picture kind.
        if (entry == 0 && set == Picture_Set::Test_GraO)
            continue;
        // A kind of 0 or an absent field asks for nothing. Above 0, the place of the field is
        // remembered so that read_pictures can point to it when the picture file is absent.
        if (!is_whole_number(kind->text))
            fault(file.path, kind->line,
                  QStringLiteral("видът на картината е цяло число: 0 без картина, 1 с картина"));
        else if (kind->text.toInt() > 0)
            picture_uses_[{set, entry}] = Picture_Use{file.path, kind->line};
    }
}

void Bank_Reader::read_effects_file()
{
    const std::optional<Parsed_File> file = parse(Effects_File, File_Kind::Effects);
    if (!file)
        return;
    // The number is from 0 to 30 here, as open_section accepts no [Rev_Graf] without one. The
    // lists go into the bank before they are checked, and a fault found later keeps that bank from
    // being given out.
    for (const Section& section : file->sections)
        bank.set_list(List_Family::Rev_Graf, section.number, section.texts());

    const Section* header = file->find(u"Rev_Graf", 0);
    if (header == nullptr) {
        fault(file->path, 0, QStringLiteral("липсва разделът [Rev_Graf(0)] с броя на ефектите"));
        return;
    }
    // Null when the section has no items; the condition below tests for it before reading the
    // text.
    const Located* count = header->items.empty() ? nullptr : &header->items[0];
    if (count == nullptr || !is_whole_number(count->text) || count->text.toInt() < 1 ||
        count->text.toInt() > Most_Effects) {
        fault(file->path, count ? count->line : header->line,
              QStringLiteral(
                  "елемент 0 на [Rev_Graf(0)] е броят на ефектите, цяло число от 1 до 30"));
        return;
    }
    const int effect_count = count->text.toInt();
    for (const Section& section : file->sections)
        if (section.number > 0)
            read_effect(*file, section, effect_count);

    // Gaps among the effects are a fault only when some question asks for a picture with its
    // explanation. This reads picture_uses_, so the question files must have been read before.
    const bool reveals =
        std::any_of(picture_uses_.begin(), picture_uses_.end(),
                    [](const auto& use) { return use.first.first == Picture_Set::Test_GraO; });
    for (int effect = 1; reveals && effect <= effect_count; ++effect)
        if (file->find(u"Rev_Graf", effect) == nullptr)
            fault(file->path, count->line,
                  QStringLiteral("има картини към обясненията, а липсва ефектът [Rev_Graf(%1)]")
                      .arg(effect));
}

void Bank_Reader::read_effect(const Parsed_File& file, const Section& effect, int effect_count)
{
    const QString title = section_title(u"Rev_Graf", effect.number);
    // With a count of 12, [Rev_Graf(13)] is refused here although the header itself is valid up to
    // 30.
    if (effect.number > effect_count) {
        fault(file.path, effect.line,
              QStringLiteral("ефектът %1 е след последния: броят на ефектите е %2")
                  .arg(title)
                  .arg(effect_count));
        return;
    }
    // Must come before the loop, which indexes the items without further checks.
    if (effect.items.size() != Effect_Tiles + 1) {
        fault(file.path, effect.line,
              QStringLiteral("ефектът %1 има точно 101 елемента: 100 номера на стъпки и описание "
                             "(сега има %2)")
                  .arg(title)
                  .arg(effect.items.size()));
        return;
    }
    // Indexed by the step itself, 1 to 100, which leaves slot 0 unused. Since 100 tiles must each
    // have a step in that range and no step may come twice, passing the loop means that every step
    // occurs exactly once; no separate search for absent steps is needed.
    std::array<int, Effect_Tiles + 1> step_lines{}; // 0: the step was not seen yet
    for (int tile = 0; tile < Effect_Tiles; ++tile) {
        const Located& item = effect.items[tile];
        // Text that is not a number becomes 0 and so falls under the same range fault as a number
        // out of bounds.
        const int step = whole_number(item.text).value_or(0);
        if (step < 1 || step > Effect_Tiles)
            fault(file.path, item.line,
                  QStringLiteral("плочка %1: номерът на стъпката е цяло число от 1 до 100")
                      .arg(tile));
        else if (const int earlier = step_lines[static_cast<std::size_t>(step)]; earlier != 0)
            fault(file.path, item.line,
                  QStringLiteral("плочка %1: стъпка %2 се среща втори път (вече на ред %3)")
                      .arg(tile)
                      .arg(step)
                      .arg(earlier));
        else
            step_lines[static_cast<std::size_t>(step)] = item.line;
    }
    if (effect.items[Effect_Tiles].text.trimmed().isEmpty())
        fault(file.path, effect.items[Effect_Tiles].line,
              QStringLiteral("елемент 100 на ефекта е описанието му и не може да е празен"));
}

void Bank_Reader::read_pictures()
{
    std::set<std::pair<Picture_Set, int>> found;
    for (const QString& name : files_.names(Pictures_Folder)) {
        const QString file_name = Pictures_Folder + u'/' + name;
        const QString path = path_of(file_name);
        const std::optional<Picture_Name> picture = parse_picture_name(name);
        // parse_picture_name accepts entries up to 99; those above the greatest possible number of
        // questions are refused here, and entry 0 is the opening picture.
        if (!picture || picture->entry > Most_Questions) {
            fault(path, 0,
                  QStringLiteral("непознат файл: картините се казват W00.jpg (начална), Wnn "
                                 "(към въпрос nn) или Onn (към обяснението му), .jpg или .png"));
            continue;
        }
        const auto [set, entry] = *picture;
        // W01.jpg and W01.png are the same picture, and the one that sorts first is kept. The
        // entry counts as found before its content is looked at, so an unreadable or wrong file is
        // not reported a second time as absent below.
        if (!found.insert({set, entry}).second) {
            fault(path, 0, QStringLiteral("картината е дадена два пъти, с различни окончания"));
            continue;
        }
        if (const auto unreadable = files_.unreadable.find(file_name);
            unreadable != files_.unreadable.end()) {
            fault(path, 0, QStringLiteral("файлът не може да се прочете: ") + unreadable->second);
            continue;
        }
        // at() finds the name: names() lists only readable and unreadable files, and the
        // unreadable ones have been dealt with just above.
        const QByteArray& encoded = files_.files.at(file_name);
        // The first bytes decide and not the ending, so a PNG image named W01.jpg is accepted.
        if (!encoded.startsWith("\xFF\xD8\xFF") && !encoded.startsWith("\x89PNG\r\n\x1A\n"))
            fault(path, 0, QStringLiteral("файлът не е картина във формат JPEG или PNG"));
        else
            bank.set_picture(set, entry, encoded);
    }
    // Goes only from uses to files: a picture that no field asks for is stored without a fault.
    // The fault for an absent one points to the field that asked for it, not to the pictures
    // folder.
    for (const auto& [picture, use] : picture_uses_)
        if (!found.contains(picture))
            fault(use.path, use.line,
                  QStringLiteral("видът на картината е над 0, а липсва файлът pictures/%1%2.jpg "
                                 "(или .png)")
                      .arg(QChar(picture.first == Picture_Set::Test_GraW ? u'W' : u'O'))
                      .arg(picture.second, 2, 10, QChar(u'0')));
}

void Bank_Reader::store_entry_lists(const Parsed_File& file, int entry)
{
    const std::array<std::pair<const char16_t*, List_Family>, 3> families = {{
        {u"Text_wyp", List_Family::Text_wyp},
        {u"Distrak", List_Family::Distrak},
        {u"Text_Opis", List_Family::Text_Opis},
    }};
    // A section that the file does not have leaves its list in the bank unset, which differs from
    // storing an empty one.
    for (const auto& [name, family] : families)
        if (const Section* section = file.find(name))
            bank.set_list(family, entry, section->texts());
}

// Otgowori(0), Otgowori(1) and both Grafika_Spi(0) lists hold one item for every entry,
// 0 to the number of questions; an entry that wrote no such field reads as empty.
void Bank_Reader::store_fields()
{
    // Fills the gaps so that the position in the list equals the entry. With 5 questions the list
    // has 6 items, 0 to 5, and a weight given only for entry 3 stands at index 3 among empty ones.
    // Entries beyond the count are left out.
    const auto column = [&](const std::map<int, Located>& fields) {
        QStringList items;
        for (int entry = 0; entry <= question_count_; ++entry)
            items.append(fields.contains(entry) ? fields.at(entry).text : QString());
        return items;
    };
    // Picks one picture set out of kinds_ and keys it by entry alone, the form that column
    // expects.
    const auto kinds = [&](Picture_Set set) {
        std::map<int, Located> fields;
        for (const auto& [place, kind] : kinds_)
            if (place.first == set)
                fields[place.second] = kind;
        return column(fields);
    };
    bank.set_list(List_Family::Otgowori, 0, column(keys_));
    bank.set_list(List_Family::Otgowori, 1, column(weights_));
    bank.set_picture_kinds(Picture_Set::Test_GraW, kinds(Picture_Set::Test_GraW));
    bank.set_picture_kinds(Picture_Set::Test_GraO, kinds(Picture_Set::Test_GraO));
}

} // namespace

bool is_weight(QStringView text)
{
    // "0.5" splits into "0" and "5", and both sides must be whole numbers. So ".5" and "1." fail
    // on an empty side, "1.2.3" fails because "2.3" is not a whole number, and a sign or a decimal
    // comma fails as well. Each side may have up to nine digits.
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? is_whole_number(text)
                     : is_whole_number(text.left(point)) && is_whole_number(text.mid(point + 1));
}

bool is_valid_test_id(const QString& id)
{
    return !id.isEmpty() && id.size() <= 30 && std::all_of(id.begin(), id.end(), [](QChar c) {
        return is_digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
               c == u'-';
    });
}

QStringList Bank_Files::names(const QString& folder) const
{
    // An empty folder means the top level. The test for a further "/" keeps deeper files out, so a
    // listing of the top does not include "pictures/W01.jpg", while a listing of pictures gives it
    // as "W01.jpg".
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    QStringList result;
    const auto take = [&](const QString& name) {
        if (name.startsWith(prefix) && !QStringView(name).mid(prefix.size()).contains(u'/'))
            result.append(name.mid(prefix.size()));
    };
    for (const auto& file : files)
        take(file.first);
    // Unreadable files are listed too, so that they reach the code that reports them instead of
    // seeming absent.
    for (const auto& file : unreadable)
        take(file.first);
    // The names come from two maps one after the other, so they need sorting to give one fixed
    // order. read_pictures depends on it when it chooses between two files for the same picture.
    result.sort();
    return result;
}

Bank_Files read_bank_folder(const QString& folder)
{
    const QDir top(folder);
    // For a folder that does not exist found is false and both maps stay empty; Bank_Reader::read
    // tests found before anything else.
    Bank_Files result{folder, top.exists(), {}, {}};
    // The text files are picked by their ending: a name filter would match with a regular
    // expression, and the program reads its compiled-in bank at every start.
    const auto read_all = [&](const QDir& dir, bool text_only, const QString& prefix) {
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            // The ending is matched in any case on purpose of reporting: a file named Q01.TXT is
            // picked up here and then named as unknown by match_question_files. Files with other
            // endings beside the questions are ignored.
            if (text_only && !name.endsWith(u".txt", Qt::CaseInsensitive))
                continue;
            QFile source(dir.filePath(name));
            if (source.open(QIODevice::ReadOnly))
                result.files[prefix + name] = source.readAll();
            else
                result.unreadable[prefix + name] = source.errorString();
        }
    };
    read_all(top, true, QString());
    const QDir pictures(top.filePath(Pictures_Folder));
    // Every file in the pictures folder is taken, whatever its ending, so read_pictures can report
    // the ones that are not pictures. The prefix makes their keys the same as those it looks up.
    if (pictures.exists())
        read_all(pictures, false, Pictures_Folder + u'/');
    return result;
}

std::vector<Bank_Error> check_bank(const Bank_Files& files)
{
    // Goes through the same complete reading as load_bank and drops the bank it builds, so the two
    // cannot disagree about what is valid.
    Bank_Reader reader(files);
    reader.read();
    return reader.faults;
}

std::vector<Bank_Error> check_bank(const QString& folder)
{
    return check_bank(read_bank_folder(folder));
}

std::optional<Question_Bank> load_bank(const QString& folder, Bank_Error* error)
{
    return load_bank(read_bank_folder(folder), error);
}

std::optional<Question_Bank> load_bank(const Bank_Files& files, Bank_Error* error)
{
    Bank_Reader reader(files);
    reader.read();
    // A single fault refuses the whole bank. The caller gets only the first one in sorted order,
    // and may pass null when the reason does not matter; on success error is left as it was.
    // check_bank gives the full list.
    if (!reader.faults.empty()) {
        if (error != nullptr)
            *error = reader.faults.front();
        return std::nullopt;
    }
    // The explicit move is needed because bank is a member of a local object, which a return
    // statement would otherwise copy.
    return std::move(reader.bank);
}

} // namespace kvizbor
