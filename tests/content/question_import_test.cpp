// Importing GIFT and Aiken files: each construct read from the smallest file that shows it, each
// fault with its line, and the way back (bank -> GIFT -> bank) leaving the questions unchanged.
// A test needs five questions: every case is followed by plain filler questions with the same
// number of answers, so the case's own lines keep their numbers.

#include "support/qstring_printer.h"

#include "content/authored_test.h"
#include "content/question_bank.h"
#include "content/question_import.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

// Feeds small GIFT and Aiken texts to the importer and checks what comes out: the questions read,
// the faults with their lines, or the same test after a trip through a bank folder and an export.
// The two tables of cases drive one parameterised test each, which appends filler questions after
// the case. The filler has to match the case in its number of answers, because an import refuses
// questions that differ in it. The later tests make whole files out of filler alone, and the last
// ones run the command line tool on files in a temporary folder and look at its exit code, its
// messages and the folder it leaves.
QByteArray gift_filler(int answers, int count = 4)
{
    QByteArray text;
    for (int q = 0; q < count; ++q) {
        text += "\nПълнеж {=1";
        for (int a = 2; a <= answers; ++a)
            text += " ~" + QByteArray::number(a);
        text += "}\n";
    }
    return text;
}

QByteArray aiken_filler(int answers, int count = 4)
{
    QByteArray text;
    for (int q = 0; q < count; ++q) {
        text += "\nПълнеж\n";
        for (int a = 0; a < answers; ++a)
            text += char('A' + a) + QByteArray(". ") + QByteArray::number(a + 1) + '\n';
        text += "ANSWER: A\n";
    }
    return text;
}

// Options stay empty, so the subject, topic, author and code come from the data lines in the text
// or, failing those, from defaults. The topic and the code default to the file's name, which is
// why a test that compares them has to choose its path with care.
Import_Result import_text(Question_Format format, const QByteArray& text,
                          const QString& path = QStringLiteral("въпроси.gift"))
{
    return import_questions(text, path, format, Test_Options{});
}

// One line per fault, for failure messages: a test that expected no fault then shows which ones it
// got.
QString faults_text(const std::vector<Bank_Error>& faults)
{
    QStringList lines;
    for (const Bank_Error& fault : faults)
        lines.append(error_text(fault));
    return lines.join(u'\n');
}

// A case's description as a test name: every character but letters and digits becomes '_'.
template <typename Case> std::string test_name(const testing::TestParamInfo<Case>& test)
{
    // GoogleTest takes only ASCII letters, digits and '_' in a parameter's name and refuses two
    // equal names in one suite. Two cases whose descriptions differ in punctuation alone would
    // therefore clash.
    std::string name = test.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// What one question must read as. The fields are filled by position, so a case that sets the
// weight has to give all the fields before it. All strings are UTF-8.
struct Construct_Case {
    const char* name;
    Question_Format format;
    const char* source;
    const char* text;
    std::vector<const char*> answers;
    // Seven characters whatever the number of answers, 1 at the place of each right one. For the
    // answers 2, 4, 3 with the first two right it is 1100000.
    const char* key;
    // The expected lines in order, starting with the one that restates the right answer.
    std::vector<const char*> explanation;
    // The weight of a question that has no weight comment before it.
    const char* weight = "1";
};

QStringList texts(const std::vector<const char*>& items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

constexpr auto Gift = Question_Format::Gift;
constexpr auto Aiken = Question_Format::Aiken;

// Answers keep the file's order, while the explanation is put in an order of its own: the
// restatement, the right answer's feedback, the general feedback or the wrong answers' feedback,
// each of these led by its answer. So {~b #не е b =a #защото a ~c} has answers b, a, c and key
// 0100000, and explains a before b. A general feedback that opens with a restatement takes the
// place of the generated one. With percentages, an answer above zero is right: %33.33333% is, %0%
// and %-50% are not.
const Construct_Case construct_cases[] = {
    {"single right answer",
     Gift,
     "Колко е 2 + 2? {=4 ~3 ~5}",
     "Колко е 2 + 2?",
     {"4", "3", "5"},
     "1000000",
     {"Верен отговор: 4"}},
    {"several right answers by percentage",
     Gift,
     "Кои са четни? {~%50%2 ~%50%4 ~%-100%3}",
     "Кои са четни?",
     {"2", "4", "3"},
     "1100000",
     {"Верни отговори: 2; 4"}},
    {"a fractional percentage is right",
     Gift,
     "Q {~%33.33333%a ~%-50%b ~%0%c}",
     "Q",
     {"a", "b", "c"},
     "1000000",
     {"Верен отговор: a"}},
    {"true",
     Gift,
     "Земята е кръгла. {T}",
     "Земята е кръгла.",
     {"Вярно", "Невярно"},
     "1000000",
     {"Верен отговор: Вярно"}},
    {"false written out",
     Gift,
     "Луната свети сама. {FALSE}",
     "Луната свети сама.",
     {"Вярно", "Невярно"},
     "0100000",
     {"Верен отговор: Невярно"}},
    {"true/false feedback: first for a wrong answer, then for the right one",
     Gift,
     "Q {TRUE#Не е така.#Точно.}",
     "Q",
     {"Вярно", "Невярно"},
     "1000000",
     {"Верен отговор: Вярно", "Точно.", "Невярно: Не е така."}},
    {"title is left out",
     Gift,
     "::Събиране::Колко е 1 + 1? {=2 ~3}",
     "Колко е 1 + 1?",
     {"2", "3"},
     "1000000",
     {"Верен отговор: 2"}},
    {"answer feedback, right first, then the wrong ones by their answer",
     Gift,
     "Q {~b #не е b =a #защото a ~c}",
     "Q",
     {"b", "a", "c"},
     "0100000",
     {"Верен отговор: a", "защото a", "b: не е b"}},
    {"general feedback after the restatement",
     Gift,
     "Q {=a ~b ####Обяснение.\\nВтори ред.}",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a", "Обяснение.", "Втори ред."}},
    {"a restating general feedback comes before the right answer's feedback",
     Gift,
     "Q {=a #защото ~b ####Верен отговор: a\\nОще.}",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a", "защото", "Още."}},
    {"general feedback that restates the answer itself",
     Gift,
     "Q {=a ~b ####НЕверен отговор: b\\n   отстъп}",
     "Q",
     {"a", "b"},
     "1000000",
     {"НЕверен отговор: b", "   отстъп"}},
    {"comments and a category",
     Gift,
     "// бележка\n$CATEGORY: $course$/top/Дроби\n// още\nQ {=a ~b}",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"}},
    {"escapes",
     Gift,
     "\\~ \\= \\# \\{ \\} \\: \\\\ край\\nнов ред {=\\=1 ~a\\#b}",
     "~ = # { } : \\ край нов ред",
     {"=1", "a#b"},
     "1000000",
     {"Верен отговор: =1"}},
    {"plain text keeps its tags",
     Gift,
     "[plain]<b>x</b> {=a ~b}",
     "<b>x</b>",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"}},
    {"html reduced to plain text, answers and feedback too",
     Gift,
     "[html]<p>a &amp; b &lt;c&gt;&#1046;</p> {=<i>да</i>#<b>Да</b><br>нов ~не}",
     "a & b <c>Ж",
     {"да", "не"},
     "1000000",
     {"Верен отговор: да", "Да", "нов"}},
    {"escapes in true/false feedback",
     Gift,
     "Q {F #Не, не е\\# точно #Правилно}",
     "Q",
     {"Вярно", "Невярно"},
     "0100000",
     {"Верен отговор: Невярно", "Правилно", "Вярно: Не, не е# точно"}},
    {"named and numeric html entities, each decoded once",
     Gift,
     "[html]a&mdash;b &laquo;ц&raquo; &euro;&#x3C0;&#960;&hellip; &amp;lt; &bogus; &#0; {=&copy; "
     "~b}",
     "a—b «ц» €ππ… &lt; &bogus; &#0;",
     {"©", "b"},
     "1000000",
     {"Верен отговор: ©"}},
    {"markdown keeps underscores inside words",
     Gift,
     "[markdown]snake_case и дума_дума, _наклонено_, __удебелено__ и *ек*ран {=my_var ~b}",
     "snake_case и дума_дума, наклонено, удебелено и екран",
     {"my_var", "b"},
     "1000000",
     {"Верен отговор: my_var"}},
    {"old Mac line ends",
     Gift,
     "// weight: 2\r::T::\rQ\r{=a\r~b\r####x\\ny}\r",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a", "x", "y"},
     "2"},
    {"only the first marker is one",
     Gift,
     "[plain][html]<b>x</b> {=[plain][markdown]**a** ~b}",
     "[html]<b>x</b>",
     {"[markdown]**a**", "b"},
     "1000000",
     {"Верен отговор: [markdown]**a**"}},
    {"markdown reduced to plain text",
     Gift,
     "[markdown]**Удебелено**, _наклонено_, `код` и [връзка](http://x) {=a ~b}",
     "Удебелено, наклонено, код и връзка",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"}},
    {"question and answers over several lines",
     Gift,
     "::Име::\nПърви ред\nвтори ред {\n  =a\n  ~b\n}",
     "Първи ред втори ред",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"}},
    {"missing word",
     Gift,
     "Слънцето изгрява от {=изток ~запад} всяка сутрин.",
     "Слънцето изгрява от _____ всяка сутрин.",
     {"изток", "запад"},
     "1000000",
     {"Верен отговор: изток"}},
    {"weight comment before the question",
     Gift,
     "// weight: 2.5\nQ {=a ~b}",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"},
     "2.5"},
    {"blank lines and BOM with CR LF",
     Gift,
     "\xEF\xBB\xBF\r\n\r\nQ {=a\r\n~b}\r\n\r\n\r\n",
     "Q",
     {"a", "b"},
     "1000000",
     {"Верен отговор: a"}},
    {"six answers",
     Gift,
     "Q {~1 ~2 ~3 ~4 ~5 =6}",
     "Q",
     {"1", "2", "3", "4", "5", "6"},
     "0000010",
     {"Верен отговор: 6"}},
    {"aiken with points",
     Aiken,
     "Колко е 2 + 2?\nA. 3\nB. 4\nC. 5\nANSWER: B",
     "Колко е 2 + 2?",
     {"3", "4", "5"},
     "0100000",
     {"Верен отговор: 4"}},
    {"aiken with brackets, CR LF and a BOM",
     Aiken,
     "\xEF\xBB\xBFQ\r\nA) а\r\nB) б\r\nANSWER: A\r\n",
     "Q",
     {"а", "б"},
     "1000000",
     {"Верен отговор: а"}},
    {"any character the window shows, windows-1251 or not",
     Gift,
     "Ускорението е Δv / Δt, π ≈ 3.14 {=√4 \\= 2² / 2 ~😀 ####Виж ✓ и ѝ}",
     "Ускорението е Δv / Δt, π ≈ 3.14",
     {"√4 = 2² / 2", "😀"},
     "1000000",
     {"Верен отговор: √4 = 2² / 2", "Виж ✓ и ѝ"}},
    {"aiken up to F",
     Aiken,
     "Q\nA. 1\nB. 2\nC. 3\nD. 4\nE. 5\nF. 6\nANSWER: F",
     "Q",
     {"1", "2", "3", "4", "5", "6"},
     "0000010",
     {"Верен отговор: 6"}},
};

class content_import_construct : public testing::TestWithParam<Construct_Case> {};

TEST_P(content_import_construct, reads_the_question)
{
    const Construct_Case& c = GetParam();
    // The filler takes its number of answers from the case, so a case with six answers gets four
    // more questions with six.
    const auto answers = int(c.answers.size());
    // The added line end closes the case's last line. The filler opens with another, which makes
    // the blank line that parts two questions.
    const QByteArray source = QByteArray(c.source) + "\n" +
                              (c.format == Gift ? gift_filler(answers) : aiken_filler(answers));
    const Import_Result result = import_text(c.format, source);
    // Stops here on a fault, since the checks below read the first question and a refused file
    // need not have one.
    ASSERT_TRUE(result.faults.empty()) << faults_text(result.faults).toStdString();
    // The case's own question and the four of the filler. A case read as two questions, or joined
    // to the filler, changes the count.
    ASSERT_EQ(result.test.questions.size(), 5u);
    const Authored_Question& q = result.test.questions.front();
    EXPECT_EQ(q.text, QString::fromUtf8(c.text));
    EXPECT_EQ(q.answers, texts(c.answers));
    EXPECT_EQ(answer_key(q.right), QString::fromUtf8(c.key));
    EXPECT_EQ(q.explanation, texts(c.explanation));
    EXPECT_EQ(q.weight, QString::fromUtf8(c.weight));
}

// With the empty prefix a case runs under the suite's plain name, as
// content_import_construct.reads_the_question/single_right_answer.
INSTANTIATE_TEST_SUITE_P(, content_import_construct, testing::ValuesIn(construct_cases),
                         test_name<Construct_Case>);

// One faulty text with the fault it must bring. The number of answers for the filler is given
// apart, since a faulty question may have none that can be counted.
struct Fault_Case {
    const char* name;
    Question_Format format;
    QByteArray source; // filler questions follow unless the case is about the count
    int answers_in_filler;
    // Counted from 1 in the case's own text, which stands first in the file.
    int line;
    // A part of the message, in UTF-8, long enough to tell this fault from others the same text
    // may bring.
    const char* message_part;
};

const Fault_Case fault_cases[] = {
    {"matching", Gift, "// x\nQ {=a -> 1 =b -> 2}", 2, 2, "„съпоставяне“"},
    {"numerical", Gift, "Q {#3:0.5}", 2, 1, "„числов отговор“"},
    {"short answer", Gift, "Q {=Париж =париж}", 2, 1, "„кратък отговор“"},
    {"essay", Gift, "Q {}", 2, 1, "„есе (свободен отговор)“"},
    {"cloze", Gift, "Q {1:MULTICHOICE:=a~b}", 2, 1, "„вградени отговори (cloze)“"},
    {"two blanks in one question", Gift, "Q {=a ~b} и {=c ~d}", 2, 1, "„вградени отговори"},
    {"description without answers", Gift, "Само текст", 2, 1, "„описание"},
    {"no right answer", Gift, "Q\n{~a ~b}", 2, 2, "няма верен отговор"},
    {"seven answers", Gift, "Q {=1 ~2 ~3 ~4 ~5 ~6 ~7}", 2, 1, "има 7 отговора"},
    {"one answer", Gift, "Q {~%100%a}", 2, 1, "има 1 отговора"},
    {"an empty answer", Gift, "Q {=a ~}", 2, 1, "празен отговор"},
    {"another number of answers, named", Gift, "Q {=a ~b ~c}", 2, 1,
     "въпрос 1 (ред 1) има 3 отговора, а въпрос 2 (ред 3) и още 3 въпроса имат по 2"},
    {"a control character the window cannot show, on its own line", Gift,
     "Q\n{=a ~b\n####Виж \x07}", 2, 3, "знакът U+0007"},
    {"unclosed brace", Gift, "Q {=a ~b\n\nПълнеж {=1 ~2}", 2, 1, "липсва затварящата }"},
    {"unclosed title", Gift, "::Име Q {=a ~b}", 2, 1, "липсва затварящото ::"},
    {"a faulty weight", Gift, "// weight: две\nQ {=a ~b}", 2, 1, "тежестта е число"},
    {"a faulty percentage", Gift, "Q {~%половин%a =b}", 2, 1, "процентът"},
    {"an equals sign beside a percentage, at the answer that mixes them", Gift, "Q {=a\n~%50%b ~c}",
     3, 2, "отговор с = и отговор с процент"},
    {"a percentage before an equals sign", Gift, "Q {~%50%a ~c =b}", 3, 1,
     "отговор с = и отговор с процент"},
    {"two equals signs", Gift, "Q {=a ~c\n=b}", 3, 2, "два отговора с ="},
    {"a data line given twice", Gift, "// kvizbor-topic: a\n// kvizbor-topic: b\nQ {=a ~b}", 2, 2,
     "се повтаря: вече е даден на ред 1"},
    {"text before the first answer", Gift, "Q {a =b ~c}", 3, 1, "започва с = (верен) или ~"},
    {"not UTF-8", Gift, "Q {=a ~b}\n\xE0\xE1 {=a ~b}", 2, 2, "UTF-8"},
    {"windows-1251 from the first line", Aiken, "\xC2\xFA\xEF\xF0\xEE\xF1\nA. 1\nB. 2\nANSWER: A",
     2, 1, "вероятно е в windows-1251; запишете го като UTF-8"},
    {"aiken without ANSWER", Aiken, "Q\nA. 1\nB. 2\n\nR\nA. 1\nB. 2\nANSWER: A", 2, 1,
     "няма ред ANSWER:"},
    {"aiken without options", Aiken, "Q\nANSWER: A", 2, 1, "въпросът има 0 отговора"},
    {"aiken ANSWER beyond the options", Aiken, "Q\nA. 1\nB. 2\nANSWER: C", 2, 4, "от A до B"},
    {"aiken options out of order", Aiken, "Q\nA. 1\nC. 2\nANSWER: A", 2, 3, "очаква се отговор B"},
    {"aiken beyond F", Aiken, "Q\nA. 1\nB. 2\nC. 3\nD. 4\nE. 5\nF. 6\nG. 7\nANSWER: A", 2, 2,
     "има 7 отговора"},
};

class content_import_fault : public testing::TestWithParam<Fault_Case> {};

// The letters of a Bulgarian text as windows-1251 saves them; the rest is ASCII.
QByteArray windows_1251(const QByteArray& utf8)
{
    QByteArray bytes;
    // Windows-1251 holds А to я at 0xC0 to 0xFF in the order Unicode has them, so the distance
    // from А carries over: П is 15 places after А and becomes 0xCF. Other characters go through
    // Latin-1, where one that has no place turns into a zero byte, so the text may hold only these
    // letters and ASCII.
    for (const QChar c : QString::fromUtf8(utf8))
        bytes += c >= u'А' && c <= u'я' ? char(0xC0 + (c.unicode() - u'А')) : c.toLatin1();
    return bytes;
}

// A whole file saved in windows-1251 is one fault at its first letter, with none that follow
// from lines read as empty (a weight without a question, too few questions).
TEST(content_import_fault_file, a_windows_1251_file_is_one_fault)
{
    const struct {
        Question_Format format;
        QByteArray text;
        int line;
    } cases[] = {
        {Gift, "// weight: 2\n" + gift_filler(2, 5), 3},
        {Aiken, aiken_filler(2, 5), 2},
    };
    for (const auto& c : cases) {
        const Import_Result result = import_text(c.format, windows_1251(c.text));
        // Exactly one fault is the point here. The table of single faults only asks that the
        // expected one be among those found.
        ASSERT_EQ(result.faults.size(), 1u) << faults_text(result.faults).toStdString();
        EXPECT_EQ(result.faults[0].line, c.line);
        EXPECT_TRUE(result.faults[0].text.contains(QStringLiteral("ред %1 е първият").arg(c.line)))
            << result.faults[0].text.toStdString();
    }
}

TEST_P(content_import_fault, names_its_line)
{
    const Fault_Case& c = GetParam();
    const QByteArray source =
        c.source + "\n" +
        (c.format == Gift ? gift_filler(c.answers_in_filler) : aiken_filler(c.answers_in_filler));
    // A folder and Cyrillic letters in the path show that a fault carries the path just as it was
    // passed in.
    const QString path = QStringLiteral("/т/въпроси.gift");
    const Import_Result result = import_text(c.format, source, path);
    // Searches all faults, because one mistake can bring others: a question with seven answers
    // also differs from its filler, which has two. File, line and message must match in the same
    // fault.
    EXPECT_TRUE(std::any_of(result.faults.begin(), result.faults.end(),
                            [&](const Bank_Error& fault) {
                                return fault.file == path && fault.line == c.line &&
                                       fault.text.contains(QString::fromUtf8(c.message_part));
                            }))
        << "expected line " << c.line << ": " << c.message_part << "\n got:\n"
        << faults_text(result.faults).toStdString();
}

INSTANTIATE_TEST_SUITE_P(, content_import_fault, testing::ValuesIn(fault_cases),
                         test_name<Fault_Case>);

// A file in UTF-16 or UTF-32 is said to be so, with or without its byte order mark, and a file
// with old Mac line ends (CR alone) reads as any other.
TEST(content_import_file, encodings_and_line_ends)
{
    // Five questions make a complete test, so the encoding is the only reason to refuse the file.
    // The text goes through QString because the encoders take UTF-16 input.
    const QString text = QString::fromUtf8(gift_filler(2, 5));
    const auto utf16 = [&](QSysInfo::Endian order, bool mark) {
        QStringEncoder encoder(order == QSysInfo::LittleEndian ? QStringEncoder::Utf16LE
                                                               : QStringEncoder::Utf16BE,
                               mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag{});
        // The encoder returns a lazy result that still refers to the encoder, so it has to become
        // bytes before the local encoder is gone.
        return QByteArray(encoder(text));
    };
    // Both byte orders are covered for UTF-16, each with and without a mark. The message names
    // only the family, hence the same "UTF-16" for all four.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* encoding;
    } wide[] = {
        {"UTF-16 LE with a mark", utf16(QSysInfo::LittleEndian, true), "UTF-16"},
        {"UTF-16 BE with a mark", utf16(QSysInfo::BigEndian, true), "UTF-16"},
        {"UTF-16 LE without a mark", utf16(QSysInfo::LittleEndian, false), "UTF-16"},
        {"UTF-16 BE without a mark", utf16(QSysInfo::BigEndian, false), "UTF-16"},
        {"UTF-32 LE with a mark",
         QStringEncoder(QStringEncoder::Utf32LE, QStringEncoder::Flag::WriteBom)(text), "UTF-32"},
        {"UTF-32 BE without a mark", QStringEncoder(QStringEncoder::Utf32BE)(text), "UTF-32"},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(c.name);
        const Import_Result result = import_text(Gift, c.bytes);
        ASSERT_EQ(result.faults.size(), 1u) << faults_text(result.faults).toStdString();
        EXPECT_TRUE(result.faults[0].text.contains(
            QStringLiteral("в кодировка %1: запишете го като UTF-8").arg(c.encoding)))
            << result.faults[0].text.toStdString();
        // None of these files is UTF-8 either, but the advice for a file in windows-1251 would
        // send its user the wrong way.
        EXPECT_FALSE(result.faults[0].text.contains(u"windows-1251"));
    }

    // Every LF becomes a CR, so a reader that split at LF alone would see the whole file as a
    // single line.
    const Import_Result mac = import_text(Gift, gift_filler(2, 5).replace('\n', '\r'));
    EXPECT_TRUE(mac.faults.empty()) << faults_text(mac.faults).toStdString();
    EXPECT_EQ(mac.test.questions.size(), 5u);
    const Import_Result aiken = import_text(Aiken, aiken_filler(3, 5).replace('\n', '\r'));
    EXPECT_TRUE(aiken.faults.empty()) << faults_text(aiken.faults).toStdString();
    ASSERT_EQ(aiken.test.questions.size(), 5u);
    // The last question has all its three answers, so the lines were told apart right to the end
    // of the file.
    EXPECT_EQ(aiken.test.questions[4].answers.size(), 3);
}

TEST(content_import_count, five_to_seventy_questions)
{
    const Import_Result four = import_text(Gift, gift_filler(2, 4));
    ASSERT_EQ(four.faults.size(), 1u);
    EXPECT_EQ(four.faults[0].line, 8); // the last line of the file
    EXPECT_TRUE(four.faults[0].text.contains(u"поне 5 въпроса, а файлът има 4"))
        << four.faults[0].text.toStdString();

    EXPECT_TRUE(import_text(Gift, gift_filler(2, 70)).faults.empty());

    const Import_Result many = import_text(Gift, gift_filler(2, 71));
    ASSERT_EQ(many.faults.size(), 1u);
    EXPECT_EQ(many.faults[0].line, 2 + 2 * 70); // question 71 starts there
    EXPECT_TRUE(many.faults[0].text.contains(u"най-много 70 въпроса, а файлът има 71"));
}

TEST(content_import_data, defaults_and_options)
{
    // With neither options nor data lines, the file's name without folder and extension gives both
    // the topic and the code. The topic keeps it as it is, while the code is put in capital Latin
    // letters with '_' for the blanks: Булеви функции 2 becomes BULEVI_FUNKTSII_2.
    const Import_Result made =
        import_text(Gift, gift_filler(2, 5), QStringLiteral("/x/Булеви функции 2.gift"));
    EXPECT_EQ(made.test.subject, u"Тест ");
    EXPECT_EQ(made.test.topic, u"Тест на тема „Булеви функции 2“");
    EXPECT_EQ(made.test.author, u"Автор на теста: учител");
    EXPECT_EQ(made.test.Test_Id, u"BULEVI_FUNKTSII_2");
    EXPECT_EQ(made.test.instructions, default_instructions());

    Test_Options options;
    options.subject = QStringLiteral("Информатика");
    options.topic = QStringLiteral("Дроби");
    options.author = QStringLiteral("Автор: Иванова");
    options.Test_Id = QStringLiteral("DROBI_7");
    const Import_Result given =
        import_questions(gift_filler(2, 5), QStringLiteral("a.gift"), Gift, options);
    // The option was given without a blank at its end and the import added one.
    EXPECT_EQ(given.test.subject, u"Информатика ");
    EXPECT_EQ(given.test.topic, u"Дроби");
    EXPECT_EQ(given.test.author, u"Автор: Иванова");
    EXPECT_EQ(given.test.Test_Id, u"DROBI_7");
    // A code that was given is not transliterated as one made from a file name is: the Cyrillic Д
    // is refused and named in the message.
    options.Test_Id = QStringLiteral("ДРОБИ 7");
    const Import_Result refused =
        import_questions(gift_filler(2, 5), QStringLiteral("a.gift"), Gift, options);
    ASSERT_EQ(refused.faults.size(), 1u);
    // The fault comes from an option and not from a line of the file, so no line number stands
    // between the file and the message.
    EXPECT_TRUE(error_text(refused.faults[0]).startsWith(u"a.gift: кодът на теста (--id"));
    EXPECT_TRUE(refused.faults[0].text.contains(u"знакът „Д“"))
        << refused.faults[0].text.toStdString();

    // The file's data lines stand where the options say nothing.
    const QByteArray with_data = "// kvizbor-topic: От файла\n// KVIZBOR-CODE: FILE_1\n"
                                 "// kvizbor-instruction: Първо\n" +
                                 gift_filler(2, 5) + "// kvizbor-instruction:\n";
    // The names of the data lines are read in any case, as KVIZBOR-CODE shows. Instructions are
    // gathered in order from the whole file, even after the last question, and one with nothing
    // after the colon is an empty line of the instructions. The author, which the file does not
    // give, still gets its default.
    const Import_Result from_file = import_questions(with_data, QStringLiteral("a.gift"), Gift, {});
    EXPECT_EQ(from_file.test.topic, u"От файла");
    EXPECT_EQ(from_file.test.Test_Id, u"FILE_1");
    EXPECT_EQ(from_file.test.instructions, (QStringList{u"Първо"_qs, QString()}));
    EXPECT_EQ(from_file.test.author, u"Автор на теста: учител");
    Test_Options topic_only;
    topic_only.topic = QStringLiteral("От настройката");
    // The option wins over the file's own topic line.
    EXPECT_EQ(import_questions(with_data, QStringLiteral("a.gift"), Gift, topic_only).test.topic,
              u"От настройката");

    // One letter can give several: Щ becomes SHT and ъ becomes A. The hyphen stays, a name with
    // nothing usable gives TEST, and a long one is cut to 30 characters.
    EXPECT_EQ(test_id_from_name(QStringLiteral("Щъркел-юг")), u"SHTARKEL-YUG");
    EXPECT_EQ(test_id_from_name(QStringLiteral("!!!")), u"TEST");
    EXPECT_EQ(test_id_from_name(QString(40, u'a')).size(), 30);
    // The extension alone decides, in capitals or not, and one that is not known gives no format.
    EXPECT_EQ(format_of(QStringLiteral("a.GIFT")), Gift);
    EXPECT_EQ(format_of(QStringLiteral("a.txt")), Aiken);
    EXPECT_EQ(format_of(QStringLiteral("a.doc")), std::nullopt);
}

// Declared ahead because expect_same_test below calls it.
void expect_same_questions(const Authored_Test& a, const Authored_Test& b);

// The whole test: its data, its instructions and its questions.
void expect_same_test(const Authored_Test& a, const Authored_Test& b)
{
    EXPECT_EQ(a.subject, b.subject);
    EXPECT_EQ(a.topic, b.topic);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.Test_Id, b.Test_Id);
    EXPECT_EQ(a.instructions, b.instructions);
    expect_same_questions(a, b);
}

void expect_same_questions(const Authored_Test& a, const Authored_Test& b)
{
    // Different counts end this helper before the loop, which indexes both lists by the first
    // one's size. Only the helper returns: the test that called it goes on.
    ASSERT_EQ(a.questions.size(), b.questions.size());
    for (std::size_t i = 0; i < a.questions.size(); ++i) {
        // Adds the question's number, counted from 1, to any failure inside the loop.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(a.questions[i].text, b.questions[i].text);
        EXPECT_EQ(a.questions[i].answers, b.questions[i].answers);
        EXPECT_EQ(a.questions[i].right, b.questions[i].right);
        EXPECT_EQ(a.questions[i].weight, b.questions[i].weight);
        EXPECT_EQ(a.questions[i].explanation, b.questions[i].explanation);
    }
}

// Import, write the bank, load it, export it and import the export: the same questions.
TEST(content_import_round_trip, import_export_import)
{
    // Six questions with two answers each, chosen for what an export could get wrong. The answer
    // "%2" after ~%0% starts like a percentage, "a -> b" looks like matching, and "[html]1" starts
    // with what would be a format marker. The explanation with "Ред 3" has an empty line and
    // leading blanks, which must both survive.
    const QByteArray source = "// weight: 2\n::T::[html]<b>Кои</b> са {~%50%a #да ~%50%b #не}\n\n"
                              "Вярно ли е, че a = b? {F#Не, не е.#Да.}\n\n"
                              "// weight: 0.5\nЗнаци \\{ \\} \\~ \\= \\# \\: \\\\ {=a\\:\\:b ~c "
                              "####Ред 1\\n\\n  Ред 3}\n\n"
                              "Q4 {=[plain][html]1 ~%0%%2 #Не.}\n\nQ6 {~%100%a -> b "
                              "~c}\n\n[plain][html]Q5 {=1 ~2 ####Верен отговор: 1}\n";
    // The test's data with what a line of a GIFT comment could spoil: blanks at the ends, "/",
    // quotes, ":" and an empty instruction.
    Test_Options options;
    options.subject = QStringLiteral("Физика / 9 клас");
    options.topic = QStringLiteral("Тест на тема „Скорост: Δv / Δt“");
    options.author = QStringLiteral("Автори: // Иванова, Петров ");
    options.Test_Id = QStringLiteral("FIZ_9-2");
    options.instructions =
        QStringList{u"Добре дошли!"_qs, u"  1. Отстъп"_qs, QString(), u"Успех!"_qs};
    const Import_Result first =
        import_questions(source, QStringLiteral("въпроси.gift"), Gift, options);
    ASSERT_TRUE(first.faults.empty()) << faults_text(first.faults).toStdString();

    QTemporaryDir dir;
    // The folder does not exist yet, so the writer has to make it. It goes away with the temporary
    // folder at the end of the test.
    const QString folder = dir.filePath(QStringLiteral("bank"));
    // A trailing slash names the same folder.
    const std::vector<Bank_Error> written =
        write_bank_folder(first.test, QByteArray("[Rev_Graf(0)]\n|1\n"), folder + u'/');
    ASSERT_TRUE(written.empty()) << faults_text(written).toStdString();
    Bank_Error error;
    const std::optional<Question_Bank> bank = load_bank(folder, &error);
    ASSERT_TRUE(bank) << error_text(error).toStdString();
    const Authored_Test from_bank = authored_from_bank(*bank);
    // Comparing at this point tells a loss in writing or loading the bank from one in the GIFT
    // export that follows.
    expect_same_test(first.test, from_bank);

    // Under another file name, so that no default can stand in for what the file says.
    const Import_Result again =
        import_text(Gift, gift_text(from_bank).toUtf8(), QStringLiteral("друго.gift"));
    ASSERT_TRUE(again.faults.empty())
        << faults_text(again.faults).toStdString() << gift_text(from_bank).toStdString();
    // The bank already equals the first import, so this closes the circle: all three tests are the
    // same.
    expect_same_test(from_bank, again.test);
}

// The subject ends with the blank before "Версия", which the import adds when it is missing: an
// export keeps every blank a subject ends with.
TEST(content_import_round_trip, the_subject_keeps_its_blanks)
{
    // One blank, two blanks and blanks at the front. An export that trimmed the end would pass
    // with one, as the import puts it back, but two would come back as one.
    for (const char16_t* subject : {u"Физика ", u"Физика  ", u"  Физика "}) {
        Authored_Test test = import_text(Gift, gift_filler(2, 5)).test;
        // Set on the finished test and not through the options, so the export gets exactly these
        // blanks.
        test.subject = QString::fromUtf16(subject);
        EXPECT_EQ(import_text(Gift, gift_text(test).toUtf8()).test.subject, test.subject);
    }
}

TEST(content_import_round_trip, the_shipped_bank_through_gift)
{
    Bank_Error error;
    const std::optional<Question_Bank> bank =
        load_bank(QStringLiteral(KVIZBOR_SHIPPED_BANK), &error);
    ASSERT_TRUE(bank) << error_text(error).toStdString();
    const Authored_Test shipped = authored_from_bank(*bank);
    // The default path is въпроси.gift, so a topic or a code left out of the export would come
    // back made from that name and fail the comparison.
    const Import_Result again = import_text(Gift, gift_text(shipped).toUtf8());
    ASSERT_TRUE(again.faults.empty()) << faults_text(again.faults).toStdString();
    expect_same_test(shipped, again.test);
}

TEST(content_bank_writer, leaves_a_folder_in_use_alone)
{
    QTemporaryDir dir;
    // The temporary QFile closes at the end of the statement and leaves an empty file behind. Even
    // that is enough for the folder to count as in use.
    QFile(dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    const Import_Result imported = import_text(Gift, gift_filler(2, 5));
    const std::vector<Bank_Error> faults =
        write_bank_folder(imported.test, QByteArray("[Rev_Graf(0)]\n|1\n"), dir.path());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].text.contains(u"не е празна"));
    // The refusal must come before anything is written. Hidden files are listed too, so one left
    // half written would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
}

// The tool: a faulty file prints FILE:LINE: messages, exits 1 and writes no folder.
TEST(content_kvizbor_bank_import, a_faulty_file_writes_nothing)
{
    QTemporaryDir dir;
    const QString gift = dir.filePath(QStringLiteral("тест.gift"));
    QFile file(gift);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Q {=a ~b}\n\nR {~a ~b}\n" + gift_filler(2, 3));
    file.close();
    const QString folder = dir.filePath(QStringLiteral("bank"));
    QProcess tool;
    // The arguments go as a list and not through a shell, so a path with blanks or Cyrillic
    // letters arrives whole.
    tool.start(QStringLiteral(KVIZBOR_BANK_TOOL),
               {QStringLiteral("import"), gift, QStringLiteral("-o"), folder});
    // False after 30 seconds and also when the tool could not be started. Without this check the
    // exit code below would mean nothing.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString output = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(output.startsWith(gift + QStringLiteral(":3: въпросът няма верен отговор")))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The one entry is the GIFT file itself, so neither the bank nor a temporary file or folder is
    // left beside it.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        1);

    tool.start(QStringLiteral(KVIZBOR_BANK_TOOL), {QStringLiteral("--help")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString help = QString::fromUtf8(tool.readAllStandardOutput());
    // The blanks on both sides match a command in the indented list, not the same word inside a
    // sentence of the help.
    for (const char16_t* command : {u"  check ", u"  import ", u"  export ", u"  pack "})
        EXPECT_TRUE(help.contains(QString::fromUtf16(command))) << help.toStdString();
}

// The instructions file is read as the question file is: a file in windows-1251 is refused with
// the same message and writes nothing, and CR alone ends a line.
TEST(content_kvizbor_bank_import, the_instructions_are_read_as_the_question_file)
{
    QTemporaryDir dir;
    // Returning destroys the QFile, which flushes and closes it, so the tool finds the whole text.
    // A failed open is only an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString gift = write("тест.gift", gift_filler(2, 5));
    const QString folder = dir.filePath(QStringLiteral("bank"));
    // Both runs write to the same folder, so the refused one has to come first and leave nothing:
    // a bank already there would stand in the way of the second.
    const auto import = [&](const QString& instructions) {
        QProcess tool;
        tool.start(QStringLiteral(KVIZBOR_BANK_TOOL),
                   {QStringLiteral("import"), gift, QStringLiteral("-o"), folder,
                    QStringLiteral("--instructions"), instructions});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return std::pair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardError()));
    };

    const QString old = write("указания-1251.txt", windows_1251("Добре дошли!\nУспех!\n"));
    const auto [refused, message] = import(old);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(
        message.startsWith(old + QStringLiteral(":1: файлът не е записан в кодировка UTF-8")))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Two CRs in a row make an empty line, which is kept between instructions and dropped at the
    // end: the text gives four lines, the third of them empty.
    const QString mac = write("указания.txt", "Добре дошли!\rВторо\r\rУспех!\r\r");
    const auto [status, output] = import(mac);
    ASSERT_EQ(status, 0) << output.toStdString();
    Bank_Error error;
    const std::optional<Question_Bank> bank = load_bank(folder, &error);
    ASSERT_TRUE(bank) << error_text(error).toStdString();
    EXPECT_EQ(authored_from_bank(*bank).instructions,
              (QStringList{u"Добре дошли!"_qs, u"Второ"_qs, QString(), u"Успех!"_qs}));
}

} // namespace
