#pragma once
// The teacher's side of the configuration file: a commented settings text (UTF-8) that
// kvizbor-cfg turns into the binary records the program reads, and back. Nothing here touches
// files; the tool reads and writes them.
//
// The text, one item a line ("#" starts a comment line, blank lines are ignored):
//   shuffle_questions = 1          a setting by its name
//   setting.22 = 0                 any setting 0 to 69 by number
//   test_id = ZX_TEMA5             record 54 (also text.54); version = 1.36 is record 58
//   text.55 = ...                  the other kept texts, records 55, 56, 57 and 59
//   50 = Среден (3.00)             a grading entry: threshold 0 to 99 and the verbal grade
// A text in double quotes keeps the blanks at its ends. A setting left out is 0; a missing
// version is "1.36"; test_id must be given.
//
// A grading entry is stored as its threshold in two digits, the four characters of
// Grade_Filler and the grade: "50% - Среден (3.00)". The program reads the threshold from the
// first two characters and the grade from the seventh on.

#include "common/settings.h"
#include "config/config_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace kvizbor {

constexpr int Max_Grade_Entries = Config_Last_Grade_Record - Config_First_Grade_Record + 1;
constexpr char Grade_Filler[] = "% - ";
constexpr int Grade_Text_Offset = 6;     // two digits and the filler
constexpr int Min_Grade_Text_Length = 3; // the program skips a stored grade of 8 characters or less
constexpr int Max_Grade_Text_Length = Decrypt_Max_Length - Grade_Text_Offset;

// What a configuration file holds, as far as the program reads it.
struct Config_Content {
    Test_Settings settings{};
    std::array<QString, 6> texts;    // records 54 to 59: [0] test identifier, [4] version
    std::vector<Grade_Entry> grades; // entries 1 to last, in file order, at most 13
};
bool operator==(const Config_Content& a, const Config_Content& b);

// Every setting 0, no texts but the version, no grading entries.
Config_Content default_content();

// What kvizbor-cfg init starts from: the defaults with the test identifier and the usual
// Bulgarian six-point scale (50 Среден, 65 Добър, 80 Много добър, 90 Отличен), so that a file
// written from it grades at once.
Config_Content init_content(const QString& test_id);

// The content of a file as read_config_records found it.
Config_Content content_of(const Config_Data& data);

struct Settings_Message {
    int line = 0; // 1-based; 0 when the message is about the whole text
    QString text;
};

struct Settings_Parse {
    Config_Content content; // meaningful only when there are no errors
    std::vector<Settings_Message> errors;
    std::vector<Settings_Message> warnings; // accepted, but probably not what was meant
    bool ok() const { return errors.empty(); }
};

// The test that a settings text is meant for, when the tool knows it: the test compiled into
// the program it came with.
struct Known_Test {
    QString test_id;
    int question_count = 0;
};

// Messages are in Bulgarian, for the teacher. Besides the faults of single lines, the warnings
// name the settings that have no effect or contradict each other (settings_advice).
Settings_Parse parse_settings_text(QByteArrayView utf8,
                                   const std::optional<Known_Test>& known = std::nullopt);

// Settings that are written as given but have no effect or contradict each other: a
// min_questions outside 5 to the number of questions, a results_output that the guide advises
// against, an end at min_questions together with going back, a time per question that nothing
// follows up, the "?" aid at no cost. Messages about a whole file: line 0.
std::vector<Settings_Message> settings_advice(const Config_Content& content,
                                              const std::optional<Known_Test>& known);

// The commented settings text of a content; parse_settings_text reads it back unchanged.
QString format_settings_text(const Config_Content& content);

// What write_config_file cannot store faithfully (too long, unwritable characters, ...).
std::vector<QString> content_problems(const Config_Content& content);

// The plain grading text of an entry, as Fn_Encrypt stores it: "50% - Среден (3.00)".
QString grade_field_text(const Grade_Entry& entry);

// Records 1 to 83 of the file: the setting's double and the same value as a 16-bit number,
// then the text field: scrambled texts in records 54 to 59, one grading entry a record from
// record 71 on, blanks elsewhere. Check content_problems first: what does not fit is cut.
QByteArray write_config_file(const Config_Content& content);

} // namespace kvizbor
