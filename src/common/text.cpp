#include "common/text.h"

#include <cmath>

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
    const auto blank = [&] { return i < text.size() && (text[i] == u' ' || text[i] == u'\t'); };
    const auto digit = [&] { return i < text.size() && text[i] >= u'0' && text[i] <= u'9'; };
    while (blank())
        ++i;
    double sign = 1.0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        sign = text[i] == u'-' ? -1.0 : 1.0;
        ++i;
    }
    double value = 0.0;
    while (digit())
        value = value * 10.0 + (text[i++].unicode() - u'0');
    if (i < text.size() && text[i] == u'.') {
        ++i;
        double scale = 0.1;
        while (digit()) {
            value += scale * (text[i++].unicode() - u'0');
            scale /= 10.0;
        }
    }
    return sign * value;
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

}  // namespace kvizbor
