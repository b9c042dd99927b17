#include "common/spoken_text.h"

namespace kvizbor {
namespace {

bool is_word_char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// An operand follows a negation directly: a name, a number or a bracket ("!A", "!(A ^ B)").
bool starts_operand(QStringView text, qsizetype at)
{
    return at < text.size() && (is_word_char(text[at]) || text[at] == u'(');
}

// A lone "v" between operands is the disjunction; "v" inside a word is a letter.
bool lone_letter(QStringView text, qsizetype at)
{
    const bool before = at > 0 && is_word_char(text[at - 1]);
    const bool after = at + 1 < text.size() && is_word_char(text[at + 1]);
    return !before && !after;
}

} // namespace

QString spoken_form(QStringView text)
{
    QString spoken;
    spoken.reserve(text.size() + text.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c == u'!' || c == u'¬') && starts_operand(text, i + 1))
            spoken += QStringLiteral(" не ");
        else if (c == u'^' || c == u'&' || c == u'∧')
            spoken += QStringLiteral(" и ");
        else if ((c == u'v' && lone_letter(text, i)) || c == u'∨')
            spoken += QStringLiteral(" или ");
        else if (c == u'№')
            spoken += QStringLiteral(" номер ");
        else
            spoken += c;
    }
    return spoken.simplified();
}

} // namespace kvizbor
