// The settings text of kvizbor-cfg: parsing, formatting, and the binary file it writes.

#include "config/config_file.h"
#include "config/settings_text.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace kvizbor {
namespace {

// Encodes the text as UTF-8 first, because parse_settings_text takes the raw bytes of a file. No
// known test is passed, so advice that needs a test's question count is exercised only where a
// test calls parse_settings_text itself.
Settings_Parse parse(const QString& text)
{
    return parse_settings_text(text.toUtf8());
}

std::string messages(const std::vector<Settings_Message>& list)
{
    std::string out;
    for (const Settings_Message& message : list)
        out += std::to_string(message.line) + ": " + message.text.toStdString() + "\n";
    return out;
}

// A content that uses every kind of value: extremes, Cyrillic, blanks at the ends, 13 grades.
Config_Content rich_content()
{
    Config_Content content = default_content();
    // The values run from -16000 for n = 0 to 69 * 467 - 16000 = 16223, so they fit 16 bits and no
    // two settings are equal. A setting stored under a wrong number therefore shows up in the
    // comparison.
    for (int n = 0; n < 70; ++n)
        content.settings[n] = static_cast<std::int16_t>(n * 467 - 16000);
    // The two ends of the 16-bit range go in after the loop, which would otherwise overwrite them.
    content.settings[setting::shuffle_questions] = -32768;
    content.settings[69] = 32767;
    // These are text.54 to text.59 in order. The quoted one must keep its own quote marks through
    // formatting and parsing, the one with leading blanks must not be trimmed, and the last has
    // exactly 34 characters, the longest text the parser accepts.
    content.texts = {QStringLiteral("zx_tema5"),
                     QStringLiteral("Иван Петров, учител"),
                     QStringLiteral("  two leading blanks"),
                     QStringLiteral("\"quoted\""),
                     QStringLiteral("1.36"),
                     QStringLiteral("Тест по булеви функции, тема 5 (Я)")};
    // With 13 entries the thresholds are 0, 8, 16 and so on up to 96, in ascending order. The
    // first and last entries are then replaced by the limits: threshold 0 with a text of three
    // characters, the shortest allowed, and threshold 99 with the longest.
    for (int k = 0; k < Max_Grade_Entries; ++k)
        content.grades.push_back(
            {static_cast<std::uint8_t>(k * 8), QStringLiteral("Оценка %1").arg(k)});
    content.grades.front() = {0, QStringLiteral("uuu")};
    content.grades.back() = {99, QString(Max_Grade_Text_Length, u'Ж')};
    return content;
}

TEST(config_settings_text, InitTextParsesToTheDefaults)
{
    Config_Content expected = default_content();
    // An empty test id is accepted but draws a warning, and the test expects none, so an id is
    // filled in before formatting.
    expected.texts[0] = QStringLiteral("ZX_TEMA5");
    const QString text = format_settings_text(expected);
    const Settings_Parse parsed = parse(text);
    ASSERT_TRUE(parsed.ok()) << messages(parsed.errors);
    EXPECT_TRUE(parsed.warnings.empty()) << messages(parsed.warnings);
    EXPECT_EQ(parsed.content, expected);
    // Every setting is listed, each used one by its name with its meaning above it.
    for (int n = 0; n < 70; ++n)
        EXPECT_TRUE(text.contains(QStringLiteral("setting.%1 = 0\n").arg(n)) ||
                    text.contains(QStringLiteral("# Настройка %1, по подразбиране 0:\n").arg(n)))
            << n;
    // The leading newline in each pattern makes sure that the setting starts its own line and is
    // not merely mentioned inside a comment.
    for (const char* line : {"\nshuffle_questions = 0\n", "\ntime_per_question_minutes = 0\n",
                             "\nresults_output = 0\n", "\nversion = 1.36\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
}

TEST(config_settings_text, FormatThenParseKeepsTheContent)
{
    Config_Content sparse = default_content();
    sparse.texts[0] = QStringLiteral("X");
    sparse.settings[22] = 5;
    // The two leading blanks survive only if the formatter writes this grade so that the parser
    // does not trim it.
    sparse.grades.push_back({50, QStringLiteral("  Среден (3.00)")});
    // One content has every field filled and the other has few, so both written and left-out
    // entries are covered. Only errors are checked here; warnings may occur. The ASSERT ends the
    // whole test at the first content that fails to parse.
    for (const Config_Content& content : {rich_content(), sparse}) {
        const Settings_Parse parsed = parse(format_settings_text(content));
        ASSERT_TRUE(parsed.ok()) << messages(parsed.errors);
        EXPECT_EQ(parsed.content, content);
        EXPECT_TRUE(content_problems(content).empty());
    }
}

TEST(config_settings_text, NamesNumbersQuotesAndLineEndings)
{
    const QByteArray text = "\xEF\xBB\xBF# comment\r\n"
                            "  test_id = zx_tema5  \r\n"
                            "\r\n"
                            "SHUFFLE_QUESTIONS=1\r\n"
                            "setting.1 = -2\r\n"
                            "time_per_question_minutes = +5\r\n"
                            "text.55 = \"  Иван  \"\r\n"
                            "text.57 = \"\r\n"
                            "   # indented comment\r\n"
                            "50 = Среден (3.00)\r\n"
                            "05 = \"  Слаб, но минава\"";
    const Settings_Parse parsed = parse_settings_text(text);
    ASSERT_TRUE(parsed.ok()) << messages(parsed.errors);
    const Config_Content& content = parsed.content;
    // The index is the text number minus 54, so test_id is texts[0], text.55 is texts[1] and
    // text.57 is texts[3]. Blanks around a bare value are dropped, while those inside quotes are
    // kept.
    EXPECT_EQ(content.texts[0], u"zx_tema5");
    EXPECT_EQ(content.texts[1], u"  Иван  ");
    // A single quote mark has no partner to close it, so it is the text itself and not an empty
    // quoted value.
    EXPECT_EQ(content.texts[3], u"\"");
    EXPECT_EQ(content.texts[4], u"1.36"); // the version when none is given
    EXPECT_EQ(content.settings[setting::shuffle_questions], 1);
    // setting.1 and shuffle_answers are two names for the same entry, so a value written by number
    // is found under the name.
    EXPECT_EQ(content.settings[setting::shuffle_answers], -2);
    EXPECT_EQ(content.settings[setting::time_per_question_minutes], 5);
    ASSERT_EQ(content.grades.size(), 2u);
    EXPECT_EQ(content.grades[0].threshold, 50);
    EXPECT_EQ(content.grades[0].text, u"Среден (3.00)");
    EXPECT_EQ(content.grades[1].threshold, 5);
    EXPECT_EQ(content.grades[1].text, u"  Слаб, но минава");
    // 5 after 50 is kept in file order, with a warning on its line; a time per question that
    // nothing follows up is advised against at its own line.
    ASSERT_EQ(parsed.warnings.size(), 2u) << messages(parsed.warnings);
    EXPECT_EQ(parsed.warnings[0].line, 11);
    EXPECT_EQ(parsed.warnings[1].line, 6);
}

TEST(config_settings_text, BadLinesAreRejectedWithTheirLineNumber)
{
    struct Case {
        const char* name;
        QString body; // after a first line "test_id = ZX_TEMA5"
        int line;
        const char* message;
    };
    const QString thirteen = [] {
        QString lines;
        for (int k = 0; k < 13; ++k)
            lines += QStringLiteral("%1 = grade %1\n").arg(k * 5);
        return lines;
    }();
    // Most limits are tested one step outside the range: 32768 and -32769 for a setting, number
    // 70, threshold 100, a text of 35 characters and a grade of 30. The duplicate cases expect the
    // error on the second occurrence and a reference to the first, even when one line uses the
    // name and the other the number.
    const Case cases[] = {
        {"unknown key", QStringLiteral("shufle_questions = 1"), 2,
         "непознато име „shufle_questions“"},
        {"no equals sign", QStringLiteral("# ok\nshuffle_questions 1"), 3, "име = стойност"},
        {"no key", QStringLiteral("= 1"), 2, "няма име"},
        {"fraction", QStringLiteral("shuffle_questions = 1.5"), 2, "не е цяло число"},
        {"empty value", QStringLiteral("shuffle_questions ="), 2, "не е цяло число"},
        {"trailing comment", QStringLiteral("min_questions = 10 # ten"), 2, "отделен ред"},
        {"above 16 bits", QStringLiteral("setting.40 = 32768"), 2, "извън -32768 до 32767"},
        {"below 16 bits", QStringLiteral("setting.40 = -32769"), 2, "извън -32768 до 32767"},
        {"huge", QStringLiteral("setting.40 = 99999999999999999999"), 2, "извън"},
        {"setting 70", QStringLiteral("setting.70 = 1"), 2, "с номера от 0 до 69"},
        {"setting by name", QStringLiteral("setting.x = 1"), 2, "с номера от 0 до 69"},
        {"name and number", QStringLiteral("shuffle_questions = 1\n\nsetting.0 = 1"), 4,
         "вече на ред 2"},
        {"text twice", QStringLiteral("text.54 = ZX"), 2, "вече на ред 1"},
        {"text 60", QStringLiteral("text.60 = x"), 2, "text.54 до text.59"},
        {"long text", QStringLiteral("text.55 = ") + QString(35, u'я'), 2, "най-много 34"},
        {"unwritable character", QStringLiteral("text.56 = λ"), 2, "Windows-1251"},
        {"threshold 100", QStringLiteral("100 = Отличен (6.00)"), 2, "от 0 до 99"},
        {"negative threshold", QStringLiteral("-5 = Лош (1.00)"), 2, "от 0 до 99"},
        {"short grade", QStringLiteral("50 = ab"), 2, "поне 3"},
        {"missing grade", QStringLiteral("50 ="), 2, "липсва"},
        {"long grade", QStringLiteral("50 = ") + QString(30, u'ж'), 2, "най-много 29"},
        {"grade ending in a blank", QStringLiteral("50 = \"Среден \""), 2, "интервал"},
        {"fourteen grades", thirteen + QStringLiteral("99 = one too many"), 15, "най-много 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings_Parse parsed = parse(QStringLiteral("test_id = ZX_TEMA5\n") + c.body);
        // Exactly one error is required, so a rejected line must not set off follow-up errors. The
        // ASSERT also guards the access to errors[0] below.
        ASSERT_EQ(parsed.errors.size(), 1u) << messages(parsed.errors);
        EXPECT_EQ(parsed.errors[0].line, c.line);
        EXPECT_TRUE(parsed.errors[0].text.contains(QString::fromUtf8(c.message)))
            << parsed.errors[0].text.toStdString();
    }
}

TEST(config_settings_text, EveryErrorIsReportedAndEncodingIsChecked)
{
    const Settings_Parse parsed =
        parse_settings_text("shuffle_questions = x\n\xFF\xFE = 1\nfoo = 1\n");
    ASSERT_EQ(parsed.errors.size(), 4u) << messages(parsed.errors);
    EXPECT_EQ(parsed.errors[0].line, 1);
    EXPECT_EQ(parsed.errors[1].line, 2);
    EXPECT_TRUE(parsed.errors[1].text.contains(u"UTF-8"));
    EXPECT_EQ(parsed.errors[2].line, 3);
    // A fault of the whole text has no line of its own, so it carries 0 and comes after the errors
    // tied to lines.
    EXPECT_EQ(parsed.errors[3].line, 0); // no test_id anywhere
    EXPECT_TRUE(parsed.errors[3].text.contains(u"test_id"));
}

TEST(config_settings_text, DoubtfulValuesAreAcceptedWithAWarning)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // A braced list in a range-for needs elements of one deduced type, so each element is spelled
    // out as Case{...}. Three of the values lie one step past their limit: 11 for 0 to 10, 547 for
    // 546 and 256 for 0 to 255.
    for (const Case c :
         {Case{"version = 1.37", "съобщение 58"}, Case{"answer_numbering = 11", "0 до 10"},
          Case{"time_for_test_minutes = 547", "546"},
          Case{"repeat_interval = 7", "липса на изчакване"},
          Case{"single_answer_buttons = 256", "0 до 255"},
          Case{"aid_cost_percent = 150", "отрицателни точки"}}) {
        SCOPED_TRACE(c.line);
        const Settings_Parse parsed =
            parse(QStringLiteral("test_id = ZX_TEMA5\n") + QString::fromUtf8(c.line));
        ASSERT_TRUE(parsed.ok()) << messages(parsed.errors);
        // One warning and no more: the test_id line in front keeps the warning about an empty id
        // from adding to the count.
        ASSERT_EQ(parsed.warnings.size(), 1u) << messages(parsed.warnings);
        EXPECT_EQ(parsed.warnings[0].line, 2);
        EXPECT_TRUE(parsed.warnings[0].text.contains(QString::fromUtf8(c.message)))
            << parsed.warnings[0].text.toStdString();
    }
    // An id that is given but empty is only a warning, whereas a text with no test_id line at all
    // is an error.
    const Settings_Parse empty_id = parse(QStringLiteral("test_id ="));
    ASSERT_TRUE(empty_id.ok());
    ASSERT_EQ(empty_id.warnings.size(), 1u);
    EXPECT_TRUE(empty_id.warnings[0].text.contains(u"съобщение 54"));
}

TEST(config_settings_text, SettingsWithoutEffectOrInContradictionAreWrittenWithAWarning)
{
    // The known question count applies only to this id, which is matched without regard to case:
    // "zx_tema5" gets the advice about 21 questions, while "OTHER" does not.
    const Known_Test shipped{QStringLiteral("ZX_TEMA5"), 21};
    struct Case {
        const char* text; // the settings after "test_id = ..."
        const char* test_id;
        int line; // of the warning; 0: none expected
        const char* message;
    };
    const Case cases[] = {
        {"min_questions = 3", "zx_tema5", 2, "под 5: програмата брои 5"},
        {"min_questions = 0", "zx_tema5", 0, ""}, // left as in init: counts as 5
        {"min_questions = 5", "zx_tema5", 0, ""},
        {"min_questions = 21", "zx_tema5", 0, ""},
        {"min_questions = 22", "zx_tema5", 2, "тестът ZX_TEMA5 има 21 въпроса"},
        {"min_questions = 22", "OTHER", 0, ""}, // a test whose size is not known here
        {"min_questions = 71", "OTHER", 2, "над 70"},
        {"results_output = 3", "zx_tema5", 0, ""},
        {"results_output = 5", "zx_tema5", 2, "знака с код 0"},
        {"results_output = -1", "zx_tema5", 2, "действа като 0"},
        {"allow_going_back = 1\nend_at_min_questions = 1", "zx_tema5", 3, "няма действие"},
        {"end_at_min_questions = 1", "zx_tema5", 0, ""},
        {"time_per_question_minutes = 2", "zx_tema5", 2, "move_on_unanswered"},
        {"time_per_question_minutes = 2\nmove_on_unanswered = 1", "zx_tema5", 0, ""},
        {"aid_cost_percent = 0\nremoval_aid = 1", "zx_tema5", 3, "не струва нищо"},
        {"removal_aid = 1\naid_cost_percent = 30", "zx_tema5", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for " + c.test_id);
        const QString text = QStringLiteral("test_id = %1\n%2")
                                 .arg(QLatin1String(c.test_id), QString::fromUtf8(c.text));
        const Settings_Parse parsed = parse_settings_text(text.toUtf8(), shipped);
        ASSERT_TRUE(parsed.ok()) << messages(parsed.errors);
        // The same check runs on the parsed content alone. Advice has to depend only on the
        // values, so that a binary file read back gets the same words as the settings text.
        const std::vector<Settings_Message> shown = settings_advice(parsed.content, shipped);
        if (c.line == 0) {
            EXPECT_TRUE(parsed.warnings.empty()) << messages(parsed.warnings);
            EXPECT_TRUE(shown.empty()) << messages(shown);
            continue;
        }
        ASSERT_EQ(parsed.warnings.size(), 1u) << messages(parsed.warnings);
        EXPECT_EQ(parsed.warnings[0].line, c.line);
        EXPECT_TRUE(parsed.warnings[0].text.contains(QString::fromUtf8(c.message)))
            << parsed.warnings[0].text.toStdString();
        // The same advice for a file read back, which has no lines.
        ASSERT_EQ(shown.size(), 1u) << messages(shown);
        EXPECT_EQ(shown[0].line, 0);
        EXPECT_EQ(shown[0].text, parsed.warnings[0].text);
    }
}

TEST(config_settings_text, RecordsHoldValueShortAndField)
{
    Config_Content content = default_content();
    content.texts[0] = QStringLiteral("ZX_TEMA5");
    content.settings[setting::shuffle_questions] = -2;
    content.settings[69] = 300;
    content.grades.push_back({50, QStringLiteral("Среден (3.00)")});
    const QByteArray file = write_config_file(content);
    // The size is asserted before any slicing, since QByteArray::mid returns a short or empty
    // array when it is asked for bytes past the end.
    ASSERT_EQ(file.size(), Config_Record_Count * Config_Record_Size);

    // Records are numbered from 1. Setting n is in record n + 1, text.54 to text.59 are in the
    // records with those numbers, and the grades start at record 71. Record 54 thus holds both a
    // setting's number and the test id.
    const auto record = [&](int r) {
        return file.mid((r - 1) * Config_Record_Size, Config_Record_Size);
    };
    // This is -2.0 as a little-endian IEEE double: only the highest byte, C0, is not zero. The
    // lengths are passed explicitly here and below because the data contains zero bytes.
    const char minus_two[8] = {0, 0, 0, 0, 0, 0, 0, '\xC0'};
    EXPECT_EQ(record(1).left(8), QByteArray(minus_two, 8));
    EXPECT_EQ(record(1).mid(Config_Short_Offset, 4), QByteArray("\xFE\xFF\0\0", 4));
    // 300 is 0x012C, stored low byte first as 2C 01, followed by two zero bytes.
    EXPECT_EQ(record(70).mid(Config_Short_Offset, 4), QByteArray("\x2C\x01\0\0", 4));
    // A record with no text of its own has a field of 36 blanks. An empty text in record 55 is
    // different: it still goes through Scramble_Text.
    EXPECT_EQ(record(1).mid(Config_Text_Offset), QByteArray(36, ' '));
    EXPECT_EQ(record(54).mid(Config_Text_Offset), Scramble_Text(u"ZX_TEMA5"));
    EXPECT_EQ(record(55).mid(Config_Text_Offset), Scramble_Text(u""));
    // A grade is stored as one string, threshold and text joined by "% - ", and passed through
    // Fn_Encrypt instead of Scramble_Text.
    EXPECT_EQ(record(71).mid(Config_Text_Offset), Fn_Encrypt(u"50% - Среден (3.00)"));
    EXPECT_EQ(record(72).mid(Config_Text_Offset), QByteArray(36, ' '));
    EXPECT_EQ(record(83).left(12), QByteArray(12, '\0'));
}

TEST(config_settings_text, WrittenFileReadsBackUnchanged)
{
    Config_Content three_grades = default_content();
    // Three grades leave the remaining grade records unused, and reading must not turn those into
    // entries. Thresholds 0, 7 and 99 cover prefixes of one and two digits.
    three_grades.texts[0] = QStringLiteral("ZX_TEMA5");
    three_grades.grades = {{0, QStringLiteral("Нула")},
                           {7, QStringLiteral("Седем")},
                           {99, QStringLiteral("Почти всичко")}};
    for (const Config_Content& content : {default_content(), rich_content(), three_grades}) {
        // The content's own test id is passed as the expected one, so Mismatch_Code must come back
        // as 0.
        const Config_Data data = read_config_records(write_config_file(content), content.texts[0]);
        EXPECT_FALSE(data.damaged) << data.damage_reason.toStdString();
        EXPECT_EQ(data.Mismatch_Code, 0);
        EXPECT_EQ(content_of(data), content);
    }
}

TEST(config_settings_text, ProblemsOfContentBuiltInCode)
{
    Config_Content content = default_content();
    // Content built in code does not pass the parser, so content_problems has to find the same
    // limits itself: 35 characters is one too many, and ☺ has no place in Windows-1251, although €
    // does. The test id stays at its default and adds no problem.
    content.texts[1] = QString(35, u'x');
    content.texts[2] = QStringLiteral("€ and ☺");
    content.grades.assign(14, Grade_Entry{100, QStringLiteral("ab")});
    const std::vector<QString> problems = content_problems(content);
    // Two texts, the count, and each of the 14 entries' threshold and text.
    EXPECT_EQ(problems.size(), 2u + 1u + 28u);
}

// Loads an example, expects neither errors nor warnings, and sends it through the binary format
// and back before returning it. EXPECT is used throughout because the ASSERT macros need a
// function that returns void.
Config_Content example(const char* name)
{
    QFile file(QStringLiteral(KVIZBOR_CFG_EXAMPLES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const Settings_Parse parsed = parse_settings_text(file.readAll());
    EXPECT_TRUE(parsed.ok()) << name << "\n" << messages(parsed.errors);
    EXPECT_TRUE(parsed.warnings.empty()) << name << "\n" << messages(parsed.warnings);
    const Config_Data data = read_config_records(write_config_file(parsed.content), u"zx_tema5");
    EXPECT_EQ(data.Mismatch_Code, 0) << name;
    EXPECT_EQ(content_of(data), parsed.content) << name;
    return parsed.content;
}

// Takes pairs of setting number and value. Every setting not listed is expected to be 0, so a
// value added to an example file by accident fails too.
void expect_settings(const Config_Content& content,
                     std::initializer_list<std::pair<int, int>> expected)
{
    Test_Settings settings{};
    for (const auto& [number, value] : expected)
        settings[number] = static_cast<std::int16_t>(value);
    for (int n = 0; n < 70; ++n)
        EXPECT_EQ(content.settings[n], settings[n]) << "setting " << n;
}

TEST(config_settings_text, ExamplesHoldWhatTheyPromise)
{
    const std::vector<Grade_Entry> scale = {{50, QStringLiteral("Среден (3.00)")},
                                            {65, QStringLiteral("Добър (4.00)")},
                                            {80, QStringLiteral("Много добър (5.00)")},
                                            {90, QStringLiteral("Отличен (6.00)")}};
    // Replaces only the grades in a copy and compares the whole content. As everything else is
    // identical, the result is true exactly when the grades equal the scale.
    const auto same_scale = [&](const Config_Content& content) {
        Config_Content expected = content;
        expected.grades = scale;
        return content == expected;
    };

    const Config_Content demo = example("demo.settings");
    EXPECT_EQ(demo.texts[0], u"ZX_TEMA5");
    expect_settings(demo, {{0, 1},  {1, 1},   {2, 1},  {3, 1},   {4, 1},  {5, 1},  {6, 1},
                           {9, 1},  {10, 1},  {11, 1}, {13, 1},  {15, 1}, {16, 1}, {19, 1},
                           {21, 1}, {31, 10}, {32, 1}, {34, 30}, {36, 1}, {40, 7}, {41, 30}});
    EXPECT_TRUE(same_scale(demo));

    const Config_Content evaluating = example("evaluating.settings");
    expect_settings(evaluating, {{0, 1},
                                 {1, 1},
                                 {6, 1},
                                 {8, 1},
                                 {9, 1},
                                 {13, 1},
                                 {15, 1},
                                 {18, 1},
                                 {21, 1},
                                 {31, 21},
                                 {32, 2},
                                 {34, 40},
                                 {36, 1},
                                 {38, 1},
                                 {40, 7}});
    EXPECT_TRUE(same_scale(evaluating));

    // Settings 33 and 35 have values only in this example, while 34, set in the other two, must be
    // 0 here.
    const Config_Content timed = example("timed.settings");
    expect_settings(timed, {{0, 1},
                            {1, 1},
                            {3, 1},
                            {6, 1},
                            {7, 1},
                            {9, 1},
                            {13, 1},
                            {14, 1},
                            {15, 1},
                            {16, 1},
                            {21, 1},
                            {31, 10},
                            {32, 3},
                            {33, 2},
                            {35, 10},
                            {36, 1},
                            {40, 3}});
    EXPECT_TRUE(same_scale(timed));
}

} // namespace
} // namespace kvizbor
