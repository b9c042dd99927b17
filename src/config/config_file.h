#pragma once
// The configuration file: fixed 48-byte records written by kvizbor-cfg and read once at
// start-up. Pure functions over the file's bytes; opening and locking the file is the window's.
// Nothing here may crash on a foreign or broken file: what cannot be held is reported as damage.

#include "common/settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace kvizbor {

constexpr int Config_Record_Size = 48;
constexpr char Config_Version[] = "1.36";

// Layout of one record (little-endian) and of the file's numbered records.
constexpr int Config_Value_Offset = 0; // IEEE 754 double
constexpr int Config_Short_Offset = 8; // signed 16-bit, not read
constexpr int Config_Text_Offset = 12; // 36 single-byte characters
constexpr int Config_Text_Size = 36;
constexpr int Config_Setting_Records = 70;   // records 1 to 70: settings 0 to 69
constexpr int Config_First_Text_Record = 54; // records 54 to 59: scrambled texts
constexpr int Config_Last_Text_Record = 59;
constexpr int Config_Test_Id_Record = 54;
constexpr int Config_Version_Record = 58;
constexpr int Config_First_Grade_Record = 71; // records 71 to 83: grading entries
constexpr int Config_Last_Grade_Record = 83;
constexpr int Config_Record_Count = 83; // records kvizbor-cfg writes

// The constants shared by the two scrambling routines and kvizbor-cfg.
constexpr int Scramble_Max_Length = 34;    // characters 1 to 34 hold the text
constexpr int Scramble_Length_Offset = 48; // character 35 is "0" + length
constexpr int Scramble_Base = 5;           // position j is shifted by 5 + 2 * j
constexpr int Scramble_Step = 2;
constexpr int Scramble_Wrap = 256;
constexpr unsigned char Decrypt_Key = 0x55;
constexpr char Decrypt_Filler = '#';
constexpr int Decrypt_Max_Length = Config_Text_Size - 1; // one place holds the filler

// Check_Config_File's test on an existing file: its length is a whole number of records.
bool config_length_usable(qint64 length);

struct Config_Data {
    Test_Settings settings{};       // as read, before the corrections
    std::array<QString, 6> texts;   // unscrambled texts of records 54 to 59
    Grading_Scale scale;            // entries 1 to last; entry 0 is left empty here
    std::uint8_t Mismatch_Code = 0; // 0, 54 (foreign test) or 58 (other version)
    bool damaged = false;           // a value the program cannot hold: message 1
    int damaged_record = 0;         // the first damaged record, for kvizbor-cfg
    QString damage_reason;          // what is wrong with it, in Bulgarian for the teacher
};

// Read_Config's record loop over the whole file content; a partial last record is ignored.
// Reading goes on after damage (the damaged value stays 0); damage wins over Mismatch_Code.
Config_Data read_config_records(QByteArrayView file, QStringView test_id);

// Min_Questions: setting 31 when above 5, else 5; at most Question_Count.
std::uint8_t Compute_Min_Questions(const Test_Settings& settings, std::uint8_t question_count);

// The corrections that follow reading: the start question (setting 30) is at least 1, and off
// a fixed disk there is no results output (setting 36 becomes 0).
void apply_corrections(Test_Settings& settings, std::uint8_t drive_type);

// The two unscrambling routines over a 36-byte text field (Windows-1251 bytes).
// Unscramble_Text reports a broken length through ok (when given); the result is then empty.
QString Unscramble_Text(QByteArrayView field, bool* ok = nullptr);
QString Fn_Decrypt(QByteArrayView field);

// Their inverses, for kvizbor-cfg: a 36-byte field that the routine above reads back as text.
// A longer text is cut (34 characters for Scramble_Text, 35 for Fn_Encrypt); check it first.
QByteArray Scramble_Text(QStringView text);
QByteArray Fn_Encrypt(QStringView text);

} // namespace kvizbor
