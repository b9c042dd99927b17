#include "config/settings_text.h"

#include "common/code_page.h"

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
    int number;
    const char* key;
    const char* meaning; // comment lines, separated by '\n'
    int warn_min = -32768;
    int warn_max = 32767;
    const char* warning = nullptr;
};

// clang-format off
constexpr std::array<Setting_Info, 32> setting_table = {{
    {setting::shuffle_questions, "shuffle_questions",
     "Nonzero: the question order is shuffled.\n"
     "The mode description calls the test dynamic when this or shuffle_answers is 1."},
    {setting::shuffle_answers, "shuffle_answers",
     "Nonzero: one shuffled display order of the answer options is used for the whole\n"
     "attempt."},
    {setting::allow_going_back, "allow_going_back",
     "Positive: the previous-question button is enabled and the student may go back.\n"
     "Otherwise leaving an unanswered question asks message 18, and with\n"
     "end_at_min_questions the test ends at min_questions."},
    {setting::show_grade, "show_grade",
     "Positive: \"Оцени\" is enabled and the percentage and grade are shown on every grading;\n"
     "with explanations or training_mode, answered questions are locked when revisited\n"
     "and after an explanation."},
    {setting::explanations, "explanations",
     "Positive: \"Обясни\" is enabled; the explanation marks the correct answers bold\n"
     "and the wrongly chosen ones underlined."},
    {setting::training_mode, "training_mode",
     "Positive: training mode: \"Обясни\" is enabled and message 26 warns when the student\n"
     "moves on without reading the explanation. 1 in the mode description reads\n"
     "\"обучаващ и оценяващ\", any other value \"оценяващ\"."},
    {setting::move_on_unanswered, "move_on_unanswered",
     "Positive: \"next\" moves on from an unanswered question (otherwise it shows the same\n"
     "question again), and when the time per question is up the next question is offered\n"
     "(message 8)."},
    {setting::penalty_delay, "penalty_delay",
     "Positive: penalty delay: at every 5th question reached the student must have spent\n"
     "that number of questions times penalty_seconds_per_question seconds."},
    {setting::end_at_min_questions, "end_at_min_questions",
     "Positive, with allow_going_back not positive: \"next\" at question min_questions\n"
     "ends the test."},
    {setting::show_time_label, "show_time_label",
     "1 or more: the time label is shown after registration; 0: it is not refreshed."},
    {setting::help_hints, "help_hints",
     "Positive: help hints: a tooltip on every answer, a hint in the comment box and the\n"
     "per-question help menu items."},
    {setting::weight_tooltip, "weight_tooltip",
     "Positive: the question's tooltip names its weight, and \"Въведи\" becomes \"Помощ\"\n"
     "after registration (otherwise it is hidden)."},
    {setting::allow_clipboard, "allow_clipboard",
     "Positive: the clipboard guards are off. Otherwise Ctrl and mouse presses in the text\n"
     "boxes clear the clipboard and cut selections to one character."},
    {setting::time_column, "time_column",
     "Positive: the time column advances every second (shown only with a time limit)."},
    {setting::count_down, "count_down",
     "Nonzero: the time label counts down (\" T: \") and the penalty text shows the seconds\n"
     "left; 0: the label shows used and allowed time (\" t: \")."},
    {setting::answer_column_steps, "answer_column_steps",
     "Positive: the answer column advances on grading and on moving to the next question."},
    {setting::colour_font_menu, "colour_font_menu",
     "1 or more: the menu item \"Цвят/шрифт\" is enabled; below 1 it is disabled for the run."},
    {setting::reveal_explanation_picture, "reveal_explanation_picture",
     "Positive: the explanation picture is revealed tile by tile; otherwise shown at once."},
    {setting::require_registration, "require_registration",
     "Positive: registration requires name, number in class and class (message 4);\n"
     "otherwise an empty name becomes \"Анонимен\"."},
    {setting::removal_aid, "removal_aid",
     "Positive: the \"?\" button, which removes one wrong answer, is shown after registration."},
    {setting::require_arguments, "require_arguments",
     "For every question whose correct-answer code has \"0\" as 7th character: 1 = the\n"
     "student must type an argument (semi-open mode); positive also sets the comment box\n"
     "tooltip. 0 = closed mode.",
     0, 255, "is stored in one byte by the program; use 0 to 255"},
    {setting::single_answer_buttons, "single_answer_buttons",
     "1: questions with at most one correct answer use option buttons; any other value:\n"
     "check boxes for every question.",
     0, 255, "is stored in one byte by the program; use 0 to 255"},
    {setting::start_question, "start_question",
     "Above 1: the question sequence starts at this question of the bank and runs through\n"
     "the bank in order, cyclically, overriding shuffle_questions. Below 1 acts as 1."},
    {setting::min_questions, "min_questions",
     "The compulsory number of questions before a result counts: at least 5 and at most\n"
     "the number of questions of the test."},
    {setting::results_file_number, "results_file_number",
     "The file number in the results file name: 7 gives <TEST_ID>07.CSV."},
    {setting::time_per_question_minutes, "time_per_question_minutes",
     "Positive: the time limit per question, in minutes; the count restarts on every move.",
     0, 546, "minutes cannot be counted in seconds by the program; use at most 546"},
    {setting::time_for_test_minutes, "time_for_test_minutes",
     "Positive: the time limit of the whole test, in minutes; the test ends when it is up.\n"
     "Wins over time_per_question_minutes.",
     0, 546, "minutes cannot be counted in seconds by the program; use at most 546"},
    {setting::penalty_seconds_per_question, "penalty_seconds_per_question",
     "The seconds per question that the penalty delay demands."},
    {setting::results_output, "results_output",
     "Results file: 0 none; 1 or 2 .CSV, comma-separated; 3 or 4 .TXT, tab-separated;\n"
     "5 or more .TXT separated by the character of code 0. Only on a fixed disk."},
    {setting::repeat_interval, "repeat_interval",
     "Minimum time between two attempts (with results_output): 0 none, 1 = 40 minutes,\n"
     "2 = 90 minutes, 3 to 6 longer intervals.",
     0, 6, "is not an interval; it acts as no wait"},
    {setting::answer_numbering, "answer_numbering",
     "Numbering of the answer options: 0 none, 1 \"-\", 2 \"*\", 3 \"1.\", 4 \"1)\", 5 \"A.\",\n"
     "6 \"a)\", 7 \"А.\", 8 \"а)\", 9 \"I.\", 10 \"i)\".",
     0, 10, "is no numbering style; use 0 to 10"},
    {setting::aid_cost_percent, "aid_cost_percent",
     "The percentage of a question's weight lost when the \"?\" aid was used on it.",
     -32768, 100, "above 100 gives an aided correct answer negative points"},
}};
// clang-format on

constexpr int Setting_Count = static_cast<int>(std::tuple_size_v<Test_Settings>);
constexpr int Version_Index = Config_Version_Record - Config_First_Text_Record;

const Setting_Info* info_of(int number)
{
    for (const Setting_Info& info : setting_table)
        if (info.number == number)
            return &info;
    return nullptr;
}

const Setting_Info* info_of(QStringView key)
{
    for (const Setting_Info& info : setting_table)
        if (key == QLatin1String(info.key))
            return &info;
    return nullptr;
}

QString setting_name(int number)
{
    const Setting_Info* info = info_of(number);
    return info ? QStringLiteral("setting %1 (%2)").arg(number).arg(QLatin1String(info->key))
                : QStringLiteral("setting %1").arg(number);
}

// The key under which a text record is written, and its name in messages.
QString text_key(int index)
{
    if (index == 0)
        return QStringLiteral("test_id");
    if (index == Version_Index)
        return QStringLiteral("version");
    return QStringLiteral("text.%1").arg(Config_First_Text_Record + index);
}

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

bool is_digits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool is_integer(QStringView text)
{
    return is_digits(text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text);
}

// What keeps a text from going into a field of max_length Windows-1251 characters, or empty.
QString text_problem(QStringView text, int max_length)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("control character U+%1 cannot be written")
                .arg(c.unicode(), 4, 16, QChar(u'0'));
        if (c != u'?' && to_1251(QStringView(&c, 1)) == "?")
            return QStringLiteral("character \"%1\" (U+%2) cannot be written in Windows-1251")
                .arg(c)
                .arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    if (text.size() > max_length)
        return QStringLiteral("text is %1 characters long; at most %2 fit")
            .arg(text.size())
            .arg(max_length);
    return {};
}

QString grade_problem(QStringView text)
{
    if (text.isEmpty())
        return QStringLiteral("the grade text is missing");
    if (text.endsWith(u' '))
        return QStringLiteral("a grade text cannot end with a blank (the program drops it)");
    if (text.size() < Min_Grade_Text_Length)
        return QStringLiteral("the grade text must have at least %1 characters (the program "
                              "skips shorter ones)")
            .arg(Min_Grade_Text_Length);
    return text_problem(text, Max_Grade_Text_Length);
}

// A value in double quotes keeps its blanks; the quotes are not part of it.
QString unquoted(QStringView value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2).toString();
    return value.toString();
}

QString quoted_if_needed(const QString& text)
{
    const bool needs = !text.isEmpty() &&
                       (text.front().isSpace() || text.back().isSpace() || text.front() == u'"');
    return needs ? u'"' + text + u'"' : text;
}

class Parser {
public:
    Settings_Parse run(QByteArrayView utf8)
    {
        result_.content = default_content();
        int number = 0;
        qsizetype start = 0;
        while (start <= utf8.size()) {
            qsizetype end = utf8.indexOf('\n', start);
            if (end < 0)
                end = utf8.size();
            QByteArrayView line = utf8.sliced(start, end - start);
            ++number;
            if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
                line = line.sliced(3);
            if (line.endsWith('\r'))
                line.chop(1);
            parse_line(number, line);
            start = end + 1;
        }
        finish();
        return std::move(result_);
    }

private:
    void error(int line, QString text) { result_.errors.push_back({line, std::move(text)}); }
    void warning(int line, QString text) { result_.warnings.push_back({line, std::move(text)}); }

    void parse_line(int number, QByteArrayView bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder.decode(bytes);
        if (decoder.hasError())
            return error(number, QStringLiteral("the line is not valid UTF-8"));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            return;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            return error(number,
                         QStringLiteral("expected \"key = value\", found \"%1\"").arg(trimmed));
        const QString key = trimmed.left(equals).trimmed().toLower();
        const QString value = trimmed.mid(equals + 1).trimmed();
        if (key.isEmpty())
            return error(number, QStringLiteral("there is no key before \"=\""));

        if (is_integer(key))
            return parse_grade(number, key, value);
        if (const auto index = text_index(key))
            return parse_text(number, *index, value);
        if (key.startsWith(u"setting.")) {
            bool ok = false;
            const int setting = key.mid(8).toInt(&ok);
            if (!ok || !is_digits(key.mid(8)) || setting < 0 || setting >= Setting_Count)
                return error(number,
                             QStringLiteral("\"%1\": settings are numbered 0 to 69").arg(key));
            return parse_setting(number, setting, value);
        }
        if (const Setting_Info* info = info_of(key))
            return parse_setting(number, info->number, value);
        if (key.startsWith(u"text."))
            return error(number, QStringLiteral("\"%1\": texts are text.54 to text.59").arg(key));
        error(number, QStringLiteral("unknown key \"%1\"").arg(key));
    }

    void parse_setting(int number, int setting, const QString& value)
    {
        if (setting_line_[setting] != 0)
            return error(number, QStringLiteral("%1 is already given on line %2")
                                     .arg(setting_name(setting))
                                     .arg(setting_line_[setting]));
        setting_line_[setting] = number;
        if (!is_integer(value)) {
            if (value.contains(u'#'))
                return error(number, QStringLiteral("a comment must stand on a line of its own"));
            return error(number, QStringLiteral("%1: \"%2\" is not a whole number")
                                     .arg(setting_name(setting), value));
        }
        bool ok = false;
        const long long parsed = value.toLongLong(&ok);
        if (!ok || parsed < -32768 || parsed > 32767)
            return error(number, QStringLiteral("%1: %2 is outside -32768 to 32767")
                                     .arg(setting_name(setting), value));
        result_.content.settings[setting] = static_cast<std::int16_t>(parsed);
        if (const Setting_Info* info = info_of(setting);
            info && info->warning && (parsed < info->warn_min || parsed > info->warn_max))
            warning(number, QStringLiteral("%1: %2 %3")
                                .arg(setting_name(setting), value, QLatin1String(info->warning)));
    }

    void parse_text(int number, int index, const QString& value)
    {
        const QString name = text_key(index);
        if (text_line_[index] != 0)
            return error(
                number,
                QStringLiteral("%1 is already given on line %2").arg(name).arg(text_line_[index]));
        text_line_[index] = number;
        const QString text = unquoted(value);
        if (const QString problem = text_problem(text, Scramble_Max_Length); !problem.isEmpty())
            return error(number, name + QStringLiteral(": ") + problem);
        result_.content.texts[index] = text;
    }

    void parse_grade(int number, const QString& key, const QString& value)
    {
        bool ok = false;
        const int threshold = key.toInt(&ok);
        if (!ok || threshold < 0 || threshold > 99)
            return error(number, QStringLiteral("grading threshold %1 is not 0 to 99").arg(key));
        auto& grades = result_.content.grades;
        if (static_cast<int>(grades.size()) >= Max_Grade_Entries)
            return error(number, QStringLiteral("at most %1 grading entries fit in the file")
                                     .arg(Max_Grade_Entries));
        const QString text = unquoted(value);
        if (const QString problem = grade_problem(text); !problem.isEmpty())
            return error(number, QStringLiteral("grading entry %1: %2").arg(key, problem));
        if (!grades.empty() && threshold <= grades.back().threshold)
            warning(number, QStringLiteral("grading threshold %1 does not rise above the one "
                                           "before (%2): the program looks entries up in order")
                                .arg(threshold)
                                .arg(grades.back().threshold));
        grades.push_back(Grade_Entry{static_cast<std::uint8_t>(threshold), text});
    }

    void finish()
    {
        auto& texts = result_.content.texts;
        if (text_line_[0] == 0)
            error(0, QStringLiteral("test_id is missing: give the test identifier, for example "
                                    "\"test_id = ZX_TEMA5\""));
        else if (texts[0].isEmpty())
            warning(text_line_[0], QStringLiteral("test_id is empty: the program will stop "
                                                  "with message 54"));
        if (text_line_[Version_Index] != 0 && texts[Version_Index] != QLatin1String(Config_Version))
            warning(text_line_[Version_Index],
                    QStringLiteral("version is not \"%1\": the program will stop with message 58")
                        .arg(QLatin1String(Config_Version)));
    }

    Settings_Parse result_;
    std::array<int, Setting_Count> setting_line_{};
    std::array<int, 6> text_line_{};
};

void append_comment(QString& out, const char* text)
{
    for (const QString& line : QString::fromUtf8(text).split(u'\n'))
        out += line.isEmpty() ? QStringLiteral("#\n") : QStringLiteral("# ") + line + u'\n';
}

// "key = text", or "key =" for an empty text.
void append_text_line(QString& out, const QString& key, const QString& text)
{
    out += text.isEmpty() ? key + QStringLiteral(" =\n")
                          : key + QStringLiteral(" = ") + quoted_if_needed(text) + u'\n';
}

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
    return a.settings == b.settings && a.texts == b.texts &&
           std::equal(a.grades.begin(), a.grades.end(), b.grades.begin(), b.grades.end(),
                      same_grade);
}

Config_Content default_content()
{
    Config_Content content;
    content.texts[Version_Index] = QLatin1String(Config_Version);
    return content;
}

Config_Content content_of(const Config_Data& data)
{
    Config_Content content;
    content.settings = data.settings;
    content.texts = data.texts;
    for (int k = 1; k <= data.scale.last; ++k)
        content.grades.push_back(data.scale.entries[k]);
    return content;
}

Settings_Parse parse_settings_text(QByteArrayView utf8)
{
    return Parser().run(utf8);
}

QString format_settings_text(const Config_Content& content)
{
    QString out;
    out += QStringLiteral("# kvizbor configuration settings (version %1)\n")
               .arg(QLatin1String(Config_Version));
    append_comment(out, "Make the file the program reads with:\n"
                        "    kvizbor-cfg write THIS_FILE TEST/<TEST_ID>.CFG\n"
                        "\n"
                        "One \"key = value\" a line; a line that starts with \"#\" is a comment.\n"
                        "Values are whole numbers from -32768 to 32767; a setting left out is 0.\n"
                        "\"Positive\" means above 0. Any setting can also be given by number,\n"
                        "as setting.N = VALUE with N from 0 to 69.");
    out += u'\n';

    append_comment(out,
                   "--- Texts: at most 34 characters; double quotes keep blanks at the ends ---\n"
                   "\n"
                   "The test identifier: it must be the identifier of the test (letter case\n"
                   "does not matter), or the program stops with message 54.");
    append_text_line(out, text_key(0), content.texts[0]);
    append_comment(out, "The version of the configuration: it must be exactly \"1.36\", or the\n"
                        "program stops with message 58.");
    append_text_line(out, text_key(Version_Index), content.texts[Version_Index]);
    append_comment(out, "Kept with the file, not used by the program.");
    for (int index = 1; index < 6; ++index)
        if (index != Version_Index)
            append_text_line(out, text_key(index), content.texts[index]);
    out += u'\n';

    append_comment(out, "--- Settings used by the program; each is 0 when left out ---");
    for (const Setting_Info& info : setting_table) {
        out += QStringLiteral("\n# Setting %1, default 0:\n").arg(info.number);
        append_comment(out, info.meaning);
        out += QStringLiteral("%1 = %2\n")
                   .arg(QLatin1String(info.key))
                   .arg(content.settings[info.number]);
    }
    out += u'\n';

    append_comment(out,
                   "--- Grading scale: THRESHOLD = GRADE, at most 13 lines ---\n"
                   "\n"
                   "A percentage that reaches THRESHOLD (0 to 99) earns GRADE (3 to 29\n"
                   "characters); give the lines in rising order of threshold. The lowest grade,\n"
                   "\"Слаб (2.00)\" from 0 %, is built into the program and is not listed here.");
    if (content.grades.empty())
        append_comment(out, "For example, the Bulgarian scale:\n"
                            "50 = Среден (3.00)\n"
                            "65 = Добър (4.00)\n"
                            "80 = Много добър (5.00)\n"
                            "90 = Отличен (6.00)");
    for (const Grade_Entry& entry : content.grades)
        out += QStringLiteral("%1 = %2\n").arg(entry.threshold).arg(quoted_if_needed(entry.text));
    out += u'\n';

    append_comment(out, "--- Settings that the program reads but does not use ---\n"
                        "(Settings 53 to 58 share their records with the texts above.)");
    for (int number = 0; number < Setting_Count; ++number)
        if (!info_of(number))
            out += QStringLiteral("setting.%1 = %2\n").arg(number).arg(content.settings[number]);
    return out;
}

std::vector<QString> content_problems(const Config_Content& content)
{
    std::vector<QString> problems;
    for (int index = 0; index < 6; ++index)
        if (const QString problem = text_problem(content.texts[index], Scramble_Max_Length);
            !problem.isEmpty())
            problems.push_back(text_key(index) + QStringLiteral(": ") + problem);
    if (static_cast<int>(content.grades.size()) > Max_Grade_Entries)
        problems.push_back(QStringLiteral("%1 grading entries; at most %2 fit")
                               .arg(content.grades.size())
                               .arg(Max_Grade_Entries));
    for (const Grade_Entry& entry : content.grades) {
        if (entry.threshold > 99)
            problems.push_back(
                QStringLiteral("grading threshold %1 is not 0 to 99").arg(entry.threshold));
        if (const QString problem = grade_problem(entry.text); !problem.isEmpty())
            problems.push_back(
                QStringLiteral("grading entry %1: %2").arg(entry.threshold).arg(problem));
    }
    return problems;
}

QString grade_field_text(const Grade_Entry& entry)
{
    return QStringLiteral("%1").arg(entry.threshold, 2, 10, QChar(u'0')) +
           QLatin1String(Grade_Filler) + entry.text;
}

QByteArray write_config_file(const Config_Content& content)
{
    QByteArray file;
    file.reserve(Config_Record_Count * Config_Record_Size);
    for (int r = 1; r <= Config_Record_Count; ++r) {
        const std::int16_t value = r <= Config_Setting_Records ? content.settings[r - 1] : 0;
        QByteArray record;
        append_double(record, value);
        record.append(static_cast<char>(static_cast<std::uint16_t>(value) & 0xFF));
        record.append(static_cast<char>(static_cast<std::uint16_t>(value) >> 8));
        record.append(2, '\0');

        const int grade = r - Config_First_Grade_Record;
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
