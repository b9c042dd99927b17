#include "common/catalogue.h"

#include <QStringList>

namespace kvizbor {

std::optional<Catalogue_Message> catalogue_message(std::uint8_t code, const Message_Context& context)
{
    QStringList lines;
    Box_Style style = Box_Style::Plain;
    switch (code) {
    case 1:
        style = Box_Style::Stop_Plain;
        lines = {QStringLiteral("1"),
                 QStringLiteral("Липсва конфигурационният файл  ") + context.Config_Path,
                 QStringLiteral("Моля, копирайте изпълнимия и конфигурационния файл"),
                 QStringLiteral("в основната директория C:\\TEST ")};
        break;
    case 2:
        style = Box_Style::Yes_No;
        lines = {QStringLiteral("Желаете ли изход от теста?")};
        break;
    case 4:
        lines = {QStringLiteral("Липсват пълни данни за име, клас и номер!")};
        break;
    case 8:
        style = Box_Style::Yes_No;
        lines = {QStringLiteral("Да премина ли към следващия въпрос?")};
        break;
    case 10:
        style = Box_Style::Stop;
        lines = {QStringLiteral("Opitwate se neregllamentirano da"),
                 QStringLiteral("startirate powtorno syshiq test!"),
                 QStringLiteral("Опитвате се нерегламентирано да "),
                 QStringLiteral("стартирате повторно същия тест!!")};
        break;
    case 18:
        style = Box_Style::Yes_No;
        lines = {QStringLiteral("В този режим на теста нямате възможност да се върнете към текущия въпрос!"),
                 QStringLiteral("Действително ли ще оставите този въпрос без отговор?")};
        break;
    case 20:
        style = Box_Style::Stop;
        lines = {QStringLiteral("Прекалено честото повтаряне на един и същ материал"),
                 QStringLiteral("не довежда до разбиране на материята, а до наизустяване му!")};
        break;
    case 22:
        style = Box_Style::Yes_No;
        lines = {QStringLiteral("Чрез този бутон ще изключите един от неверните отговори,"),
                 QStringLiteral("но ще получите по-малък брой точки за този въпрос!"),
                 QStringLiteral("    Желаете ли подобна помощ?")};
        break;
    case 23:
        lines = {QStringLiteral("Това беше последният въпрос от"),
                 QStringLiteral("теста. Използвайте бутон оцени.")};
        break;
    case 24:
        lines = {QStringLiteral("Трябва първо да отговорите на"),
                 QStringLiteral("поставения въпрос от теста.")};
        break;
    case 25:
        lines = {QStringLiteral("Трябва да сте отговорили на задължителния"),
                 QStringLiteral("брой въпроси от теста. В случая те са ") +
                     QString::number(context.Min_Questions)};
        break;
    case 26:
        style = Box_Style::Yes_No;
        lines = {QStringLiteral("В момента работи обучителен режим на теста и е препоръчително"),
                 QStringLiteral("да се запознаете с приложените разяснения чрез бутон ''Обясни''"),
                 QStringLiteral("Действително ли не желаете да се запознаете с обясненията? ")};
        break;
    case 27:
        lines = {QStringLiteral("Нужно е да аргументирате отговора си като напишете"),
                 QStringLiteral("в текстовото поле кратък текст за обяснение."),
                 QStringLiteral("Липсата на доводи ще намали оценката Ви!")};
        break;
    case 54:
        style = Box_Style::Stop;
        lines = {QStringLiteral("54"),
                 QStringLiteral("Моля, възстановете оригиналния конфигурационен файл"),
                 context.Test_Id + QStringLiteral(".CFG и едва след това стартирайте теста")};
        break;
    case 58:
        style = Box_Style::Stop;
        lines = {QStringLiteral("58"),
                 QStringLiteral("Моля, актуализирайте инсталацията на конфигурационен файл"),
                 context.Test_Id +
                     QStringLiteral(".CFG и съответстващият му изпълним файл. Различни версии.")};
        break;
    default:
        return std::nullopt;
    }
    return Catalogue_Message{code, lines.join(QStringLiteral("\r\n")), style};
}

QString lock_failure_text(const QString& lock_file, const QString& reason, const QString& folder)
{
    return QStringLiteral("Не може да се създаде заключващият файл %1\r\n%2\r\n"
                          "Проверете дали папката %3 съществува и дали в нея може да се записва.")
        .arg(lock_file, reason, folder);
}

QString results_failure_text(const QString& results_file, const QString& reason)
{
    return QStringLiteral("Резултатите не бяха записани във файла\r\n%1\r\n%2\r\n"
                          "Да опитам ли отново? При отказ тези резултати няма да бъдат запазени,\r\n"
                          "а тестът ще може да се стартира отново едва след намесата на учителя.")
        .arg(results_file, reason);
}

QString answer_name(int p, const QString& answer_text)
{
    const QString name = QStringLiteral("Отговор %1").arg(p);
    const QString text = answer_text.simplified();
    return text.isEmpty() ? name : name + QStringLiteral(": ") + text;
}

QString answer_mark_words(Answer_Mark mark)
{
    QStringList words;
    if (mark.correct)
        words << QStringLiteral("верен отговор");
    if (mark.wrongly_chosen)
        words << QStringLiteral("грешно избран");
    if (mark.removed)
        words << QStringLiteral("премахнат от помощта");
    return words.join(QStringLiteral(", "));
}

}  // namespace kvizbor
