/*
 * Translates between the teacher's settings text, a Config_Content in memory and the binary
 * records of the configuration file. Parser reads the text line by line into a Config_Content and
 * collects errors and warnings with their line numbers; format_settings_text goes the other way,
 * and content_of starts from a file already read. One table of named settings serves the lookup of
 * keys, the range warnings and the explanations in the written text. write_config_file cuts or
 * drops what does not fit without telling, so content that did not come cleanly out of the parser
 * goes through content_problems first.
 */
#include "config/settings_text.h"

#include "common/code_page.h"
#include "common/test_limits.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <optional>

namespace kvizbor {
namespace {

// A setting the program uses, with its name in the settings text and its meaning.
// Outside warn_min..warn_max a value is accepted with a warning.
struct Setting_Info {
    // Index into Test_Settings, and also N in the "setting.N" form of the key.
    int number;
    // Lower case, because parse_line lowers the key it read before it is compared with this one.
    const char* key;
    const char* meaning; // comment lines, separated by '\n'
    // The defaults span the whole signed 16-bit range, so an entry that gives no limits of its own
    // can never be outside them.
    int warn_min = -32768;
    int warn_max = 32767;
    // The rest of a sentence: parse_setting puts the setting's name and the value before it. Null
    // means that no range is checked.
    const char* warning = nullptr;
};

// clang-format off
constexpr std::array<Setting_Info, 32> setting_table = {{
    {setting::shuffle_questions, "shuffle_questions",
     "Ненула: въпросите идват в разбъркан ред.\n"
     "Описанието на режима нарича теста динамичен, когато тази настройка или shuffle_answers е 1."},
    {setting::shuffle_answers, "shuffle_answers",
     "Ненула: отговорите се показват в един разбъркан ред, същият за целия опит."},
    {setting::allow_going_back, "allow_going_back",
     "Положително: бутонът за предишен въпрос работи и ученикът може да се връща.\n"
     "Иначе при излизане от въпрос без отговор програмата пита (съобщение 18), а с\n"
     "end_at_min_questions тестът свършва при min_questions."},
    {setting::show_grade, "show_grade",
     "Положително: „Оцени“ работи и при всяко оценяване показва процента и оценката;\n"
     "с explanations или training_mode отговорените въпроси се заключват при връщане\n"
     "и след обяснение."},
    {setting::explanations, "explanations",
     "Положително: „Обясни“ работи; обяснението показва верните отговори с получер шрифт,\n"
     "а грешно избраните — подчертани."},
    {setting::training_mode, "training_mode",
     "Положително: обучаващ режим: „Обясни“ работи и съобщение 26 предупреждава, когато\n"
     "ученикът продължи, без да е прочел обяснението. При 1 описанието на режима казва\n"
     "„обучаващ и оценяващ“, при друга стойност „оценяващ“."},
    {setting::move_on_unanswered, "move_on_unanswered",
     "Положително: стрелката напред минава и от въпрос без отговор (иначе показва същия\n"
     "въпрос отново), а при изтекло време за въпроса програмата предлага следващия\n"
     "(съобщение 8)."},
    {setting::penalty_delay, "penalty_delay",
     "Положително: наказателно изчакване: на всеки 5-и достигнат въпрос ученикът трябва да е\n"
     "работил поне толкова секунди: броя на въпросите по penalty_seconds_per_question."},
    {setting::end_at_min_questions, "end_at_min_questions",
     "Положително, когато allow_going_back не е положително: стрелката напред при въпрос\n"
     "номер min_questions завършва теста."},
    {setting::show_time_label, "show_time_label",
     "1 и повече: часовникът се вижда след регистрацията; 0: не се опреснява."},
    {setting::help_hints, "help_hints",
     "Положително: подсказки върху всеки отговор и в полето под отговорите, и помощните\n"
     "материали към въпроса в менюто „Помощ“."},
    {setting::weight_tooltip, "weight_tooltip",
     "Положително: подсказката на въпроса казва тежестта му, а „Въведи“ става „Помощ“\n"
     "след регистрацията (иначе се скрива)."},
    {setting::allow_clipboard, "allow_clipboard",
     "Положително: клипбордът е свободен. Иначе Ctrl и щракванията в текстовите полета\n"
     "изпразват клипборда и свиват избрания текст до един знак."},
    {setting::time_column, "time_column",
     "Положително: колоната на времето напредва всяка секунда (вижда се само при\n"
     "ограничение на времето)."},
    {setting::count_down, "count_down",
     "Ненула: часовникът отброява оставащото време („ T: “), а наказателният текст показва\n"
     "оставащите секунди; 0: часовникът показва изминало и разрешено време („ t: “)."},
    {setting::answer_column_steps, "answer_column_steps",
     "Положително: колоната на отговорите се променя при оценяване и при следващ въпрос."},
    {setting::colour_font_menu, "colour_font_menu",
     "1 и повече: менюто „Цвят/шрифт“ работи; под 1 е забранено за целия опит."},
    {setting::reveal_explanation_picture, "reveal_explanation_picture",
     "Положително: картината към обяснението се показва плочка по плочка; иначе веднага."},
    {setting::require_registration, "require_registration",
     "Положително: регистрацията иска име, № в клас и клас (съобщение 4);\n"
     "иначе празно име става „Анонимен“."},
    {setting::removal_aid, "removal_aid",
     "Положително: след регистрацията се вижда бутонът „?“, който маха един грешен\n"
     "отговор срещу aid_cost_percent процента от тежестта на въпроса."},
    {setting::require_arguments, "require_arguments",
     "За всеки въпрос, чийто код на верния отговор има „0“ като 7-и знак: 1 = ученикът\n"
     "трябва да напише аргументация (полуотворен режим); положително задава и подсказката\n"
     "на полето под отговорите. 0 = затворен режим.",
     0, 255, "програмата я пази в един байт; използвайте 0 до 255"},
    {setting::single_answer_buttons, "single_answer_buttons",
     "1: въпросите с най-много един верен отговор са с кръгчета (един избор);\n"
     "всяка друга стойност: квадратчета за всеки въпрос.",
     0, 255, "програмата я пази в един байт; използвайте 0 до 255"},
    {setting::start_question, "start_question",
     "Над 1: въпросите започват от този въпрос на теста и вървят по реда, след последния —\n"
     "от първия; отменя shuffle_questions. Под 1 действа като 1."},
    {setting::min_questions, "min_questions",
     "Задължителният брой въпроси, преди резултатът да се брои: поне 5 и най-много\n"
     "броят на въпросите на теста."},
    {setting::results_file_number, "results_file_number",
     "Номерът в името на файла с резултати: 7 дава <КОД_НА_ТЕСТА>07.CSV."},
    {setting::time_per_question_minutes, "time_per_question_minutes",
     "Положително: времето за всеки въпрос, в минути; броенето почва отначало при всяко\n"
     "преминаване към друг въпрос.",
     0, 546, "минути програмата не може да преброи в секунди; използвайте най-много 546"},
    {setting::time_for_test_minutes, "time_for_test_minutes",
     "Положително: времето за целия тест, в минути; когато изтече, тестът свършва.\n"
     "Има предимство пред time_per_question_minutes.",
     0, 546, "минути програмата не може да преброи в секунди; използвайте най-много 546"},
    {setting::penalty_seconds_per_question, "penalty_seconds_per_question",
     "Секундите на въпрос, които наказателното изчакване изисква."},
    {setting::results_output, "results_output",
     "Файл с резултати: 0 — няма; 1 или 2 — .CSV със запетаи; 3 или 4 — .TXT с табулации;\n"
     "5 и повече — .TXT, разделен със знака с код 0. Само на твърд диск."},
    {setting::repeat_interval, "repeat_interval",
     "Минимално време между два опита (с results_output): 0 — няма, 1 — 40 минути,\n"
     "2 — 90 минути, 3 до 6 — по-дълги интервали.",
     0, 6, "не е интервал; действа като липса на изчакване"},
    {setting::answer_numbering, "answer_numbering",
     "Номерация на отговорите: 0 без, 1 „-“, 2 „*“, 3 „1.“, 4 „1)“, 5 „A.“, 6 „a)“,\n"
     "7 „А.“ (кирилица), 8 „а)“ (кирилица), 9 „I.“, 10 „i)“.",
     0, 10, "не е стил на номерация; използвайте 0 до 10"},
    {setting::aid_cost_percent, "aid_cost_percent",
     "Процентът от тежестта на въпроса, който ученикът губи, когато използва „?“ на него.",
     -32768, 100, "над 100 дава отрицателни точки на верен отговор с помощ"},
}};
// clang-format on

constexpr int Setting_Count = static_cast<int>(std::tuple_size_v<Test_Settings>);
// 58 - 54 = 4: the place of the version among the six texts, as index 0 is record 54.
constexpr int Version_Index = Config_Version_Record - Config_First_Text_Record;

// Null for a setting that is known by number only; format_settings_text uses that to tell which
// ones it must still write as "setting.N".
const Setting_Info* info_of(int number)
{
    for (const Setting_Info& info : setting_table)
        if (info.number == number)
            return &info;
    return nullptr;
}

// The comparison is exact, so the caller passes the key already trimmed and in lower case.
const Setting_Info* info_of(QStringView key)
{
    for (const Setting_Info& info : setting_table)
        if (key == QLatin1String(info.key))
            return &info;
    return nullptr;
}

// Messages carry the number and the key, since a setting may be given by either: 31 becomes
// "настройка 31 (min_questions)", while 22, which is not in the table, becomes "настройка 22".
QString setting_name(int number)
{
    const Setting_Info* info = info_of(number);
    return info ? QStringLiteral("настройка %1 (%2)").arg(number).arg(QLatin1String(info->key))
                : QStringLiteral("настройка %1").arg(number);
}

// The key under which a text record is written, and its name in messages.
QString text_key(int index)
{
    // Index 0 is record 54. The other indexes without a name of their own come out by record
    // number: 1 gives "text.55" and 5 gives "text.59".
    if (index == 0)
        return QStringLiteral("test_id");
    if (index == Version_Index)
        return QStringLiteral("version");
    return QStringLiteral("text.%1").arg(Config_First_Text_Record + index);
}

// Reverses text_key, and also takes the numbered form of the two named texts: "text.54" gives 0
// like "test_id", and "text.58" gives 4 like "version". Empty when the key is no text record,
// "text.60" for example.
std::optional<int> text_index(QStringView key)
{
    if (key == u"test_id")
        return 0;
    if (key == u"version")
        return Version_Index;
    if (key.startsWith(u"text.")) {
        bool ok = false;
        const int record = key.mid(5).toInt(&ok);
        if (ok && record >= Config_First_Text_Record && record <= Config_Last_Text_Record)
            return record - Config_First_Text_Record;
    }
    return std::nullopt;
}

// Takes ASCII digits only, unlike QChar::isDigit, which accepts the digits of other scripts too.
// An empty text is not a number.
bool is_digits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Allows one sign in front. A lone "+" or "-" fails, because nothing is left for is_digits; "--5"
// fails on its second sign. The size of the number is not looked at, so callers still check the
// conversion and the range.
bool is_integer(QStringView text)
{
    return is_digits(text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text);
}

// What keeps a text from going into a field of max_length Windows-1251 characters, or empty.
QString text_problem(QStringView text, int max_length)
{
    // Characters are checked before the length, so a text with both faults is reported for its
    // first character that cannot be stored.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("управляващият знак U+%1 не може да се запише")
                .arg(c.unicode(), 4, 16, QChar(u'0'));
        // A result of "?" is taken as the mark of a character without a place in the code page, so
        // a real question mark has to be let through before the conversion is asked.
        if (c != u'?' && to_1251(QStringView(&c, 1)) == "?")
            return QStringLiteral("знакът „%1“ (U+%2) не може да се запише в Windows-1251")
                .arg(c)
                .arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    // Each character that passed the loop takes one byte in Windows-1251, so the count of
    // characters is also the count of bytes in the field.
    if (text.size() > max_length)
        return QStringLiteral("текстът е от %1 знака; събират се най-много %2")
            .arg(text.size())
            .arg(max_length);
    return {};
}

// Shared by the parser and content_problems, so a grade is held to the same rules wherever it came
// from. The first fault found is returned, and an empty string means none.
QString grade_problem(QStringView text)
{
    if (text.isEmpty())
        return QStringLiteral("липсва текстът на оценката");
    // The parser trims an unquoted value, so from the settings text a final blank can arrive only
    // inside quotes, as in 50 = "Среден ".
    if (text.endsWith(u' '))
        return QStringLiteral(
            "текстът на оценката не може да завършва с интервал (програмата го маха)");
    if (text.size() < Min_Grade_Text_Length)
        return QStringLiteral("текстът на оценката трябва да е поне %1 знака (програмата "
                              "пропуска по-кратките)")
            .arg(Min_Grade_Text_Length);
    return text_problem(text, Max_Grade_Text_Length);
}

// A value in double quotes keeps its blanks; the quotes are not part of it.
QString unquoted(QStringView value)
{
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one. Two quotes alone give an empty text. Quotes further inside are ordinary
    // characters and are not unescaped.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2).toString();
    return value.toString();
}

// The counterpart of unquoted: what is written here reads back the same. A text that itself begins
// with a quote is wrapped once more, so "a" with its quotes is written as ""a"" and loses only the
// outer pair on reading.
QString quoted_if_needed(const QString& text)
{
    // The empty text is ruled out first, because front() and back() need at least one character.
    // Blanks at either end need quotes because the parser trims the value.
    const bool needs = !text.isEmpty() &&
                       (text.front().isSpace() || text.back().isSpace() || text.front() == u'"');
    return needs ? u'"' + text + u'"' : text;
}

// Settings that have no effect or contradict each other. lines: where each setting was given
// (0 when not, or when there is no text); a message stands at the line of the setting it names.
std::vector<Settings_Message> advice_on(const Config_Content& content,
                                        const std::optional<Known_Test>& known,
                                        const std::array<int, Setting_Count>& lines)
{
    // Advice looks at values alone, so a setting that was left out counts with the value it has in
    // the content.
    const auto value = [&](setting::Number number) { return content.settings[number]; };
    std::vector<Settings_Message> advice;
    const auto say = [&](setting::Number number, const QString& text) {
        advice.push_back({lines[number], setting_name(number) + QStringLiteral(": ") + text});
    };

    const int min_questions = value(setting::min_questions);
    // The question count may be compared only when the content is for the known test. The codes
    // are matched without regard to case, so "zx_tema5" is the same test as "ZX_TEMA5".
    const bool this_test =
        known && content.texts[0].compare(known->test_id, Qt::CaseInsensitive) == 0;
    // At most one of the three messages is given, the most specific first. 0 is passed over, being
    // the value of a setting left out. 3 is below 5; 30 is too many for a known test of 20
    // questions; 80 for another test, or with none known, exceeds the general limit of 70.
    if (min_questions != 0 && min_questions < Fewest_Questions)
        say(setting::min_questions, QStringLiteral("%1 е под %2: програмата брои %2")
                                        .arg(min_questions)
                                        .arg(Fewest_Questions));
    else if (this_test && min_questions > known->question_count)
        say(setting::min_questions, QStringLiteral("%1 е над броя на въпросите: тестът %2 има %3 "
                                                   "въпроса и програмата брои %3")
                                        .arg(min_questions)
                                        .arg(known->test_id)
                                        .arg(known->question_count));
    else if (min_questions > Most_Questions)
        say(setting::min_questions, QStringLiteral("%1 е над %2, най-големия брой въпроси на тест: "
                                                   "програмата брои колкото въпроса има тестът")
                                        .arg(min_questions)
                                        .arg(Most_Questions));

    const int results_output = value(setting::results_output);
    // Values 0 to 4 need no remark: 0 means no results file, and 1 to 4 choose the comma or tab
    // formats.
    if (results_output >= 5)
        say(setting::results_output,
            QStringLiteral("%1 разделя полетата със знака с код 0, който LibreOffice Calc не "
                           "отваря без преработка; ръководството съветва 1 (.CSV) или 3 (.TXT)")
                .arg(results_output));
    else if (results_output < 0)
        say(setting::results_output,
            QStringLiteral("%1 действа като 0: файл с резултати няма").arg(results_output));

    // The next three checks are about pairs of settings, and the message goes to the line of the
    // one that loses its effect or its cost, not to its partner's.
    if (value(setting::end_at_min_questions) > 0 && value(setting::allow_going_back) > 0)
        say(setting::end_at_min_questions,
            QStringLiteral("няма действие, докато allow_going_back е положително: тестът не "
                           "свършва при min_questions"));
    if (value(setting::time_per_question_minutes) > 0 && value(setting::move_on_unanswered) <= 0)
        say(setting::time_per_question_minutes,
            QStringLiteral("без положително move_on_unanswered изтеклото време за въпроса само "
                           "се брои: програмата не предлага следващия въпрос (съобщение 8)"));
    // A cost that was left out is 0, so switching on removal_aid by itself is enough to get this
    // message.
    if (value(setting::removal_aid) > 0 && value(setting::aid_cost_percent) <= 0)
        say(setting::removal_aid,
            QStringLiteral("„?“ маха грешен отговор, а aid_cost_percent е %1: помощта не струва "
                           "нищо")
                .arg(value(setting::aid_cost_percent)));
    return advice;
}

// Reads one settings text and is used once. A bad line adds an error and leaves its part of the
// content as it was, and reading goes on, so the teacher sees the faults of many lines in one go.
class Parser {
public:
    // Only a reference is kept, so the optional must live until run returns.
    explicit Parser(const std::optional<Known_Test>& known) : known_(known) {}

    // Splits the bytes into lines before decoding them, which UTF-8 permits because a line feed
    // byte never occurs inside a longer character. Invalid bytes thus spoil only their own line.
    Settings_Parse run(QByteArrayView utf8)
    {
        // Starting from the defaults means that a text without a version line still gets the
        // current version.
        result_.content = default_content();
        int number = 0;
        qsizetype start = 0;
        // The comparison includes the size itself, so empty input counts as one blank line, and so
        // does what follows a final line feed. For "a\nb", of 3 bytes, the second line starts at 2
        // and ends at 3; start then becomes 4 and the loop stops.
        while (start <= utf8.size()) {
            qsizetype end = utf8.indexOf('\n', start);
            if (end < 0)
                end = utf8.size();
            QByteArrayView line = utf8.sliced(start, end - start);
            ++number;
            // Some editors put a UTF-8 byte order mark at the start; left in place it could become
            // part of the first key.
            if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
                line = line.sliced(3);
            // A file with Windows line ends leaves a carriage return on each line, since only the
            // line feed was cut off.
            if (line.endsWith('\r'))
                line.chop(1);
            parse_line(number, line);
            start = end + 1;
        }
        // Waits for the last line, because what is checked here depends on lines that may come in
        // any order or not at all.
        finish();
        // The result is moved out, so a second run on the same object would not start from a clean
        // state.
        return std::move(result_);
    }

private:
    void error(int line, QString text) { result_.errors.push_back({line, std::move(text)}); }
    void warning(int line, QString text) { result_.warnings.push_back({line, std::move(text)}); }

    // Sorts a line by its key, and the order of the tests matters: a whole number is a grade
    // threshold, then come the text records, the numbered settings and the named ones. What
    // remains is an error.
    void parse_line(int number, QByteArrayView bytes)
    {
        // A new decoder for each line, so that the error state of one line does not carry over to
        // the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder.decode(bytes);
        if (decoder.hasError())
            return error(number, QStringLiteral("редът не е валиден текст в UTF-8"));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            return;
        // Only the first "=" separates, so a value may contain more of them: "90 = A = B" has the
        // key "90" and the value "A = B".
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            return error(number,
                         QStringLiteral("очаква се „име = стойност“, а редът е „%1“").arg(trimmed));
        // Keys may be typed in any case; the value keeps its own.
        const QString key = trimmed.left(equals).trimmed().toLower();
        const QString value = trimmed.mid(equals + 1).trimmed();
        if (key.isEmpty())
            return error(number, QStringLiteral("няма име преди „=“"));

        // Signs are let through on purpose of the test: "-5 = ..." reaches parse_grade and is told
        // about the range of thresholds, rather than being called an unknown name.
        if (is_integer(key))
            return parse_grade(number, key, value);
        // Tests whether there is an index, not its value, so index 0 (test_id) is taken too.
        if (const auto index = text_index(key))
            return parse_text(number, *index, value);
        if (key.startsWith(u"setting.")) {
            bool ok = false;
            const int setting = key.mid(8).toInt(&ok);
            // toInt alone would accept a sign, so is_digits turns away "setting.+5". Leading zeros
            // are allowed: "setting.07" is setting 7.
            if (!ok || !is_digits(key.mid(8)) || setting < 0 || setting >= Setting_Count)
                return error(number,
                             QStringLiteral("„%1“: настройките са с номера от 0 до 69").arg(key));
            return parse_setting(number, setting, value);
        }
        if (const Setting_Info* info = info_of(key))
            return parse_setting(number, info->number, value);
        // Only keys that text_index refused come this far, such as "text.60" or "text.abc"; they
        // get the valid range instead of the general message below.
        if (key.startsWith(u"text."))
            return error(number, QStringLiteral("„%1“: текстовете са text.54 до text.59").arg(key));
        error(number, QStringLiteral("непознато име „%1“").arg(key));
    }

    // Named and numbered keys both end here with the same index, so "shuffle_questions = 1"
    // followed by "setting.0 = 0" is reported as a repetition and the first value stays.
    void parse_setting(int number, int setting, const QString& value)
    {
        if (setting_line_[setting] != 0)
            return error(number, QStringLiteral("%1 е дадена вече на ред %2")
                                     .arg(setting_name(setting))
                                     .arg(setting_line_[setting]));
        // Noted before the value is checked: a setting whose first line was wrong still counts as
        // given, and a second line for it is a repetition.
        setting_line_[setting] = number;
        if (!is_integer(value)) {
            // Notes are recognised only at the start of a line. "5 # минути" therefore fails as a
            // number, and this message tells the teacher why.
            if (value.contains(u'#'))
                return error(number, QStringLiteral("бележката трябва да е на отделен ред"));
            // Name and value go in through a single arg call, so a "%1" typed in the value is
            // shown as it is and not taken for a place to fill.
            return error(
                number,
                QStringLiteral("%1: „%2“ не е цяло число").arg(setting_name(setting), value));
        }
        bool ok = false;
        const long long parsed = value.toLongLong(&ok);
        // is_integer accepted any number of digits; ok is false when they overflow a long long,
        // and the range keeps the value within the 16 bits it is stored in.
        if (!ok || parsed < -32768 || parsed > 32767)
            return error(
                number,
                QStringLiteral("%1: %2 е извън -32768 до 32767").arg(setting_name(setting), value));
        result_.content.settings[setting] = static_cast<std::int16_t>(parsed);
        // The value has already been stored, so this is only a remark: time_for_test_minutes = 600
        // is kept, with a warning because it is above 546.
        if (const Setting_Info* info = info_of(setting);
            info && info->warning && (parsed < info->warn_min || parsed > info->warn_max))
            warning(number,
                    QStringLiteral("%1: %2 %3")
                        .arg(setting_name(setting), value, QString::fromUtf8(info->warning)));
    }

    // index is the record number less 54. As with settings, the first line for a text wins, and
    // test_id and text.54 count as the same text.
    void parse_text(int number, int index, const QString& value)
    {
        const QString name = text_key(index);
        if (text_line_[index] != 0)
            return error(
                number,
                QStringLiteral("%1 е дадено вече на ред %2").arg(name).arg(text_line_[index]));
        text_line_[index] = number;
        // The quotes come off before the length is checked, so they do not use up any of the 34
        // characters.
        const QString text = unquoted(value);
        // Scramble_Text would cut a longer text, so it is refused here, where the teacher can
        // still be told.
        if (const QString problem = text_problem(text, Scramble_Max_Length); !problem.isEmpty())
            return error(number, name + QStringLiteral(": ") + problem);
        result_.content.texts[index] = text;
    }

    void parse_grade(int number, const QString& key, const QString& value)
    {
        bool ok = false;
        const int threshold = key.toInt(&ok);
        // Thresholds have at most two digits because grade_field_text writes them in two places.
        // ok is also false for a number too large for an int.
        if (!ok || threshold < 0 || threshold > 99)
            return error(number, QStringLiteral("прагът %1 не е от 0 до 99").arg(key));
        auto& grades = result_.content.grades;
        // Counts the grades accepted so far; lines refused for another reason take no place.
        if (static_cast<int>(grades.size()) >= Max_Grade_Entries)
            return error(
                number,
                QStringLiteral("във файла се събират най-много %1 оценки").arg(Max_Grade_Entries));
        const QString text = unquoted(value);
        if (const QString problem = grade_problem(text); !problem.isEmpty())
            return error(number, QStringLiteral("оценката с праг %1: %2").arg(key, problem));
        // An equal threshold is warned about as well: after 65, both 65 and 50 get the message.
        // The grade is still added in the order of the lines, since sorting would change what the
        // teacher wrote.
        if (!grades.empty() && threshold <= grades.back().threshold)
            warning(number, QStringLiteral("прагът %1 не е по-голям от предишния (%2): "
                                           "програмата търси оценките по реда им")
                                .arg(threshold)
                                .arg(grades.back().threshold));
        grades.push_back(Grade_Entry{static_cast<std::uint8_t>(threshold), text});
    }

    void finish()
    {
        auto& texts = result_.content.texts;
        if (text_line_[0] == 0)
            error(0, QStringLiteral("липсва test_id: дайте кода на теста, например "
                                    "„test_id = ZX_TEMA5“"));
        else if (texts[0].isEmpty())
            warning(text_line_[0], QStringLiteral("test_id е празно: програмата ще спре "
                                                  "със съобщение 54"));
        // Looks only at a version that was given, because a missing one holds the default.
        // "version =" with nothing after it is given and empty, so it is warned about.
        if (text_line_[Version_Index] != 0 && texts[Version_Index] != QLatin1String(Config_Version))
            warning(text_line_[Version_Index],
                    QStringLiteral("version не е „%1“: програмата ще спре със съобщение 58")
                        .arg(QLatin1String(Config_Version)));
        // The advice is added after the warnings found while reading, so the list as a whole is
        // not ordered by line.
        for (Settings_Message& message : advice_on(result_.content, known_, setting_line_))
            result_.warnings.push_back(std::move(message));
    }

    const std::optional<Known_Test>& known_;
    Settings_Parse result_;
    // The line where each setting was first given. Lines are numbered from 1, so 0 means not given
    // yet; advice_on uses the same numbers to place its messages.
    std::array<int, Setting_Count> setting_line_{};
    // The same for the six text records, by the index that text_index returns.
    std::array<int, 6> text_line_{};
};

// Turns a help text into lines that parse_line skips, so explanations never come back as settings.
void append_comment(QString& out, const char* text)
{
    // An empty line becomes a bare "#", without a blank after it.
    for (const QString& line : QString::fromUtf8(text).split(u'\n'))
        out += line.isEmpty() ? QStringLiteral("#\n") : QStringLiteral("# ") + line + u'\n';
}

// "key = text", or "key =" for an empty text.
void append_text_line(QString& out, const QString& key, const QString& text)
{
    // An empty text still gets its line. If the line were left out, reading back would put the
    // default version in place of an empty one and report test_id as missing.
    out += text.isEmpty() ? key + QStringLiteral(" =\n")
                          : key + QStringLiteral(" = ") + quoted_if_needed(text) + u'\n';
}

// Takes the bits from the lowest byte up, so the record is little-endian on any machine. 1.0 has
// the bits 0x3FF0000000000000 and is written as six zero bytes, then F0 and 3F.
void append_double(QByteArray& record, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        record.append(static_cast<char>(bits & 0xFF));
}

} // namespace

bool operator==(const Config_Content& a, const Config_Content& b)
{
    const auto same_grade = [](const Grade_Entry& x, const Grade_Entry& y) {
        return x.threshold == y.threshold && x.text == y.text;
    };
    // The form of std::equal with both ends also compares the lengths, so a scale that is only the
    // beginning of the other is not equal to it. The order of the grades counts.
    return a.settings == b.settings && a.texts == b.texts &&
           std::equal(a.grades.begin(), a.grades.end(), b.grades.begin(), b.grades.end(),
                      same_grade);
}

// The common starting point of the parser and init_content: the version is filled in here, while
// test_id is left for them to supply.
Config_Content default_content()
{
    Config_Content content;
    content.texts[Version_Index] = QLatin1String(Config_Version);
    return content;
}

// Content for a new test, with a ready scale in ascending order: 72 percent reaches 65 but not 80
// and earns "Добър (4.00)", and below 50 the built-in lowest grade remains.
Config_Content init_content(const QString& test_id)
{
    Config_Content content = default_content();
    content.texts[0] = test_id;
    content.grades = {{50, QStringLiteral("Среден (3.00)")},
                      {65, QStringLiteral("Добър (4.00)")},
                      {80, QStringLiteral("Много добър (5.00)")},
                      {90, QStringLiteral("Отличен (6.00)")}};
    return content;
}

// Carries over only what can be edited. The damage flag and Mismatch_Code stay behind in data, so
// a caller that cares about them looks there.
Config_Content content_of(const Config_Data& data)
{
    Config_Content content;
    content.settings = data.settings;
    content.texts = data.texts;
    // Starts at 1 because entry 0 is the built-in lowest grade, which is not stored in the file.
    // With last at 0 the list of grades stays empty.
    for (int k = 1; k <= data.scale.last; ++k)
        content.grades.push_back(data.scale.entries[k]);
    return content;
}

// The content comes back even when there are errors, holding what the accepted lines gave, so
// errors must be looked at before it is used.
Settings_Parse parse_settings_text(QByteArrayView utf8, const std::optional<Known_Test>& known)
{
    return Parser(known).run(utf8);
}

std::vector<Settings_Message> settings_advice(const Config_Content& content,
                                              const std::optional<Known_Test>& known)
{
    return advice_on(content, known, {});
}

// The output is itself valid input for parse_settings_text. Each setting must appear in it once,
// by name or by number, because the parser reports a repeated one as an error.
QString format_settings_text(const Config_Content& content)
{
    QString out;
    out +=
        QStringLiteral("# Настройки на kvizbor (версия %1)\n").arg(QLatin1String(Config_Version));
    append_comment(out,
                   "Файлът, който програмата чете, се прави с:\n"
                   "    kvizbor-cfg write ТОЗИ_ФАЙЛ TEST/<КОД_НА_ТЕСТА>.CFG\n"
                   "\n"
                   "По едно „име = стойност“ на ред; ред, който започва с „#“, е бележка.\n"
                   "Стойностите са цели числа от -32768 до 32767; пропусната настройка е 0.\n"
                   "„Положително“ значи над 0. Всяка настройка може да се даде и с номера си:\n"
                   "setting.N = СТОЙНОСТ с N от 0 до 69. Текстът е в UTF-8.\n"
                   "write предупреждава за настройки без действие или в противоречие\n"
                   "помежду си, но ги записва.");
    out += u'\n';

    // The 34 is typed into the help text and has to be changed together with Scramble_Max_Length.
    append_comment(
        out, "--- Текстове: най-много 34 знака; кавички \"...\" пазят интервалите в краищата ---\n"
             "\n"
             "Кодът на теста: трябва да е кодът на теста в програмата (главни или малки\n"
             "букви — все едно), иначе тя спира със съобщение 54.");
    append_text_line(out, text_key(0), content.texts[0]);
    // Here the version is typed out, while the title line takes it from Config_Version; a new
    // version needs both changed.
    append_comment(out, "Версията на конфигурацията: трябва да е точно „1.36“, иначе програмата\n"
                        "спира със съобщение 58.");
    append_text_line(out, text_key(Version_Index), content.texts[Version_Index]);
    append_comment(out, "Пазят се във файла, програмата не ги използва.");
    // Writes text.55, text.56, text.57 and text.59; index 4 is the version, already written above.
    for (int index = 1; index < 6; ++index)
        if (index != Version_Index)
            append_text_line(out, text_key(index), content.texts[index]);
    out += u'\n';

    append_comment(out, "--- Настройки, които програмата използва; пропусната е 0 ---");
    // The settings appear in the order of the table, each with its explanation above it. A new
    // entry in the table shows up here and leaves the numbered list at the end by itself.
    for (const Setting_Info& info : setting_table) {
        out += QStringLiteral("\n# Настройка %1, по подразбиране 0:\n").arg(info.number);
        append_comment(out, info.meaning);
        out += QStringLiteral("%1 = %2\n")
                   .arg(QLatin1String(info.key))
                   .arg(content.settings[info.number]);
    }
    out += u'\n';

    // The 13 rows match the grading records 71 to 83. The limits named in this text are typed by
    // hand and must follow the constants.
    append_comment(out,
                   "--- Скала за оценяване: ПРАГ = ОЦЕНКА, най-много 13 реда ---\n"
                   "\n"
                   "Процент, който достига ПРАГ (0 до 99), носи ОЦЕНКА (3 до 29 знака); дайте\n"
                   "редовете с нарастващ праг. Най-ниската оценка, „Слаб (2.00)“ от 0 %, е\n"
                   "вградена в програмата и не се пише тук. Променете праговете и оценките\n"
                   "на редовете по-долу, добавете или махнете редове; без нито един ред\n"
                   "всеки ученик получава „Слаб (2.00)“.");
    // The sample scale is written as notes, so a content without grades still reads back without
    // grades.
    if (content.grades.empty())
        append_comment(out, "Например българската скала:\n"
                            "50 = Среден (3.00)\n"
                            "65 = Добър (4.00)\n"
                            "80 = Много добър (5.00)\n"
                            "90 = Отличен (6.00)");
    // The threshold is put in first and the text last, so a "%1" inside a grade's text is not
    // replaced.
    for (const Grade_Entry& entry : content.grades)
        out += QStringLiteral("%1 = %2\n").arg(entry.threshold).arg(quoted_if_needed(entry.text));
    out += u'\n';

    append_comment(out, "--- Настройки, които програмата чете, но не използва ---\n"
                        "(Настройките 53 до 58 делят записите си с текстовете по-горе.)");
    // The settings without an entry in the table, 38 of the 70, are written by number so that
    // their values survive a round trip through the text.
    for (int number = 0; number < Setting_Count; ++number)
        if (!info_of(number))
            out += QStringLiteral("setting.%1 = %2\n").arg(number).arg(content.settings[number]);
    return out;
}

// Holds a content to the parser's rules on texts and grades when it may have come from elsewhere,
// such as content_of. An empty list means that it fits the file's fields. The order of thresholds
// and the settings' advice are not looked at.
std::vector<QString> content_problems(const Config_Content& content)
{
    std::vector<QString> problems;
    for (int index = 0; index < 6; ++index)
        if (const QString problem = text_problem(content.texts[index], Scramble_Max_Length);
            !problem.isEmpty())
            problems.push_back(text_key(index) + QStringLiteral(": ") + problem);
    if (static_cast<int>(content.grades.size()) > Max_Grade_Entries)
        problems.push_back(QStringLiteral("%1 оценки; събират се най-много %2")
                               .arg(content.grades.size())
                               .arg(Max_Grade_Entries));
    for (const Grade_Entry& entry : content.grades) {
        // The threshold is an unsigned byte, so only the upper end needs checking.
        if (entry.threshold > 99)
            problems.push_back(QStringLiteral("прагът %1 не е от 0 до 99").arg(entry.threshold));
        if (const QString problem = grade_problem(entry.text); !problem.isEmpty())
            problems.push_back(
                QStringLiteral("оценката с праг %1: %2").arg(entry.threshold).arg(problem));
    }
    return problems;
}

// The text of a grading record before Fn_Encrypt: the threshold always in two places, then the
// filler, then the grade. 5 is written as "05", which keeps the grade's text at the same position
// for each threshold from 0 to 99.
QString grade_field_text(const Grade_Entry& entry)
{
    return QStringLiteral("%1").arg(entry.threshold, 2, 10, QChar(u'0')) +
           QLatin1String(Grade_Filler) + entry.text;
}

// Builds the whole file in memory, 83 records of 48 bytes or 3984 bytes, and cannot report a
// failure. Texts that are too long are cut by the scrambling routines and surplus grades are left
// out.
QByteArray write_config_file(const Config_Content& content)
{
    QByteArray file;
    file.reserve(Config_Record_Count * Config_Record_Size);
    for (int r = 1; r <= Config_Record_Count; ++r) {
        // Records count from 1 and settings from 0, so record 31 holds setting 30. Records 71 to
        // 83 have no setting and carry 0.
        const std::int16_t value = r <= Config_Setting_Records ? content.settings[r - 1] : 0;
        QByteArray record;
        append_double(record, value);
        // The value again as 16 bits, low byte first. Going through the unsigned type gives the
        // two's complement bytes of a negative value: -2 is 0xFFFE and is written as FE FF.
        record.append(static_cast<char>(static_cast<std::uint16_t>(value) & 0xFF));
        record.append(static_cast<char>(static_cast<std::uint16_t>(value) >> 8));
        // Fills the gap up to Config_Text_Offset: 8 bytes of double, 2 of the short and these 2
        // make 12.
        record.append(2, '\0');

        // Record 71 gives 0, the first grade; earlier records give a negative number, which the
        // test below turns away.
        const int grade = r - Config_First_Grade_Record;
        // Records 54 to 59 hold a text beside the value of settings 53 to 58, so both are written
        // into the same record. Whichever branch is taken must add exactly 36 bytes, or the
        // records that follow would be shifted.
        if (r >= Config_First_Text_Record && r <= Config_Last_Text_Record)
            record.append(Scramble_Text(content.texts[r - Config_First_Text_Record]));
        else if (grade >= 0 && grade < static_cast<int>(content.grades.size()) &&
                 grade < Max_Grade_Entries)
            record.append(Fn_Encrypt(grade_field_text(content.grades[grade])));
        else
            record.append(Config_Text_Size, ' ');
        file.append(record);
    }
    return file;
}

} // namespace kvizbor
