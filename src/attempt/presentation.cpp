/*
 * Turns a question's numbers and key into what is shown with it: the answer numbering, the
 * question line, the position counter and the two choices the key decides. Answer_Prefix checks
 * the position before prefix_pieces uses it, then brings the piece to its fixed width.
 * Single_Choice_for rests on correct_answer_count, while argument_flag reads a separate character
 * of the same key. Nothing is kept between calls, so they may come in any order.
 */
#include "attempt/presentation.h"

#include "common/code_page.h"
#include "common/text.h"

#include <QStringLiteral>

#include <algorithm>
#include <array>

namespace kvizbor {
namespace {

constexpr std::array<QStringView, 7> roman_upper = {u"I.  ", u"II. ", u"III.", u"IV. ",
                                                    u"V.  ", u"VI. ", u"VII."};
constexpr std::array<QStringView, 7> roman_lower = {u"i)  ", u"ii) ", u"iii)", u"iv) ",
                                                    u"v)  ", u"vi) ", u"vii)"};

// A blank, the Windows-1251 character of a code, then the closing mark: " B. ", " б) ".
QString numbered(int code, QStringView close)
{
    return u' ' + QString(char_1251(static_cast<unsigned char>(code))) + close.toString();
}

QString prefix_pieces(int style, int p)
{
    // Needs p of 1 to 7, which Answer_Prefix ensures: p = 0 would wrap to a huge index.
    const auto roman = static_cast<std::size_t>(p - 1);
    switch (style) {
    case 0: return QStringLiteral(" ");
    case 1: return QStringLiteral(" - ");
    case 2: return QStringLiteral(" * ");
    // Each base is one below the first character of its series: p = 1 gives code 49 "1" here, and
    // below 65 "A", 97 "a", 192 "А" and 224 "а".
    case 3: return numbered(48 + p, u". ");
    case 4: return numbered(48 + p, u") ");
    case 5: return numbered(64 + p, u". ");
    case 6: return numbered(96 + p, u") ");
    case 7: return numbered(191 + p, u". ");
    case 8: return numbered(223 + p, u") ");
    case 9: return u' ' + roman_upper[roman].toString();
    case 10: return u' ' + roman_lower[roman].toString();
    default: return {};
    }
}

// The numeric value of one key character: its digit, 0 for anything else.
int digit_value(QChar ch)
{
    return ch >= u'0' && ch <= u'9' ? ch.unicode() - u'0' : 0;
}

} // namespace

QString Answer_Prefix(int style, int p)
{
    if (p < 1 || p > static_cast<int>(roman_upper.size()))
        return fixed_text(u"", 5);
    // The pieces differ in length: " - " gains two blanks here, while " VII." already fills all
    // five.
    return fixed_text(prefix_pieces(style, p), 5);
}

int correct_answer_count(QStringView key, std::uint8_t Answer_Count)
{
    // Character 7 is the argument flag, never an answer.
    const QString answers = fixed_text(key, 6);
    // The cap keeps the index inside the six characters of answers.
    const int count = std::min<int>(Answer_Count, 6);
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digit_value(answers[i]);
    return sum;
}

bool Single_Choice_for(QStringView key, std::uint8_t Answer_Count, int single_answer_buttons)
{
    // A key whose digits sum to 0 also gets option buttons; "010100" with four answers sums to 2
    // and gets check boxes.
    return correct_answer_count(key, Answer_Count) < 2 && single_answer_buttons == 1;
}

std::uint8_t argument_flag(QStringView key, int require_arguments)
{
    if (fixed_text(key, 7)[6] != u'0')
        return 1;
    return static_cast<std::uint8_t>(std::clamp(require_arguments, 0, 255));
}

QString question_text_line(int position, QStringView text)
{
    return signed_text(position) + QStringLiteral(". ") + text.toString();
}

QString position_counter(int position, int Max_Reached, int Question_Count)
{
    return u'№' + QString::number(position) + u'/' + QString::number(Max_Reached) + u'/' +
           QString::number(Question_Count);
}

} // namespace kvizbor
