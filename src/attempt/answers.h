#pragma once
// The student's answer to one question as a fixed text of six "0"/"1" characters in display
// order: clicks, the checking rule, the lock after a move, the emphasis the explanation puts
// on the answers and the answer the "?" aid removes. Pure: the window keeps the codes and
// applies the results to its controls; nothing here reads a control or a global.

#include "common/settings.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace kvizbor {

// "000000": no answer.
QString unanswered_code();

// A click on option button i (1 to 6): that answer alone is marked.
QString option_click(int i);

// A click on check box i (1 to 6) leaving it checked or not; the other marks stay.
QString check_click(QStringView code, int i, bool checked);

// Answer_Tries after one more click: stops at 255.
std::uint8_t count_try(std::uint8_t tries);

enum class Answer_Verdict { unanswered, correct, wrong };

// Correct only when all six characters equal the key's: no partial credit.
Answer_Verdict check_answer(QStringView code, QStringView key);

// Next_Question tests strictly (behind the furthest position), Previous_Question inclusively.
enum class Lock_Test { strict, inclusive };

// True: Lock_Answers; false: Unlock_Answers. Locks an answered question met again behind the
// furthest position when a grade or an explanation may have been seen (setting 3, 4 or 5).
bool lock_after_move(QStringView code, const Test_Settings& settings, int Current_Position,
                     int Max_Reached, Lock_Test test);

struct Answer_Emphasis {
    bool bold = false;      // a correct answer
    bool underline = false; // an answer chosen wrongly
};

// Mark_Answers(1): entry p − 1 for display position p; entries past Answer_Count stay plain.
std::array<Answer_Emphasis, 6> answer_marks(QStringView code, QStringView key,
                                            std::uint8_t Answer_Count);

// The display position the "?" aid removes from question q, whose key in display order is
// given: from q mod Answer_Count (0 read as Answer_Count) onwards, cyclically, the first
// position that is not correct. Nothing when every answer 1 to Answer_Count is correct: there
// is no wrong answer to remove, so the aid must then remove nothing and cost nothing (the
// window should not even ask message 22 for it).
std::optional<int> removed_position(int q, QStringView key, std::uint8_t Answer_Count);

} // namespace kvizbor
