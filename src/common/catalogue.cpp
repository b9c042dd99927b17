#include "common/catalogue.h"

#include "common/spoken_text.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace kvizbor {

namespace {

using namespace std::string_view_literals;

// The numbered messages, line by line, blanks and all. "%1" marks the one filled-in part.
// clang-format off
constexpr Catalogue_Entry catalogue[] = {
    {1, Box_Style::Stop_Plain, Catalogue_Fill::Config_Path,
     {u"1"sv, u"Липсва конфигурационният файл  %1"sv, u"Моля, копирайте изпълнимия и конфигурационния файл"sv,
      u"в основната директория C:\\TEST "sv}},
    {2, Box_Style::Yes_No, Catalogue_Fill::None, {u"Желаете ли изход от теста?"sv}},
    {4, Box_Style::Plain, Catalogue_Fill::None, {u"Липсват пълни данни за име, клас и номер!"sv}},
    {8, Box_Style::Yes_No, Catalogue_Fill::None, {u"Да премина ли към следващия въпрос?"sv}},
    {10, Box_Style::Stop, Catalogue_Fill::None,
     {u"Opitwate se neregllamentirano da"sv, u"startirate powtorno syshiq test!"sv,
      u"Опитвате се нерегламентирано да "sv, u"стартирате повторно същия тест!!"sv}},
    {18, Box_Style::Yes_No, Catalogue_Fill::None,
     {u"В този режим на теста нямате възможност да се върнете към текущия въпрос!"sv,
      u"Действително ли ще оставите този въпрос без отговор?"sv}},
    {20, Box_Style::Stop, Catalogue_Fill::None,
     {u"Прекалено честото повтаряне на един и същ материал"sv,
      u"не довежда до разбиране на материята, а до наизустяване му!"sv}},
    {22, Box_Style::Yes_No, Catalogue_Fill::None,
     {u"Чрез този бутон ще изключите един от неверните отговори,"sv,
      u"но ще получите по-малък брой точки за този въпрос!"sv, u"    Желаете ли подобна помощ?"sv}},
    {23, Box_Style::Plain, Catalogue_Fill::None,
     {u"Това беше последният въпрос от"sv, u"теста. Използвайте бутон оцени."sv}},
    {24, Box_Style::Plain, Catalogue_Fill::None,
     {u"Трябва първо да отговорите на"sv, u"поставения въпрос от теста."sv}},
    {25, Box_Style::Plain, Catalogue_Fill::Min_Questions,
     {u"Трябва да сте отговорили на задължителния"sv, u"брой въпроси от теста. В случая те са %1"sv}},
    {26, Box_Style::Yes_No, Catalogue_Fill::None,
     {u"В момента работи обучителен режим на теста и е препоръчително"sv,
      u"да се запознаете с приложените разяснения чрез бутон ''Обясни''"sv,
      u"Действително ли не желаете да се запознаете с обясненията? "sv}},
    {27, Box_Style::Plain, Catalogue_Fill::None,
     {u"Нужно е да аргументирате отговора си като напишете"sv,
      u"в текстовото поле кратък текст за обяснение."sv, u"Липсата на доводи ще намали оценката Ви!"sv}},
    {54, Box_Style::Stop, Catalogue_Fill::Test_Id,
     {u"54"sv, u"Моля, възстановете оригиналния конфигурационен файл"sv,
      u"%1.CFG и едва след това стартирайте теста"sv}},
    {58, Box_Style::Stop, Catalogue_Fill::Test_Id,
     {u"58"sv, u"Моля, актуализирайте инсталацията на конфигурационен файл"sv,
      u"%1.CFG и съответстващият му изпълним файл. Различни версии."sv}},
};
// clang-format on

QString fill_text(Catalogue_Fill fill, const Message_Context& context)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // Catalogue_Fill value that is not handled here.
    switch (fill) {
    case Catalogue_Fill::Config_Path: return context.Config_Path;
    case Catalogue_Fill::Min_Questions: return QString::number(context.Min_Questions);
    case Catalogue_Fill::Test_Id: return context.Test_Id;
    case Catalogue_Fill::None: break;
    }
    // Reached for None, which has nothing to quote; catalogue_message does not ask for a fill in
    // that case.
    return {};
}

} // namespace

std::span<const Catalogue_Entry> catalogue_entries()
{
    // The table has static storage, so the span stays valid for the whole run and the caller owns
    // nothing.
    return catalogue;
}

std::optional<Catalogue_Message> catalogue_message(std::uint8_t code,
                                                   const Message_Context& context)
{
    // A linear search in table order: were a code entered twice, the first row would win and the
    // second would never be shown. The codes have gaps (2, then 4, then 8), so a code cannot serve
    // as an index.
    const auto entry = std::ranges::find(catalogue, code, &Catalogue_Entry::code);
    if (entry == std::end(catalogue))
        return std::nullopt;
    QStringList lines;
    for (const std::u16string_view line : entry->lines) {
        // The first empty line ends the message, because unused places of the four-line array are
        // empty. A row therefore cannot hold an empty line between two others: what follows it
        // would be dropped. A line made of blanks is not empty and is kept.
        if (line.empty())
            break;
        // The length is passed because a string view promises no terminating zero.
        const QString text = QString::fromUtf16(line.data(), qsizetype(line.size()));
        // Only the line with the place holder takes the fill; arg() on the others would warn.
        const bool filled = entry->fill != Catalogue_Fill::None && line.find(u"%1") != line.npos;
        // With code 25 and Min_Questions 5, the first line has no "%1" and passes unchanged, while
        // the second ends in "те са 5".
        lines.append(filled ? text.arg(fill_text(entry->fill, context)) : text);
    }
    return Catalogue_Message{code, lines.join(u"\r\n"), entry->style};
}

QString lock_failure_text(const QString& lock_file, const QString& reason, const QString& folder)
{
    // The three values go into a single arg() call, which replaces all markers in one pass. With
    // chained calls, a path that itself contains "%2" would be taken for a marker and receive the
    // reason.
    return QStringLiteral("Не може да се създаде заключващият файл %1\r\n%2\r\n"
                          "Проверете дали папката %3 съществува и дали в нея може да се записва.")
        .arg(lock_file, reason, folder);
}

QString lock_end_failure_text(const QString& lock_file, const QString& reason)
{
    return QStringLiteral(
               "Тестът завърши, но заключващият файл не можа да бъде изтрит или записан докрай:\r\n"
               "%1\r\n%2\r\n"
               "Следващото стартиране ще спре със съобщение 10, като след прекъснат опит.\r\n"
               "Покажете това съобщение на учителя: той трябва да провери диска и да изтрие файла.")
        .arg(lock_file, reason);
}

QString journal_set_aside_text(const QString& results_file, const QString& journal_file)
{
    return QStringLiteral("До файла с резултати\r\n%1\r\nимаше дневник на запис, който не е негов. "
                          "Той не беше приложен, а е запазен като\r\n%2\r\n"
                          "Файлът с резултати остана такъв, какъвто беше. Тестът продължава; "
                          "покажете това съобщение на учителя.")
        .arg(results_file, journal_file);
}

QString results_failure_text(const QString& results_file, const QString& reason)
{
    // One arg() call for both values, for the same reason as in lock_failure_text: the file path
    // may contain a percent sign followed by a digit.
    return QStringLiteral(
               "Резултатите не бяха записани във файла\r\n%1\r\n%2\r\n"
               "Да опитам ли отново? При отказ тези резултати няма да бъдат запазени,\r\n"
               "а тестът ще може да се стартира отново едва след намесата на учителя.")
        .arg(results_file, reason);
}

QString answer_name(int p, const QString& answer_text)
{
    const QString name = QStringLiteral("Отговор %1").arg(p);
    const QString text = spoken_form(answer_text);
    return text.isEmpty() ? name : name + QStringLiteral(": ") + text;
}

QString answer_mark_words(Answer_Mark mark)
{
    // The marks are independent and keep this order: an answer both correct and removed gives
    // "верен отговор, премахнат от помощта". With no mark set, joining the empty list gives an
    // empty text.
    QStringList words;
    if (mark.correct)
        words << QStringLiteral("верен отговор");
    if (mark.wrongly_chosen)
        words << QStringLiteral("грешно избран");
    if (mark.removed)
        words << QStringLiteral("премахнат от помощта");
    return words.join(QStringLiteral(", "));
}

QString attempt_end_words(bool results_written)
{
    return results_written ? QStringLiteral("Тестът завърши. Резултатите са записани.")
                           : QStringLiteral("Тестът завърши.");
}

QString grade_words(int percent, const QString& verbal_grade)
{
    return QStringLiteral("Процент успеваемост %1, оценка %2")
        .arg(percent)
        .arg(verbal_grade.trimmed());
}

} // namespace kvizbor
