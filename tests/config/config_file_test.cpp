// The configuration record reader and its two unscrambling routines, against hand-built files.

#include "common/code_page.h"
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>
#include <vector>

namespace kvizbor {
namespace {

// The same blank field means different things by record: in 54 to 59 its blank length character is
// damage, while in a grading record it reads as an empty text and is skipped.
const QByteArray blank_field(Config_Text_Size, ' ');

// A file of records built one field at a time. Every record starts as 0.0 and a blank field,
// records 54 to 59 with an empty scrambled text (a blank length character would be damage).
class Test_File {
public:
    // Records are numbered from 1, so record r starts at byte (r - 1) * Config_Record_Size of the
    // file.
    explicit Test_File(int records)
    {
        for (int r = 1; r <= records; ++r) {
            QByteArray record(Config_Record_Size, '\0');
            records_.push_back(record);
            field(r, r >= 54 && r <= 59 ? Scramble_Text(u"") : blank_field);
        }
    }
    // The lowest byte is written first by shifting, not by copying memory, so the file is
    // little-endian on any machine.
    Test_File& value(int r, double value)
    {
        auto bits = std::bit_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8)
            records_.at(r - 1)[i] = static_cast<char>(bits & 0xFF);
        return *this;
    }
    // The field must be exactly Config_Text_Size bytes long, because replace() would otherwise
    // stretch or shrink the record and shift those after it. A record number outside the file
    // makes at() throw.
    Test_File& field(int r, const QByteArray& field)
    {
        records_.at(r - 1).replace(Config_Text_Offset, Config_Text_Size, field);
        return *this;
    }
    // This and grade() use the encoders under test, so the file tests lean on config_scramble to
    // pin those encoders first.
    Test_File& text(int r, const QString& text) { return field(r, Scramble_Text(text)); }
    Test_File& grade(int r, const QString& text) { return field(r, Fn_Encrypt(text)); }
    QByteArray bytes() const
    {
        QByteArray file;
        for (const QByteArray& record : records_)
            file.append(record);
        return file;
    }

private:
    std::vector<QByteArray> records_;
};

const QString text_34 = QStringLiteral("Тест по булеви функции, тема 5 (Я)");

// Round trips alone would still pass if encoder and decoder were changed alike, so the expected
// bytes here are written by hand.
TEST(config_scramble, KnownFieldsPinTheConstants)
{
    // "AB" is stored back to front, each character raised by 5 + 2 * position.
    QByteArray ab = blank_field;
    // The last character comes first: B, code 66, is stored as 73, and A, code 65, as 74. Offset
    // 34 holds the length added to the character '0'.
    ab[0] = 'B' + 7;
    ab[1] = 'A' + 9;
    ab[34] = '2';
    EXPECT_EQ(Scramble_Text(u"AB"), ab);
    EXPECT_EQ(Unscramble_Text(ab), u"AB");

    // "я" is code 255: raised by 7 it wraps to 6, and reading adds the 256 back.
    QByteArray ya = blank_field;
    ya[0] = 6;
    ya[34] = '1';
    EXPECT_EQ(Scramble_Text(u"я"), ya);
    EXPECT_EQ(Unscramble_Text(ya), u"я");

    // "ab" xor 0x55 is "47", stored back to front after blanks and the filler.
    const QByteArray grade = QByteArray(33, ' ') + "#74";
    EXPECT_EQ(Fn_Encrypt(u"ab"), grade);
    EXPECT_EQ(Fn_Decrypt(grade), u"ab");
}

TEST(config_scramble, RoundTripsEveryTextThatFits)
{
    // These 32 letters all wrap when scrambled: stored place p holds code 256 - p, which is raised
    // to 261 + p, running from 262 to 293.
    const QString all_upper_half = [] {
        QString text;
        for (int code = 0xE0; code <= 0xFF; ++code)
            text.append(char_1251(static_cast<unsigned char>(code)));
        return text;
    }();
    // In the xor layout uuu u is stored with a blank directly after the filler. Only the filler
    // separates it from the padding, so a decoder that merely trimmed blanks would lose a
    // character.
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("1.36"),
        QStringLiteral("ZX_TEMA5"),
        QStringLiteral("zx_tema5"),
        QStringLiteral("Среден (3.00)"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("uuu u"), // 'u' xor 0x55 is a blank
        QStringLiteral("#"),
        all_upper_half.left(Scramble_Max_Length),
        text_34,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_LE(text.size(), Scramble_Max_Length);
        const QByteArray scrambled = Scramble_Text(text);
        ASSERT_EQ(scrambled.size(), Config_Text_Size);
        EXPECT_EQ(scrambled[34], static_cast<char>('0' + text.size()));
        EXPECT_EQ(scrambled[35], ' ');
        for (int i = static_cast<int>(text.size()); i < Scramble_Max_Length; ++i)
            EXPECT_EQ(scrambled[i], ' ') << "character " << i + 1;
        bool ok = false;
        EXPECT_EQ(Unscramble_Text(scrambled, &ok), text);
        EXPECT_TRUE(ok);

        const QByteArray encrypted = Fn_Encrypt(text);
        ASSERT_EQ(encrypted.size(), Config_Text_Size);
        EXPECT_EQ(Fn_Decrypt(encrypted), text);
    }
    // The xor layout spends one byte on its filler and none on a length, so it takes 35 characters
    // where the scrambled layout stops at 34.
    const QString text_35 = text_34 + u'!';
    EXPECT_EQ(Fn_Decrypt(Fn_Encrypt(text_35)), text_35);
}

TEST(config_scramble, BrokenLengthCharacterIsReported)
{
    struct Case {
        char length;
        bool usable;
    };
    for (const Case c : {Case{'0', true}, Case{'0' + 34, true}, Case{'0' + 35, false},
                         Case{'/', false}, Case{' ', false}, Case{'\xFF', false}}) {
        QByteArray field = blank_field;
        field[34] = c.length;
        // This starts as the opposite of the expected answer, so a call that leaves it alone
        // fails. Lengths from '0' to '0' + 34 are accepted, and the neighbours on both sides are
        // refused.
        bool ok = !c.usable;
        const QString text = Unscramble_Text(field, &ok);
        EXPECT_EQ(ok, c.usable) << "length character " << int(c.length);
        if (!c.usable) {
            EXPECT_TRUE(text.isEmpty());
        }
    }
    bool ok = true;
    EXPECT_TRUE(Unscramble_Text(QByteArray(10, '5'), &ok).isEmpty());
    EXPECT_FALSE(ok);
}

TEST(config_scramble, BlankGradingFieldReadsEmpty)
{
    EXPECT_EQ(Fn_Decrypt(blank_field), QString());
    EXPECT_EQ(Fn_Decrypt(Fn_Encrypt(u"")), QString());
}

// A file may hold no record at all, or 83 of them in 3984 bytes. -48 divides evenly by 48, so a
// negative length has to be refused on its own account.
TEST(config_file, LengthMustBeWholeRecords)
{
    for (const auto& [length, usable] : std::vector<std::pair<qint64, bool>>{{0, true},
                                                                             {48, true},
                                                                             {96, true},
                                                                             {3984, true},
                                                                             {47, false},
                                                                             {49, false},
                                                                             {-48, false}})
        EXPECT_EQ(config_length_usable(length), usable) << length;
}

TEST(config_file, EmptyFileLeavesEverythingAtZero)
{
    const Config_Data data = read_config_records(QByteArrayView(), u"ZX_TEMA5");
    EXPECT_EQ(data.settings, Test_Settings{});
    EXPECT_EQ(data.scale.last, 0);
    EXPECT_EQ(data.Mismatch_Code, 0);
    EXPECT_FALSE(data.damaged);
    for (const QString& text : data.texts)
        EXPECT_TRUE(text.isEmpty());
}

// The 16-bit range applies to the rounded value: 32767.4 becomes 32767 and -32768.5 goes to the
// even -32768, so both fit, while 32767.5 would round to 32768.
TEST(config_file, SettingsRoundHalvesToEven)
{
    struct Case {
        double value;
        std::int16_t setting;
    };
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}, Case{-1.5, -2}, Case{7.0, 7},
                         Case{0.49, 0}, Case{32767.4, 32767}, Case{-32768.5, -32768}}) {
        const Config_Data data = read_config_records(Test_File(1).value(1, c.value).bytes(), u"");
        EXPECT_EQ(data.settings[setting::shuffle_questions], c.setting) << c.value;
        EXPECT_FALSE(data.damaged) << c.value;
    }
}

TEST(config_file, SettingsComeFromLittleEndianDoubles)
{
    Test_File file(70);
    file.value(70, 69.0);
    QByteArray bytes = file.bytes();
    const char one[8] = {0, 0, 0, 0, 0, 0, '\xF0', '\x3F'}; // 1.0
    // Record 37 is overwritten with raw bytes and not through value(), so that the byte order is
    // checked against something other than the test's own helper. Record r lands in settings[r -
    // 1], as record 70 shows too.
    bytes.replace(36 * Config_Record_Size, 8, QByteArray(one, 8));
    const Config_Data data = read_config_records(bytes, u"");
    EXPECT_EQ(data.settings[setting::results_output], 1);
    EXPECT_EQ(data.settings[69], 69);
}

TEST(config_file, ValueOutsideSixteenBitsIsDamage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double value : {nan, inf, -inf, 32767.5, -32769.0, 1e300, -1e300}) {
        // Damage in record 12 leaves only its own setting at 0. Records 2 and 11, on either hand
        // of the range read before it, keep 5 and 3, so one bad value does not cost the rest.
        const Config_Data data = read_config_records(
            Test_File(12).value(2, 5.0).value(12, value).value(11, 3.0).bytes(), u"");
        EXPECT_TRUE(data.damaged) << value;
        EXPECT_EQ(data.damaged_record, 12) << value;
        EXPECT_FALSE(data.damage_reason.isEmpty());
        EXPECT_EQ(data.settings[setting::weight_tooltip], 0);
        EXPECT_EQ(data.settings[setting::shuffle_answers], 5);
        EXPECT_EQ(data.settings[setting::help_hints], 3);
    }
    // Beyond record 70 the double is never read, so it cannot be damaged.
    const Config_Data data = read_config_records(Test_File(71).value(71, nan).bytes(), u"");
    EXPECT_FALSE(data.damaged);
}

// Texts are counted from record 54, so record 56 lands in texts[2].
TEST(config_file, BrokenTextLengthIsDamage)
{
    QByteArray too_long = blank_field;
    too_long[34] = '0' + 35;
    for (const QByteArray& field : {too_long, blank_field}) {
        const Config_Data data = read_config_records(Test_File(56).field(56, field).bytes(), u"");
        EXPECT_TRUE(data.damaged);
        EXPECT_EQ(data.damaged_record, 56);
        EXPECT_TRUE(data.texts[2].isEmpty());
    }
}

// The code names the record that differs, and 58 takes precedence over 54 when both do. The
// identifier ignores case, but the version must match to the character, so a trailing blank
// already differs. A mismatch is not damage, and the text that was read is kept.
TEST(config_file, TestIdentifierAndVersionDecideTheMismatch)
{
    struct Case {
        const char* name;
        int records;
        const char16_t* id;
        const char16_t* version;
        int mismatch;
    };
    const Case cases[] = {
        {"fewer than 54 records: nothing compared", 53, u"OTHER", u"9.99", 0},
        {"fewer than 58 records: version never compared", 57, u"ZX_TEMA5", u"9.99", 0},
        {"wrong identifier in 54 of 57 records", 57, u"OTHER", u"9.99", 54},
        {"both right", 59, u"ZX_TEMA5", u"1.36", 0},
        {"identifier in lower case", 58, u"zx_tema5", u"1.36", 0},
        {"version followed by a blank", 58, u"ZX_TEMA5", u"1.36 ", 58},
        {"empty version", 58, u"ZX_TEMA5", u"", 58},
        {"foreign identifier", 58, u"ZX_TEMA6", u"1.36", 54},
        {"both wrong: 58 wins", 83, u"ZX_TEMA6", u"1.35", 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_File file(c.records);
        if (c.records >= 54)
            file.text(54, QString::fromUtf16(c.id));
        if (c.records >= 58)
            file.text(58, QString::fromUtf16(c.version));
        const Config_Data data = read_config_records(file.bytes(), u"ZX_TEMA5");
        EXPECT_EQ(data.Mismatch_Code, c.mismatch);
        EXPECT_FALSE(data.damaged);
        if (c.records >= 54) {
            EXPECT_EQ(data.texts[0], QString::fromUtf16(c.id));
        }
    }
}

TEST(config_file, KeptTextsAreRead)
{
    Test_File file(59);
    file.text(55, QStringLiteral("Учител")).text(59, text_34);
    const Config_Data data = read_config_records(file.bytes(), u"");
    EXPECT_EQ(data.texts[1], u"Учител");
    EXPECT_EQ(data.texts[5], text_34);
}

// The first two characters give the threshold and the text starts at the seventh: 5 xxxxabc gives
// 5 and abc. A 7 in third place is not seen, which leaves the threshold at 0. More than eight
// characters must remain once trailing blanks are dropped, and three leading blanks rule a record
// out although two do not.
TEST(config_file, GradingRecordsFillEntriesWithoutGaps)
{
    struct Case {
        const char* name;
        const char16_t* stored;
        bool usable;
        int threshold;
        const char16_t* grade;
    };
    const Case cases[] = {
        {"written by kvizbor-cfg", u"50% - Среден (3.00)", true, 50, u"Среден (3.00)"},
        {"trailing blanks dropped", u"65% - Добър (4.00)   ", true, 65, u"Добър (4.00)"},
        {"one-digit threshold", u"5 xxxxabc", true, 5, u"abc"},
        {"no number at the start", u"AB----Good", true, 0, u"Good"},
        {"fraction in the threshold", u"9.----Nine", true, 9, u"Nine"},
        {"blanks before a digit", u"  7---abc", true, 0, u"abc"},
        {"exactly 8 characters", u"12345678", false, 0, u""},
        {"8 characters and trailing blanks", u"12345678    ", false, 0, u""},
        {"three leading blanks", u"   4567890", false, 0, u""},
        {"empty", u"", false, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Config_Data data = read_config_records(Test_File(83)
                                                         .grade(71, QStringLiteral("00% - first"))
                                                         .grade(72, QString::fromUtf16(c.stored))
                                                         .grade(73, QStringLiteral("90% - last"))
                                                         .bytes(),
                                                     u"");
        EXPECT_FALSE(data.damaged);
        // An unusable record takes up no entry: with record 72 skipped, record 73 becomes entry 2.
        // Entries are counted from 1.
        const int last = c.usable ? 3 : 2;
        ASSERT_EQ(data.scale.last, last);
        EXPECT_EQ(data.scale.entries[1].text, u"first");
        EXPECT_EQ(data.scale.entries[last].threshold, 90);
        EXPECT_EQ(data.scale.entries[last].text, u"last");
        if (c.usable) {
            EXPECT_EQ(data.scale.entries[2].threshold, c.threshold);
            EXPECT_EQ(data.scale.entries[2].text, QString::fromUtf16(c.grade));
        }
    }
}

// Records 71 to 83 fill entries 1 to 13, and those from 84 on are ignored. The number is padded to
// two digits so that the grade text still starts at the seventh character.
TEST(config_file, ThirteenGradingRecordsAtMostAreRead)
{
    Test_File file(90);
    for (int r = 71; r <= 90; ++r)
        file.grade(r, QStringLiteral("%1% - grade").arg(r - 70, 2, 10, QChar(u'0')));
    const Config_Data data = read_config_records(file.bytes(), u"");
    ASSERT_EQ(data.scale.last, 13);
    EXPECT_EQ(data.scale.entries[13].threshold, 13);
    EXPECT_TRUE(data.scale.entries[14].text.isEmpty());
}

// The first two characters read as -5, which is below zero, so the record is reported and adds no
// entry.
TEST(config_file, NegativeThresholdIsDamage)
{
    const Config_Data data =
        read_config_records(Test_File(75).grade(75, QStringLiteral("-5% - Лош")).bytes(), u"");
    EXPECT_TRUE(data.damaged);
    EXPECT_EQ(data.damaged_record, 75);
    EXPECT_EQ(data.scale.last, 0);
}

// Foreign or broken files must be read without a crash or undefined behaviour (the sanitizer
// build checks the latter): random bytes, and random bytes in the places that matter most.
TEST(config_file, RandomBytesNeverBreakTheReader)
{
    // The fixed seed makes a failure repeatable with the same standard library; another library's
    // distribution may map the numbers differently.
    std::mt19937 random(20240905);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 500; ++round) {
        QByteArray file(90 * Config_Record_Size, '\0');
        for (char& b : file)
            b = static_cast<char>(byte(random));
        if (round % 2 == 1) // usable length characters, so that the texts are decoded too
            for (int r = 54; r <= 59; ++r)
                file[(r - 1) * Config_Record_Size + Config_Text_Offset + 34] =
                    static_cast<char>('0' + byte(random) % 35);
        const Config_Data data = read_config_records(file, u"ZX_TEMA5");
        EXPECT_LE(data.scale.last, 13);
        // The flag and the record number must agree, with 0 standing for no damaged record.
        EXPECT_EQ(data.damaged, data.damaged_record != 0);
        // Two characters cannot spell a threshold above 99.
        for (int k = 1; k <= data.scale.last; ++k)
            EXPECT_LE(data.scale.entries[k].threshold, 99);
    }
}

// The setting is raised to 5 and then held to the question count: 3 of 21 gives 5, 40 of 21 gives
// 21, and 6 of 5 gives 5.
TEST(config_file, MinQuestionsLiesBetweenFiveAndQuestionCount)
{
    struct Case {
        std::int16_t given;
        std::uint8_t questions;
        std::uint8_t counted;
    };
    for (const Case c :
         {Case{3, 21, 5}, Case{12, 21, 12}, Case{40, 21, 21}, Case{0, 21, 5}, Case{-7, 21, 5},
          Case{5, 21, 5}, Case{6, 21, 6}, Case{21, 21, 21}, Case{6, 5, 5}, Case{32767, 70, 70}}) {
        Test_Settings settings{};
        settings[setting::min_questions] = c.given;
        EXPECT_EQ(Compute_Min_Questions(settings, c.questions), c.counted)
            << c.given << " of " << int(c.questions);
    }
}

// A start below 1 becomes 1, and the output setting survives only with drive type 2; the other
// types tried here set it to 0. The corrections do not depend on each other, and the row with
// start 0 and drive 0 needs both.
TEST(config_file, CorrectionsRaiseStartAndDropOutputOffFixedDisk)
{
    struct Case {
        std::int16_t start_question, results_output;
        std::uint8_t drive;
        std::int16_t start, output;
    };
    for (const Case c :
         {Case{0, 1, 2, 1, 1}, Case{-3, 4, 2, 1, 4}, Case{1, 1, 2, 1, 1}, Case{4, 3, 1, 4, 0},
          Case{0, 1, 0, 1, 0}, Case{7, 2, 3, 7, 0}, Case{7, 2, 4, 7, 0}, Case{7, 2, 5, 7, 0}}) {
        Test_Settings settings{};
        settings[setting::start_question] = c.start_question;
        settings[setting::results_output] = c.results_output;
        apply_corrections(settings, c.drive);
        EXPECT_EQ(settings[setting::start_question], c.start);
        EXPECT_EQ(settings[setting::results_output], c.output) << "drive type " << int(c.drive);
    }
}

} // namespace
} // namespace kvizbor
