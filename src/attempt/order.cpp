/*
 * Decides in which order an attempt shows its questions and answers, and translates between that
 * order and the bank's. No list of questions is stored: Make_Question_Order picks a multiplier and
 * an offset, and Locate_Question computes the question at a position from them. The answers get a
 * digit string instead, which Permute_Code uses to carry codes in either direction. All draws come
 * from the one Random_Source passed in, so adding, dropping or moving a draw changes the ones
 * after it.
 */
#include "attempt/order.h"

#include <QStringLiteral>

#include <algorithm>

namespace kvizbor {
namespace {

// A draw of range 10 is 1 to 10, so only the entries 2 to 29 are ever taken.
std::uint8_t random_prime(Random_Source& random)
{
    return PRIMES[static_cast<std::size_t>(draw(random, 10) % 12)];
}

// Setting 30 minus 1, reduced modulo Question_Count when it does not fit a byte.
std::uint8_t start_offset(int start, int Question_Count)
{
    // With setting 300 and 70 questions, 299 becomes 299 % 70 = 19; ordered_number takes the same
    // modulus, so the question found is unchanged.
    const int offset = start - 1;
    return static_cast<std::uint8_t>(offset <= 255 ? offset : offset % Question_Count);
}

QString six_digits(QStringView code)
{
    return code.left(6).toString().leftJustified(6, u'0');
}

} // namespace

Attempt_Order Make_Question_Order(const Test_Settings& settings, std::uint8_t Question_Count,
                                  std::uint8_t Answer_Count, Random_Source& random)
{
    // The first draw says how many further draws are thrown away before the order is made.
    const int discarded = draw(random, 10);
    for (int i = 0; i < discarded; ++i)
        draw(random, 10);

    Attempt_Order order;
    order.Answer_Order = Make_Answer_Order(settings, Answer_Count, random);

    if (settings[setting::shuffle_questions] != 0) {
        order.Order_Offset = random_prime(random);
        // A prime that does not divide Question_Count makes the map visit every question once.
        order.Order_Multiplier = Question_Count;
        // Question_Count divides itself, so at least one prime is drawn; it must not be 0. With 70
        // questions 2, 5 and 7 are refused. A byte has at most four different prime factors (2 * 3
        // * 5 * 7 = 210), so a usable prime remains.
        while (Question_Count % order.Order_Multiplier == 0)
            order.Order_Multiplier = random_prime(random);
    }

    // A start question overrides the shuffle: with start 5 of 10, position 1 gives 5 and position
    // 7 wraps round to 1.
    if (settings[setting::start_question] > 1) {
        order.Order_Offset = start_offset(settings[setting::start_question], Question_Count);
        order.Order_Multiplier = 1;
    }
    return order;
}

QString Make_Answer_Order(const Test_Settings& settings, std::uint8_t Answer_Count,
                          Random_Source& random)
{
    QString pool = QStringLiteral("123456789").left(Answer_Count);
    if (settings[setting::shuffle_answers] == 0)
        return pool;

    QString order;
    // Ends only when Answer_Count digits are taken, so the count must not exceed the nine in the
    // pool. With 4 answers, a draw of 37 gives 37 % 5 = 2; a later 42 gives 2 again, finds it gone
    // and is drawn anew.
    while (order.size() < Answer_Count) {
        const int v = draw(random, 100) % (Answer_Count + 1);
        const QChar p = Take_Pool_Digit(pool, QChar(static_cast<char16_t>(u'0' + v)));
        if (p != u'0')
            order.append(p);
    }
    return order;
}

QChar Take_Pool_Digit(QString& pool, QChar t)
{
    QChar result = u'0';
    for (QChar& digit : pool) {
        if (digit == t) {
            result = digit;
            // Blanking the digit lets it be handed out only once.
            digit = u'0';
        }
    }
    return result;
}

int ordered_number(int n, std::uint8_t Order_Multiplier, std::uint8_t Order_Offset, int modulus)
{
    // Numbers run from 1, so 0 stands for the modulus: multiplier 3, offset 5 and position 45 of
    // 70 give 140 % 70 = 0, question 70.
    const int remainder = (Order_Multiplier * n + Order_Offset) % modulus;
    return remainder == 0 ? modulus : remainder;
}

int Locate_Question(int position, const Test_Settings& settings, std::uint8_t Order_Multiplier,
                    std::uint8_t Order_Offset, std::uint8_t Question_Count)
{
    if (settings[setting::start_question] >= 2 || settings[setting::shuffle_questions] != 0)
        return ordered_number(position, Order_Multiplier, Order_Offset, Question_Count);
    return position;
}

QString Permute_Code(QStringView order, QStringView code, QStringView flag,
                     std::uint8_t Answer_Count)
{
    // With order "3124", bank code "100000" becomes "010000" on display, and any flag but "1"
    // turns it back.
    const bool to_display = flag == u"1";
    const QString digits = six_digits(code);
    QString result = QStringLiteral("000000");
    const qsizetype count = std::min<qsizetype>({Answer_Count, order.size(), 6});
    for (qsizetype i = 0; i < count; ++i) {
        const int d = order[i].digitValue();
        // Other characters give -1 and orders of more than six answers hold 7 to 9; both would
        // index outside the code.
        if (d < 1 || d > 6)
            continue;
        if (to_display)
            result[i] = digits[d - 1];
        else
            result[d - 1] = digits[i];
    }
    return result;
}

} // namespace kvizbor
