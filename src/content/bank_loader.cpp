// Reading and validating a bank folder. The format is described for teachers in banks/README.md:
// test.txt (the whole test), q01.txt ... (one question each), effects.txt (the reveal effects)
// and pictures/ (W00.jpg, O07.png ...). Every fault names its file and line; reading goes on
// after a fault so that a teacher sees all of them at once. The lines of each file are read by
// bank_lines.cpp; what is here checks what they hold and fills the bank.

#include "content/question_bank.h"

#include "common/code_page.h"
#include "common/test_limits.h"
#include "content/bank_lines.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <set>

namespace kvizbor {
namespace {

using namespace bank_text;

constexpr int Effect_Tiles = 100;
// Six marks, one for each possible answer, and one more character for the argument.
constexpr int Key_Length = 7;
constexpr int Metadata_Items = 6;
// Item 0 is no answer and items 1 to 6 are the answers, which puts this one right after them.
constexpr std::size_t Answer_Slot_Item = 7; // of Distrak(q)

const QString Pictures_Folder = QStringLiteral("pictures");

// The number nn of a question file qnn.txt; 0 for any other name.
int question_file_number(QStringView name)
{
    // The size test comes first so that the characters read next exist. The match is exact:
    // q07.txt gives 7, while Q07.txt and q7.txt give 0. So does q00.txt, which therefore counts as
    // no question file.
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

// W07.jpg gives Test_GraW and 7, o12.PNG gives Test_GraO and 12. The number can be as high as 99
// here; read_pictures sets the limit.
std::optional<Picture_Name> parse_picture_name(QStringView name)
{
    // Seven characters is the shortest name that can pass, W07.jpg, and it covers the four places
    // looked at by index.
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

// A picture kind asks for a picture when it is above 0.
struct Picture_Use {
    // The file and line where the kind was written, so that a missing picture is reported at the
    // line that asks for it.
    QString path;
    int line = 0;
};

// Good for one call of read(). It keeps a reference to the files, which must live as long as it
// does. The bank is filled even where there are faults, so it may be used only when faults is
// empty.
class Bank_Reader {
public:
    explicit Bank_Reader(const Bank_Files& files) : files_(files) {}

    void read();

    Question_Bank bank;
    std::vector<Bank_Error> faults;

private:
    void fault(const QString& path, int line, const QString& text);
    std::optional<Parsed_File> parse(const QString& name, File_Kind kind);

    void read_test_file();
    void read_metadata(const Parsed_File& file);
    std::set<int> match_question_files(const QStringList& names);
    void read_question_file(int q);
    void check_shown_answers(const Parsed_File& file, const Section& options);
    void read_key(const Parsed_File& file, const Located& key);
    void read_answer_slot(const Parsed_File& file, const Located& slot);
    void read_picture_kinds(const Parsed_File& file, const Section& kinds, int entry);
    void read_effects_file();
    void read_effect(const Parsed_File& file, const Section& effect, int effect_count);
    void read_pictures();
    void store_entry_lists(const Parsed_File& file, int entry);
    void store_fields();

    QString path_of(const QString& name) const { return QDir(files_.root).filePath(name); }

    const Bank_Files& files_;
    int question_count_ = 0; // 0 while the metadata has none
    // Starts at the most, so that a faulty number of answers still has all possible answers of
    // each question checked.
    int answer_count_ = Most_Answers;
    int count_line_ = 0; // the metadata line of the number of questions
    // By entry: 0 for the whole test, q for question q. They are collected here while the files
    // are read, because the bank wants them as whole columns, which store_fields builds at the
    // end.
    std::map<int, Located> keys_, weights_;
    // Holds the kinds as written, while picture_uses_ below holds only those that ask for a
    // picture.
    std::map<std::pair<Picture_Set, int>, Located> kinds_;
    std::map<std::pair<Picture_Set, int>, Picture_Use> picture_uses_;
};

void Bank_Reader::fault(const QString& path, int line, const QString& text)
{
    faults.push_back(Bank_Error{path, line, text});
}

// The order matters. test.txt gives the numbers of questions and answers that the question files
// are checked against; the questions give the picture uses that the effects and pictures are
// checked against; the columns come last, when all entries are known.
void Bank_Reader::read()
{
    if (!files_.found) {
        fault(files_.root, 0, QStringLiteral("папката на банката не съществува"));
        return;
    }
    read_test_file();
    // The names include files that could not be opened, so such a question gets a fault for being
    // unreadable and not one for being absent.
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
    // Looked up before the readable files: an unreadable file is not among them and would
    // otherwise be reported as missing.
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
    // A result comes back even when some lines were faulty, so the callers check whatever could be
    // read.
    return read_bank_text(source->second, path, kind, faults);
}

void Bank_Reader::read_test_file()
{
    const std::optional<Parsed_File> file = parse(Test_File, File_Kind::Test);
    if (!file)
        return;
    read_metadata(*file);
    // Both lists are stored whether or not read_metadata found faults, since load_bank gives out
    // no bank that has any.
    for (int list = 0; list <= 1; ++list)
        if (const Section* section = file->find(u"List_awtori", list))
            bank.set_list(List_Family::List_awtori, list, section->texts());
    store_entry_lists(*file, 0);
    // Entry 0 has no question to answer, so its key and weight are stored as they stand, without
    // the checks that read_question_file makes.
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
    // The items are known only by their position, so with any other count none of them can be
    // trusted to be what its index says. The number of questions then stays 0 and the number of
    // answers at its most.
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
    // toInt gives 0 for text that is no number, but it accepts " 12" and "+12"; the
    // is_whole_number test below is what refuses those.
    const int question_count = questions.text.toInt();
    if (!is_whole_number(questions.text) || question_count < Fewest_Questions ||
        question_count > Most_Questions)
        fault(file.path, questions.line,
              QStringLiteral("броят въпроси трябва да е цяло число от 5 до 70, без други знаци"));
    else
        question_count_ = question_count;
    // Kept for match_question_files, which reports missing and surplus question files at this line
    // of test.txt.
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
        // Takes in the 0 that question_file_number gives for foreign names, so a stray text file
        // such as notes.txt is a fault.
        if (q < 1 || q > Most_Questions) {
            fault(
                path_of(name), 0,
                QStringLiteral("непознат файл: въпросите се пишат във файлове q01.txt до q70.txt, "
                               "а освен тях има само test.txt и effects.txt"));
            continue;
        }
        // Added even when it lies past the number of questions; read() then leaves such a file
        // unread, and the fault below is the only one it gets.
        questions.insert(q);
        if (question_count_ > 0 && q > question_count_)
            fault(test_path, count_line_,
                  QStringLiteral("броят въпроси е %1, а има и файл %2")
                      .arg(question_count_)
                      .arg(name));
    }
    // Does nothing while the number of questions is 0. With 12 questions and the files q01.txt to
    // q11.txt and q13.txt, q13.txt is reported above and q12.txt here.
    for (int q = 1; q <= question_count_; ++q) {
        // Two places filled with zeros, the only form that question_file_number accepts: 7 becomes
        // q07.txt.
        const QString name = QStringLiteral("q%1.txt").arg(q, 2, 10, QChar(u'0'));
        if (!questions.contains(q))
            fault(test_path, count_line_,
                  QStringLiteral("броят въпроси е %1, а липсва файлът %2")
                      .arg(question_count_)
                      .arg(name));
    }
    return questions;
}

// The parts are checked one by one without stopping, so one pass shows all faults of the question.
// Lists, key and weight are stored even if faulty.
void Bank_Reader::read_question_file(int q)
{
    const std::optional<Parsed_File> file =
        parse(QStringLiteral("q%1.txt").arg(q, 2, 10, QChar(u'0')), File_Kind::Question);
    if (!file)
        return;
    // Two items are needed, as the question's text is item 1; item 0 may be blank.
    const Section* text = file->find(u"Text_wyp");
    if (text == nullptr)
        fault(file->path, 0, QStringLiteral("липсва разделът [Text_wyp] с текста на въпроса"));
    else if (text->items.size() < 2 || text->items[1].text.trimmed().isEmpty())
        fault(file->path, text->line,
              QStringLiteral("текстът на въпроса е елемент 1 на [Text_wyp] (след помощния "
                             "материал, елемент 0) и не може да е празен"));
    if (const Section* options = file->find(u"Distrak"); options == nullptr) {
        fault(file->path, 0, QStringLiteral("липсва разделът [Distrak] с отговорите"));
    } else {
        check_shown_answers(*file, *options);
        // Item 7 may be left out: a shorter list is no fault here and simply has no text to check.
        if (options->items.size() > Answer_Slot_Item)
            read_answer_slot(*file, options->items[Answer_Slot_Item]);
    }
    store_entry_lists(*file, q);

    // Each pointer is null when its section or field is absent, and one fault covers both fields.
    // It stands at the section's line, or at 0, the whole file, when there is no section.
    const Section* answers = file->find(u"Otgowori");
    const Located* key = answers ? answers->field(QStringLiteral("key")) : nullptr;
    const Located* weight = answers ? answers->field(QStringLiteral("weight")) : nullptr;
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

// A shown answer that is blank would give the student an empty row to mark; a list that ends
// early still reads its missing answers as empty, as the program always did.
void Bank_Reader::check_shown_answers(const Parsed_File& file, const Section& options)
{
    // One past the last answer to check. With 4 answers and 8 items it is 5, so items 1 to 4 are
    // checked; with only 3 items it is 3, and the check stops at item 2.
    const auto shown = std::min<std::size_t>(options.items.size(), std::size_t(answer_count_) + 1);
    for (std::size_t answer = 1; answer < shown; ++answer)
        if (options.items[answer].text.trimmed().isEmpty())
            fault(file.path, options.items[answer].line,
                  QStringLiteral("отговор %1 е празен: ученикът би видял празен ред за отбелязване")
                      .arg(answer));
}

// With 4 answers the key 0100000 is good: the shown part is 0100. The key 0000100 is not, as it
// marks a fifth answer that the test does not show.
void Bank_Reader::read_key(const Parsed_File& file, const Located& key)
{
    const QString& code = key.text;
    const QStringView answers = QStringView(code).left(Most_Answers);
    // The size is tested over the whole key, the 0 or 1 only over the first six characters; the
    // seventh may be any character. Past this point both parts cut below have their full length.
    if (code.size() != Key_Length || !std::all_of(answers.begin(), answers.end(),
                                                  [](QChar c) { return c == u'0' || c == u'1'; })) {
        fault(file.path, key.line,
              QStringLiteral("ключът има точно 7 знака: шест знака 0 или 1 (по един за всеки "
                             "отговор) и знак за аргументацията (0 или друг знак)"));
        return;
    }
    const QStringView shown = answers.left(answer_count_);
    // A mark past the shown answers is reported first, so a key whose only mark is there gets this
    // one fault and not also the one for having no right answer.
    if (answers.mid(answer_count_).contains(u'1'))
        fault(file.path, key.line,
              QStringLiteral("ключът отбелязва верен отговор след %1-ия, а тестът показва само %1 "
                             "отговора")
                  .arg(answer_count_));
    else if (!shown.contains(u'1'))
        fault(file.path, key.line, QStringLiteral("ключът не отбелязва нито един верен отговор"));
}

// The argument text a question starts with goes into the results file, which is Windows-1251:
// the one text of a question that must keep to that code page.
void Bank_Reader::read_answer_slot(const Parsed_File& file, const Located& slot)
{
    // An empty result means that every character fits the code page; otherwise it is the first one
    // that does not, and later ones are not reported.
    const QStringView character = first_outside_1251(slot.text);
    if (character.isEmpty())
        return;
    // toUcs4 joins a surrogate pair into one code point, so a character outside the basic plane is
    // shown with its real number. The padding to four places makes é read U+00E9.
    fault(file.path, slot.line,
          QStringLiteral("знакът „%1“ (U+%2) не може да се запише в кодировка windows-1251, в "
                         "която са файловете с резултатите, а елемент 7 на [Distrak] (началният "
                         "текст на аргументацията) се записва в тях: заменете го")
              .arg(character.toString(), QString::number(character.toUcs4().value(0), 16)
                                             .toUpper()
                                             .rightJustified(4, u'0')));
}

void Bank_Reader::read_picture_kinds(const Parsed_File& file, const Section& kinds, int entry)
{
    const std::array<std::pair<QString, Picture_Set>, 2> sets = {{
        {QStringLiteral("Test_GraW"), Picture_Set::Test_GraW},
        {QStringLiteral("Test_GraO"), Picture_Set::Test_GraO},
    }};
    for (const auto& [name, set] : sets) {
        const Located* kind = kinds.field(name);
        // A kind that is not written means no picture and is no fault.
        if (kind == nullptr)
            continue;
        // Stored before the check and before the note of entry 0 is passed over, so that
        // store_fields writes that note into its column as well.
        kinds_[{set, entry}] = *kind;
        // Item 0 of Test_GraO is an authoring note, never a picture kind.
        if (entry == 0 && set == Picture_Set::Test_GraO)
            continue;
        // is_whole_number also limits the text to nine digits, so toInt cannot fail. Any number
        // above 0 asks for a picture, 2 as much as 1.
        if (!is_whole_number(kind->text))
            fault(file.path, kind->line,
                  QStringLiteral("видът на картината е цяло число: 0 без картина, 1 с картина"));
        else if (kind->text.toInt() > 0)
            picture_uses_[{set, entry}] = Picture_Use{file.path, kind->line};
    }
}

// Must run after the question files, since picture_uses_ decides whether a missing effect matters.
void Bank_Reader::read_effects_file()
{
    const std::optional<Parsed_File> file = parse(Effects_File, File_Kind::Effects);
    if (!file)
        return;
    // Rev_Graf is the only section the line reader lets into this file, so neither this loop nor
    // the next has to look at the section's name.
    for (const Section& section : file->sections)
        bank.set_list(List_Family::Rev_Graf, section.number, section.texts());

    const Section* header = file->find(u"Rev_Graf", 0);
    if (header == nullptr) {
        fault(file->path, 0, QStringLiteral("липсва разделът [Rev_Graf(0)] с броя на ефектите"));
        return;
    }
    // Null for a header without items; the fault then stands at the header's line and not at the
    // item's.
    const Located* count = header->items.empty() ? nullptr : &header->items[0];
    if (count == nullptr || !is_whole_number(count->text) || count->text.toInt() < 1 ||
        count->text.toInt() > Most_Effects) {
        fault(file->path, count ? count->line : header->line,
              QStringLiteral(
                  "елемент 0 на [Rev_Graf(0)] е броят на ефектите, цяло число от 1 до 30"));
        return;
    }
    const int effect_count = count->text.toInt();
    // Section 0 is the header with the count, not an effect.
    for (const Section& section : file->sections)
        if (section.number > 0)
            read_effect(*file, section, effect_count);

    // Only pictures to explanations need the effects. The Test_GraO note of entry 0 never gets
    // into picture_uses_, so it cannot set this off.
    const bool reveals =
        std::any_of(picture_uses_.begin(), picture_uses_.end(),
                    [](const auto& use) { return use.first.first == Picture_Set::Test_GraO; });
    // Without such pictures the loop does not run, and gaps among the effects are no fault. With
    // them, a count of 5 and sections 1 to 4 give one fault, for [Rev_Graf(5)], at the line of the
    // count.
    for (int effect = 1; reveals && effect <= effect_count; ++effect)
        if (file->find(u"Rev_Graf", effect) == nullptr)
            fault(file->path, count->line,
                  QStringLiteral("има картини към обясненията, а липсва ефектът [Rev_Graf(%1)]")
                      .arg(effect));
}

void Bank_Reader::read_effect(const Parsed_File& file, const Section& effect, int effect_count)
{
    const QString title = section_title(u"Rev_Graf", effect.number);
    if (effect.number > effect_count) {
        fault(file.path, effect.line,
              QStringLiteral("ефектът %1 е след последния: броят на ефектите е %2")
                  .arg(title)
                  .arg(effect_count));
        return;
    }
    // The exact size must be settled before the loop below, which reads items 0 to 99 by index,
    // and the description at 100.
    if (effect.items.size() != Effect_Tiles + 1) {
        fault(file.path, effect.line,
              QStringLiteral("ефектът %1 има точно 101 елемента: 100 номера на стъпки и описание "
                             "(сега има %2)")
                  .arg(title)
                  .arg(effect.items.size()));
        return;
    }
    // Indexed by step, 1 to 100, with place 0 unused. Lines are numbered from 1, so 0 can stand
    // for a step not seen. With 100 tiles, steps in range and none repeated, each step occurs
    // exactly once.
    std::array<int, Effect_Tiles + 1> step_lines{}; // 0: the step was not seen yet
    for (int tile = 0; tile < Effect_Tiles; ++tile) {
        const Located& item = effect.items[tile];
        // Text that is no number becomes 0 and so fails the same range test as a wrong number.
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
    // The key leaves out the ending, so W07.jpg and w07.png are the same picture given twice.
    std::set<std::pair<Picture_Set, int>> found;
    for (const QString& name : files_.names(Pictures_Folder)) {
        const QString file_name = Pictures_Folder + u'/' + name;
        const QString path = path_of(file_name);
        const std::optional<Picture_Name> picture = parse_picture_name(name);
        if (!picture || picture->entry > Most_Questions) {
            fault(path, 0,
                  QStringLiteral("непознат файл: картините се казват W00.jpg (начална), Wnn "
                                 "(към въпрос nn) или Onn (към обяснението му), .jpg или .png"));
            continue;
        }
        const auto [set, entry] = *picture;
        // Entered before the file is looked at, so a picture that is unreadable or of a wrong
        // format is not reported as missing as well.
        if (!found.insert({set, entry}).second) {
            fault(path, 0, QStringLiteral("картината е дадена два пъти, с различни окончания"));
            continue;
        }
        if (const auto unreadable = files_.unreadable.find(file_name);
            unreadable != files_.unreadable.end()) {
            fault(path, 0, QStringLiteral("файлът не може да се прочете: ") + unreadable->second);
            continue;
        }
        // at() finds the entry: the name comes from files_.names(), which lists only readable and
        // unreadable files, and the unreadable ones were passed over above.
        const QByteArray& encoded = files_.files.at(file_name);
        // The first bytes decide, not the ending, so a PNG named .jpg is accepted. The picture is
        // not decoded here.
        if (!encoded.startsWith("\xFF\xD8\xFF") && !encoded.startsWith("\x89PNG\r\n\x1A\n"))
            fault(path, 0, QStringLiteral("файлът не е картина във формат JPEG или PNG"));
        else
            bank.set_picture(set, entry, encoded);
    }
    // The fault is placed at the line of the kind, where the teacher can set it to 0 or see which
    // picture to add.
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
    // A section that was not written sets no list and gives no fault here; read_question_file
    // reports the ones a question must have.
    for (const auto& [name, family] : families)
        if (const Section* section = file.find(name))
            bank.set_list(family, entry, section->texts());
}

// Otgowori(0), Otgowori(1) and both Grafika_Spi(0) lists hold one item for every entry,
// 0 to the number of questions; an entry that wrote no such field reads as empty.
void Bank_Reader::store_fields()
{
    // The place in the list is the entry, so gaps must be filled and not left out. With 5
    // questions and fields for 0 and 3 only, the list has 6 items and the others are empty.
    const auto column = [&](const std::map<int, Located>& fields) {
        QStringList items;
        for (int entry = 0; entry <= question_count_; ++entry)
            items.append(fields.contains(entry) ? fields.at(entry).text : QString());
        return items;
    };
    // Picks one set out of kinds_ and keys it by entry alone, the form that column needs.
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

// Cuts at the first point and wants digits on both sides: 1 and 0.5 pass, while .5, 5. and 1,5
// fail. 1.2.3 fails too, because the part after its first point is 2.3. Each side may have at most
// nine digits.
bool is_weight(QStringView text)
{
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? is_whole_number(text)
                     : is_whole_number(text.left(point)) && is_whole_number(text.mid(point + 1));
}

bool is_valid_test_id(const QString& id)
{
    // The letters are compared as ranges so that only Latin ones pass; QChar::isLetter would let
    // Cyrillic ones through.
    return !id.isEmpty() && id.size() <= 30 && std::all_of(id.begin(), id.end(), [](QChar c) {
        return is_digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
               c == u'-';
    });
}

// Gives the names directly in the folder, without its prefix: for pictures the entry
// pictures/W07.jpg gives W07.jpg. An empty folder means the top, where names with a slash are left
// out.
QStringList Bank_Files::names(const QString& folder) const
{
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    QStringList result;
    const auto take = [&](const QString& name) {
        if (name.startsWith(prefix) && !QStringView(name).mid(prefix.size()).contains(u'/'))
            result.append(name.mid(prefix.size()));
    };
    for (const auto& file : files)
        take(file.first);
    for (const auto& file : unreadable)
        take(file.first);
    // The two maps are each in order, but one was appended after the other, so the whole has to be
    // sorted again.
    result.sort();
    return result;
}

// A folder that does not exist is no error here: found is false and the lists stay empty, and the
// check turns that into its one fault.
Bank_Files read_bank_folder(const QString& folder)
{
    const QDir top(folder);
    Bank_Files result{folder, top.exists(), {}, {}};
    // The text files are picked by their ending: a name filter would match with a regular
    // expression, and the program reads its compiled-in bank at every start.
    const auto read_all = [&](const QDir& dir, bool text_only, const QString& prefix) {
        // Each file goes into exactly one of the two maps, under its name from the bank folder
        // with a forward slash, the form that names() and read_pictures() expect.
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            // Other files at the top, such as a README.md, are passed over and give no fault. Case
            // does not matter here, so TEST.TXT is read and then reported as an unknown file. In
            // pictures every file is taken.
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
    if (pictures.exists())
        read_all(pictures, false, Pictures_Folder + u'/');
    return result;
}

std::vector<Bank_Error> check_bank(const Bank_Files& files)
{
    Bank_Reader reader(files);
    reader.read();
    return reader.faults;
}

std::vector<Bank_Error> check_bank(const QString& folder)
{
    // The temporary files live until the call returns, which is as long as the reader inside needs
    // its reference to them.
    return check_bank(read_bank_folder(folder));
}

std::optional<Question_Bank> load_bank(const QString& folder, Bank_Error* error)
{
    return load_bank(read_bank_folder(folder), error);
}

// Any fault at all refuses the bank. The caller gets the first in sorted order and may pass null
// to do without it; check_bank gives the whole list.
std::optional<Question_Bank> load_bank(const Bank_Files& files, Bank_Error* error)
{
    Bank_Reader reader(files);
    reader.read();
    if (!reader.faults.empty()) {
        if (error != nullptr)
            *error = reader.faults.front();
        return std::nullopt;
    }
    // A member of a local object is not moved by a plain return, so without std::move the whole
    // bank, pictures included, would go through the copy constructor.
    return std::move(reader.bank);
}

} // namespace kvizbor
