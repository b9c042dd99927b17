#pragma once
// The arithmetic of grading: the weighted percentage of correct answers and its verbal grade.
// Pure functions over the attempt's answers; showing the boxes and messages is the window's,
// and nothing here may read or change the window's state on its own.

#include "common/settings.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kvizbor {

inline const QString Lowest_Grade_Text = QStringLiteral("Слаб (2.00)");

// Entry 0 of the scale: threshold 0 and the lowest grade.
void Reset_Lowest_Grade(Grading_Scale& scale);

// A question's weight (an item of Otgowori(1)) as a number. A text that does not start with a
// number weighs 0, so the question counts neither for nor against the student.
double question_weight(QStringView weight_text);

// An answer earns its points only when it is given and matches the key in all six characters.
bool answer_correct(QStringView code, QStringView key);

// The correct answers among bank numbers 1 to Question_Count (arrays indexed by bank number).
int count_correct(std::span<const QString> codes, std::span<const QString> keys,
                  int Question_Count);

// What grading reads of one question, by bank number.
struct Graded_Answer {
    QString code;        // Answer_Codes: the student's answer
    QString key;         // Answer_Keys: the correct answers
    double weight = 0.0; // question_weight of the question's weight item
    std::uint8_t Aid_Used = 0;
};

struct Grade_Outcome {
    std::int16_t Percent_Correct = 0;
    bool compulsory_reached = false; // the position reaches Min_Questions: the boxes show it
};

// The weighted percentage over positions 1 to Current_Position, never over fewer than
// Min_Questions. Points and their sum are single precision, the total weight double, as the
// stored results have always been computed. aid_deduction is setting 41: the percentage of a
// weight lost when the "?" aid was used. Nothing when no question has been shown yet. A total
// weight of 0 (or a figure beyond any number) gives 0 %; a result beyond the signed 16-bit range
// is held at its end.
std::optional<Grade_Outcome>
grade_answers(int Current_Position, int Min_Questions, std::int16_t aid_deduction,
              const std::function<int(int position)>& bank_number_at,
              const std::function<Graded_Answer(int bank_number)>& answer_of);

// Show_Verbal_Grade's lookup: the text of entry k - 1 for the smallest k whose threshold is
// above the percentage, else the text of the last entry.
QString verbal_grade(const Grading_Scale& scale, int percent);

// The percent box: the percentage as signed text followed by "%" (" 85%", "-3%").
QString percent_box_text(int percent);

} // namespace kvizbor
