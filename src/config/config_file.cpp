/*
 * Reads the configuration file's fixed-size records into a Config_Data and converts its two kinds
 * of coded text field in both directions. read_config_records goes through the records in order,
 * and the record number decides whether a setting, a text or a grade is taken. A fault does not
 * stop the reading: mark_damaged notes it in the data and the loop goes on. Unscramble_Text undoes
 * Scramble_Text and Fn_Decrypt undoes Fn_Encrypt, so a change to one of a pair needs the matching
 * change in the other.
 */
#include "config/config_file.h"

#include "common/code_page.h"
#include "common/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace kvizbor {
namespace {

// The double of a record, assembled from little-endian bytes whatever the host's order.
double record_value(QByteArrayView record)
{
    std::uint64_t bits = 0;
    // Starts at the highest byte, so that byte 0 ends in the lowest bits. The cast to unsigned
    // char keeps bytes above 127 from spreading their sign over the bits already gathered.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(record[Config_Value_Offset + i]);
    return std::bit_cast<double>(bits);
}

// The double rounded halves to even, when it fits a signed 16-bit setting.
std::optional<std::int16_t> setting_value(double value)
{
    // Must come before the range test: every comparison with NaN is false, so NaN would pass it
    // and reach the cast.
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    // Tested after rounding: 32767.4 becomes 32767 and is accepted, 32767.5 becomes 32768 and is
    // refused.
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

void mark_damaged(Config_Data& data, int record, QString reason)
{
    // The first fault is kept; later ones may not replace its record number and reason.
    if (data.damaged)
        return;
    data.damaged = true;
    data.damaged_record = record;
    data.damage_reason = std::move(reason);
}

// A grading record accepted into entry `entry`, or false when the record takes no entry.
bool read_grade(Config_Data& data, int record, QByteArrayView field, int entry)
{
    const QString text = Trim_Right(Fn_Decrypt(field));
    // An unused record decrypts to a short or blank text and is passed over without being marked
    // as damage.
    if (text.size() <= 8 || text.left(3) == QLatin1String("   "))
        return false;
    const long long threshold = round_half_even(leading_number(QStringView(text).left(2)));
    if (threshold < 0) {
        mark_damaged(data, record,
                     QStringLiteral("прагът на оценката „%1“ е отрицателен").arg(text.left(2)));
        return false;
    }
    // Two characters give at most 99, so the threshold fits its byte. The grade's wording starts
    // at the seventh character; characters 3 to 6 are not used.
    data.scale.entries[entry] = Grade_Entry{static_cast<std::uint8_t>(threshold), text.mid(6)};
    data.scale.last = entry;
    return true;
}

} // namespace

bool config_length_usable(qint64 length)
{
    return length >= 0 && length % Config_Record_Size == 0;
}

Config_Data read_config_records(QByteArrayView file, QStringView test_id)
{
    Config_Data data;
    // The division drops an incomplete last record, so sliced() stays inside the file.
    const int records = static_cast<int>(file.size() / Config_Record_Size);
    // Entry 0 is the fixed lowest grade. The number advances only when a record is accepted, so
    // skipped records leave no gaps in the scale.
    int next_entry = 1;
    for (int r = 1; r <= records; ++r) {
        const QByteArrayView record = file.sliced((r - 1) * Config_Record_Size, Config_Record_Size);
        const QByteArrayView field = record.sliced(Config_Text_Offset, Config_Text_Size);

        // The tests on r are separate, not alternatives, so a single record can supply both a
        // number and a text.
        if (r <= Config_Setting_Records) {
            const double value = record_value(record);
            if (const auto setting = setting_value(value))
                data.settings[r - 1] = *setting;
            else
                mark_damaged(data, r,
                             QStringLiteral("стойността %1 на настройка %2 не е цяло "
                                            "число от -32768 до 32767")
                                 .arg(value)
                                 .arg(r - 1));
        }

        if (r >= Config_First_Text_Record && r <= Config_Last_Text_Record) {
            bool ok = true;
            const QString text = Unscramble_Text(field, &ok);
            if (!ok)
                mark_damaged(data, r, QStringLiteral("знакът за дължината на текста е повреден"));
            data.texts[r - Config_First_Text_Record] = text;
            // Letter case is ignored here, but the version below must match exactly. Both checks
            // write the same code, so when both fail the later record decides.
            if (r == Config_Test_Id_Record && text.toUpper() != test_id.toString().toUpper())
                data.Mismatch_Code = 54;
            if (r == Config_Version_Record && text != QLatin1String(Config_Version))
                data.Mismatch_Code = 58;
        }

        if (r >= Config_First_Grade_Record && r <= Config_Last_Grade_Record &&
            read_grade(data, r, field, next_entry))
            ++next_entry;
    }
    return data;
}

std::uint8_t Compute_Min_Questions(const Test_Settings& settings, std::uint8_t question_count)
{
    // With 20 questions, a wanted 3 gives 5, a wanted 8 gives 8 and a wanted 30 gives 20.
    const int wanted = settings[setting::min_questions];
    int min_questions = wanted > 5 ? wanted : 5;
    if (wanted > question_count)
        min_questions = question_count;
    return static_cast<std::uint8_t>(std::min(min_questions, 255));
}

void apply_corrections(Test_Settings& settings, std::uint8_t drive_type)
{
    if (settings[setting::start_question] < 1)
        settings[setting::start_question] = 1;
    if (drive_type != 2)
        settings[setting::results_output] = 0;
}

QString Unscramble_Text(QByteArrayView field, bool* ok)
{
    const auto fail = [ok] {
        if (ok)
            *ok = false;
        return QString();
    };
    // The length byte stands right after the longest possible text, hence one byte more than
    // Scramble_Max_Length.
    if (field.size() < Scramble_Max_Length + 1)
        return fail();
    const int length =
        static_cast<unsigned char>(field[Scramble_Max_Length]) - Scramble_Length_Offset;
    if (length < 0 || length > Scramble_Max_Length)
        return fail();

    QByteArray plain;
    plain.reserve(length);
    for (int j = 1; j <= length; ++j) {
        // The amount subtracted grows with the position j, so equal characters are stored as
        // different bytes. A negative result means that the modulo in Scramble_Text wrapped, which
        // adding Scramble_Wrap reverses.
        int code = static_cast<unsigned char>(field[j - 1]) - (Scramble_Base + Scramble_Step * j);
        if (code < 0)
            code += Scramble_Wrap;
        plain.append(static_cast<char>(code));
    }
    std::reverse(plain.begin(), plain.end());
    if (ok)
        *ok = true;
    return from_1251(plain);
}

QString Fn_Decrypt(QByteArrayView field)
{
    QByteArray bytes(field.data(), field.size());
    std::reverse(bytes.begin(), bytes.end());
    // After the reversal the padding is at the end. A wholly blank field becomes empty here, and
    // the chop below then leaves it empty.
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    bytes.chop(1); // the filler in front of the stored content
    // XOR with the same key is its own inverse, so Fn_Encrypt does the same step.
    for (char& byte : bytes)
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ Decrypt_Key);
    return from_1251(bytes);
}

QByteArray Scramble_Text(QStringView text)
{
    // Cut after conversion, when one character is one byte, and before reversal, so that an
    // overlong text loses its end and not its beginning.
    QByteArray plain = to_1251(text).left(Scramble_Max_Length);
    std::reverse(plain.begin(), plain.end());
    QByteArray field(Config_Text_Size, ' ');
    for (int j = 1; j <= plain.size(); ++j) {
        const int code =
            static_cast<unsigned char>(plain[j - 1]) + Scramble_Base + Scramble_Step * j;
        field[j - 1] = static_cast<char>(code % Scramble_Wrap);
    }
    field[Scramble_Max_Length] = static_cast<char>(Scramble_Length_Offset + plain.size());
    return field;
}

QByteArray Fn_Encrypt(QStringView text)
{
    const QByteArray plain = to_1251(text).left(Decrypt_Max_Length);
    // Blanks, one filler and the content add up to Config_Text_Size: for 10 bytes of content there
    // are Config_Text_Size - 11 blanks.
    QByteArray field(Config_Text_Size - 1 - plain.size(), ' ');
    field.append(Decrypt_Filler);
    for (auto it = plain.crbegin(); it != plain.crend(); ++it)
        field.append(static_cast<char>(static_cast<unsigned char>(*it) ^ Decrypt_Key));
    return field;
}

} // namespace kvizbor
