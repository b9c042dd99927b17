#pragma once
// Windows-1251, the single-byte code page of the configuration file's text fields and of the
// results files. Text is QString everywhere else; convert only at those file boundaries.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kvizbor {

// A character that Windows-1251 cannot hold becomes "?".
QByteArray to_1251(QStringView text);
QString from_1251(QByteArrayView bytes);

// The first character of text that Windows-1251 cannot hold (a surrogate pair is one character);
// empty when it holds every one.
QStringView first_outside_1251(QStringView text);

// The character of a Windows-1251 code (0 to 255).
QChar char_1251(unsigned char code);

} // namespace kvizbor
