#pragma once
// The texts and flags of a question as it is presented: the answer numbering, the choice of
// option buttons or check boxes, the argument requirement, the question line and the position
// counter. Pure: reads nothing but its arguments and touches no control.

#include <QString>
#include <QStringView>

#include <cstdint>

namespace kvizbor {

// Exactly 5 characters: the numbering of display position p (1 to 7) in style 0 to 10
// (setting 40). A style outside 0 to 10, or a position outside 1 to 7, gives five blanks:
// the answer is shown unnumbered.
QString Answer_Prefix(int style, int p);

// The sum of the digits of key characters 1 to Answer_Count; a character that is not a digit
// counts 0, and so does a character the key lacks.
int correct_answer_count(QStringView key, std::uint8_t Answer_Count);

// True (Single_Choice 1): option buttons; false: check boxes. Option buttons only for a key
// with at most one correct answer and setting 21 exactly 1, so no other value can pass for 1.
bool Single_Choice_for(QStringView key, std::uint8_t Answer_Count, int single_answer_buttons);

// Argument_Flag of a question: 1 when key character 7 is not "0" (a key shorter than 7
// characters is padded with blanks, so it always asks for an argument); otherwise setting 20
// held to 0..255, so a negative value asks for nothing and one above 255 saves the comment
// without requiring it, as every value from 2 to 255 does.
std::uint8_t argument_flag(QStringView key, int require_arguments);

// The question box text: " 3. " then the question text.
QString question_text_line(int position, QStringView text);

// The position counter, "№3/5/21": position, Max_Reached and Question_Count without blanks.
QString position_counter(int position, int Max_Reached, int Question_Count);

} // namespace kvizbor
