#pragma once
// The attempt's order: which bank question stands at each position, and which bank answer at
// each display position. Made once at registration; pure functions over the values passed in.
// Never seeds the random source: it comes in already seeded.

#include "attempt/random_source.h"
#include "common/settings.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace kvizbor {

constexpr std::array<std::uint8_t, 12> PRIMES = {1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31};

struct Attempt_Order {
    QString Answer_Order; // character d: the bank answer number shown at display position d
    std::uint8_t Order_Multiplier = 1;
    std::uint8_t Order_Offset = 0;
};

// Question_Count 5 to 70, Answer_Count 2 to 6.
// A start question (setting 30) whose offset does not fit a byte is stored reduced modulo
// Question_Count: the question sequence is the same, only the byte stays a byte.
Attempt_Order Make_Question_Order(const Test_Settings& settings, std::uint8_t Question_Count,
                                  std::uint8_t Answer_Count, Random_Source& random);

// The digits 1 to Answer_Count, shuffled when setting 1 is nonzero.
QString Make_Answer_Order(const Test_Settings& settings, std::uint8_t Answer_Count,
                          Random_Source& random);

// Hands out the pool digit equal to t once and puts "0" in its place; "0" when there is none.
QChar Take_Pool_Digit(QString& pool, QChar t);

// (Order_Multiplier × n + Order_Offset) mod modulus, a remainder of 0 meaning modulus: the
// question at position n (modulus Question_Count), and the reveal effect of question n
// (modulus the number of effects).
int ordered_number(int n, std::uint8_t Order_Multiplier, std::uint8_t Order_Offset, int modulus);

// The bank number of the question at a position (1 to Question_Count).
int Locate_Question(int position, const Test_Settings& settings, std::uint8_t Order_Multiplier,
                    std::uint8_t Order_Offset, std::uint8_t Question_Count);

// A six-character code between bank order and display order. flag "1": bank to display;
// any other flag: display to bank. Characters after Answer_Count are "0"; so is a character
// whose order digit is not 1 to 6 or that the code lacks.
QString Permute_Code(QStringView order, QStringView code, QStringView flag,
                     std::uint8_t Answer_Count);

} // namespace kvizbor
