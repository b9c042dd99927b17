#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kvizbor {

QString fixed_text(QStringView text, int length)
{
    QString result = text.left(length).toString();
    if (result.size() < length)
        result.append(QString(length - result.size(), u' '));
    return result;
}

QString signed_text(long long number)
{
    const QString digits = QString::number(number);
    return number >= 0 ? u' ' + digits : digits;
}

double leading_number(QStringView text)
{
    qsizetype i = 0;
    const auto at = [&](auto... wanted) { return i < text.size() && ((text[i] == wanted) || ...); };
    const auto skip_digits = [&] {
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    };
    while (at(u' ', u'\t'))
        ++i;
    const bool negative = at(u'-');
    if (at(u'+'))
        ++i; // from_chars takes no plus sign
    const qsizetype start = i;
    if (negative)
        ++i;
    skip_digits();
    const qsizetype point = i;
    if (at(u'.')) {
        ++i;
        skip_digits();
    }

    // The prefix is ASCII (sign, digits, point), which Latin-1 keeps as it is.
    const QByteArray number = text.sliced(start, i - start).toLatin1();
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(number.cbegin(), number.cend(), value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // Too large for a double is infinity, too small is zero.
        const bool large = std::any_of(text.begin() + start, text.begin() + point,
                                       [](QChar digit) { return digit >= u'1' && digit <= u'9'; });
        const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    return error == std::errc() ? value : 0.0;
}

QString shortest_decimal(double value)
{
    // Any double's shortest fixed text is under 400 characters (at most 309 digits before the
    // point, or "0." and 326 after it).
    std::array<char, 400> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() ? QString::fromLatin1(text.data(), end - text.data()) : QString();
}

long long round_half_even(double value)
{
    return static_cast<long long>(std::nearbyint(value));
}

QString Trim_Right(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end).toString();
}

} // namespace kvizbor
