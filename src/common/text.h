#pragma once
// Text and number conventions shared by every subsystem: fixed-length texts,
// the two ways numbers become text, reading a leading number, and rounding.

#include <QString>
#include <QStringView>

namespace kvizbor {

// A fixed-length text keeps its length: shorter values are padded with blanks, longer ones cut.
QString fixed_text(QStringView text, int length);

// A number with a leading blank when it is 0 or more ("signed text"), with a minus sign otherwise.
QString signed_text(long long number);

// The leading decimal number of a text: blanks skipped, an optional sign, digits and an
// optional fraction; 0 when the text does not start with a number. It is the double nearest
// the decimal written ("0.35" is 0.35, not a hair above); beyond a double's range it is
// infinity, or 0 when too small.
double leading_number(QStringView text);

// The shortest decimal text, without exponent, that reads back as the same double: 0.35 gives
// "0.35", 100000 gives "100000".
QString shortest_decimal(double value);

// Nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4).
long long round_half_even(double value);

// The text without its trailing blanks.
QString Trim_Right(QStringView text);

} // namespace kvizbor
