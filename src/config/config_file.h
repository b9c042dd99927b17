#pragma once
// The configuration file: fixed 48-byte records written by kvizbor-cfg and read once at
// start-up. Pure functions over the file's bytes; opening and locking the file is the window's.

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

// Check_Config_File's test on an existing file: its length is a whole number of records.
bool config_length_usable(qint64 length);

struct Config_Data {
    Test_Settings settings{};            // as read, before the corrections
    std::array<QString, 6> texts;        // unscrambled texts of records 54 to 59
    Grading_Scale scale;                 // entries 1 to last; entry 0 is left empty here
    std::uint8_t Mismatch_Code = 0;      // 0, 54 (foreign test) or 58 (other version)
    bool damaged = false;                // a value the program cannot hold: message 1
};

// Read_Config's record loop over the whole file content (a whole number of records).
Config_Data read_config_records(QByteArrayView file, QStringView test_id);

// Min_Questions: setting 31 when above 5, else 5; at most Question_Count.
std::uint8_t Compute_Min_Questions(const Test_Settings& settings, std::uint8_t question_count);

// Step 8a and 8c of reading: setting 30 at least 1; no results output off a fixed disk.
void apply_corrections(Test_Settings& settings, std::uint8_t drive_type);

// The two unscrambling routines over a 36-byte text field (Windows-1251 bytes).
// Unscramble_Text reports a broken length through ok (when given); the result is then empty.
QString Unscramble_Text(QByteArrayView field, bool* ok = nullptr);
QString Fn_Decrypt(QByteArrayView field);

// Their inverses, for kvizbor-cfg: a 36-byte field that the routine above reads back as text.
QByteArray Scramble_Text(QStringView text);
QByteArray Fn_Encrypt(QStringView text);

}  // namespace kvizbor
