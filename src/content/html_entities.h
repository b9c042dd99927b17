#pragma once
// The named character references of HTML 4 (and &apos;), which the question texts of an HTML
// question file may hold. Inside the content library only.

#include <QStringView>

#include <optional>

namespace kvizbor {

// The character an entity name stands for ("mdash" gives U+2014); none for a name HTML 4 does
// not have. Names are case-sensitive, as in HTML ("Auml" and "auml" differ).
std::optional<char32_t> html_entity(QStringView name);

} // namespace kvizbor
