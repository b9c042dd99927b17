#pragma once
// Lets GoogleTest print a QString as readable UTF-8 in failure messages. Tests only.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
