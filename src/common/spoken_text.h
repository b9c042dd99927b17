#pragma once
// What a screen reader is given to say of a text that is shown with signs: the logical signs of
// the tests (negation "!", conjunction "^" or "&", disjunction "v") and "№" in words, which a
// speech synthesiser at its usual punctuation level drops or spells as symbols. The text on
// screen never changes; only the names and descriptions a screen reader reads take this form.

#include <QString>
#include <QStringView>

namespace kvizbor {

// The text on one line, its signs in Bulgarian words: "!A v !B" gives "не A или не B",
// "(A ^ B)" gives "(A и B)", "№ в клас" gives "номер в клас". A "!" that ends a sentence and a
// "v" inside a word stay as they are.
QString spoken_form(QStringView text);

} // namespace kvizbor
