/*
 * Builds plain strings for the Help views out of the bank's lists and the current settings. Each
 * function starts its text with a lone blank, adds its lines with line_break between or after
 * them, and returns the result, so nothing is kept between calls. Missing bank items come through
 * as empty text and are not reported.
 */
#include "content/help_views.h"

#include "common/text.h"

#include <QStringList>

namespace kvizbor {

QString instructions_text(const Question_Bank& bank)
{
    QString text = QStringLiteral(" ");
    // A bank without this list has an item count of 0, so the result is then just the blank.
    for (int i = 0; i < bank.item_count(List_Family::List_awtori, 1); ++i)
        text += line_break + bank.item(List_Family::List_awtori, 1, i);
    return text;
}

QString list_text(const Question_Bank& bank, List_Family family, std::uint8_t e)
{
    QString text = QStringLiteral(" ");
    // For e above 0 the count is not asked for: a missing item reads as empty, which gives the
    // blank and one line break.
    const int items = e == 0 ? bank.item_count(family, 0) : 1;
    for (int i = 0; i < items; ++i)
        text += bank.item(family, e, i) + line_break;
    return text;
}

QString mode_text(const Test_Settings& settings, const QString& question_count_item,
                  std::uint8_t Min_Questions)
{
    // A setting counts as on at exactly 1; 0 and other values choose the second wording.
    const auto is_one = [&](setting::Number number) { return settings[number] == 1; };
    const QStringList lines = {
        QStringLiteral(" "),
        QStringLiteral("Режимът на теста в момента е:"),
        (is_one(setting::shuffle_answers) || is_one(setting::shuffle_questions)
             ? QStringLiteral("   - динамичен  - с")
             : QStringLiteral("   - статичен - без")) +
            QStringLiteral(" промяна поредността на въпроси/отговори"),
        (is_one(setting::single_answer_buttons) ? QStringLiteral("   - едновариантен")
                                                : QStringLiteral("   - многовариантен")) +
            QStringLiteral(" отговор"),
        (is_one(setting::allow_going_back) ? QStringLiteral("   - с")
                                           : QStringLiteral("   - без")) +
            QStringLiteral(" възможност за връщане към предходен въпрос"),
        is_one(setting::require_arguments)
            ? QStringLiteral("   - полуотворен тест - задължително се въвежда текст за "
                             "аргументиране на отговора")
            : QStringLiteral("   - затворен тест"),
        is_one(setting::training_mode) ? QStringLiteral("   - обучаващ и оценяващ")
                                       : QStringLiteral("   - оценяващ"),
        QStringLiteral("     Броят въпроси в теста е ") + question_count_item,
        QStringLiteral(
            "     Минималният брой въпроси, на който задължително трябва да отговорите е ") +
            signed_text(Min_Questions),
    };
    // Joining puts no line break after the last line, unlike list_text.
    return lines.join(line_break);
}

} // namespace kvizbor
