#pragma once
// The message catalogue: every message the student sees, chosen by its code. Builds texts and
// styles only; showing a box is the window's, through its message-box service.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kvizbor {

inline const QString Catalogue_Title = QStringLiteral("Квизбор");
// The one box outside the catalogue carries the program's own name as its title.
inline const QString Program_Title = QStringLiteral("kvizbor");
inline const QString Drive_Warning =
    QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!");

// Message-box styles: 16 stop icon + OK, 256 OK, 260 Yes/No with No the default, 272 stop + OK.
enum class Box_Style : int { Stop = 16, Plain = 256, Yes_No = 260, Stop_Plain = 272, Ok_Only = 0 };

struct Catalogue_Message {
    std::uint8_t code = 0;
    QString text; // lines joined by CR LF, no line break after the last
    Box_Style style = Box_Style::Plain;
};

// What the texts quote from the run.
struct Message_Context {
    QString Config_Path;
    QString Test_Id;
    int Min_Questions = 5;
};

// What a message quotes from the run, in place of the "%1" of its text.
enum class Catalogue_Fill { None, Config_Path, Min_Questions, Test_Id };

// One numbered message as the catalogue holds it: its lines (unused ones empty), the box style
// and the part that is filled in from the run.
struct Catalogue_Entry {
    std::uint8_t code = 0;
    Box_Style style = Box_Style::Plain;
    Catalogue_Fill fill = Catalogue_Fill::None;
    std::array<std::u16string_view, 4> lines{};
};

std::span<const Catalogue_Entry> catalogue_entries();

// The message of a catalogue code; nothing for a code the catalogue lacks.
std::optional<Catalogue_Message> catalogue_message(std::uint8_t code,
                                                   const Message_Context& context);

// The boxes outside the numbered catalogue, for faults of the disk rather than of the run.
// Paths are shown as given; reason is the system's own words for the fault.
QString lock_failure_text(const QString& lock_file, const QString& reason, const QString& folder);
// The lock file could not be deleted or finished at an orderly end: the next start would take
// the run for one that broke off.
QString lock_end_failure_text(const QString& lock_file, const QString& reason);
QString results_failure_text(const QString& results_file, const QString& reason);
// A journal beside the results file that does not fit it was kept aside, not applied.
QString journal_set_aside_text(const QString& results_file, const QString& journal_file);

// What a screen reader says of the answer at display position p (1 to 6): "Отговор 2", and with
// the answer text shown, "Отговор 2: " and the text on one line, its signs in words.
QString answer_name(int p, const QString& answer_text = {});

// What the emphasis of an answer means, which the eye reads from bold and underline.
struct Answer_Mark {
    bool correct = false;        // bold after the explanation
    bool wrongly_chosen = false; // underlined after the explanation
    bool removed = false;        // underlined by the "?" aid
};

// The mark in words for a screen reader, "верен отговор" and so on; empty for an unmarked answer.
QString answer_mark_words(Answer_Mark mark);

// The current grade as a screen reader says it once "Оцени" shows it in the two boxes.
QString grade_words(int percent, const QString& verbal_grade);

// What a screen reader says as the attempt ends and the window closes.
QString attempt_end_words(bool results_written);

} // namespace kvizbor
