#include "common/catalogue.h"

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

struct Case {
    int code;
    Box_Style style;
    const char* text;  // UTF-8, lines joined by CR LF
};

// Every message character for character, blanks included.
const Case catalogue[] = {
    {1, Box_Style::Stop_Plain,
     "1\r\nЛипсва конфигурационният файл  \\TEST\\ZX_TEMA5.CFG\r\nМоля, копирайте изпълнимия и "
     "конфигурационния файл\r\nв основната директория C:\\TEST "},
    {2, Box_Style::Yes_No, "Желаете ли изход от теста?"},
    {4, Box_Style::Plain, "Липсват пълни данни за име, клас и номер!"},
    {8, Box_Style::Yes_No, "Да премина ли към следващия въпрос?"},
    {10, Box_Style::Stop,
     "Opitwate se neregllamentirano da\r\nstartirate powtorno syshiq test!\r\nОпитвате се "
     "нерегламентирано да \r\nстартирате повторно същия тест!!"},
    {18, Box_Style::Yes_No,
     "В този режим на теста нямате възможност да се върнете към текущия въпрос!\r\nДействително "
     "ли ще оставите този въпрос без отговор?"},
    {20, Box_Style::Stop,
     "Прекалено честото повтаряне на един и същ материал\r\nне довежда до разбиране на "
     "материята, а до наизустяване му!"},
    {22, Box_Style::Yes_No,
     "Чрез този бутон ще изключите един от неверните отговори,\r\nно ще получите по-малък брой "
     "точки за този въпрос!\r\n    Желаете ли подобна помощ?"},
    {23, Box_Style::Plain, "Това беше последният въпрос от\r\nтеста. Използвайте бутон оцени."},
    {24, Box_Style::Plain, "Трябва първо да отговорите на\r\nпоставения въпрос от теста."},
    {25, Box_Style::Plain,
     "Трябва да сте отговорили на задължителния\r\nброй въпроси от теста. В случая те са 7"},
    {26, Box_Style::Yes_No,
     "В момента работи обучителен режим на теста и е препоръчително\r\nда се запознаете с "
     "приложените разяснения чрез бутон ''Обясни''\r\nДействително ли не желаете да се "
     "запознаете с обясненията? "},
    {27, Box_Style::Plain,
     "Нужно е да аргументирате отговора си като напишете\r\nв текстовото поле кратък текст за "
     "обяснение.\r\nЛипсата на доводи ще намали оценката Ви!"},
    {54, Box_Style::Stop,
     "54\r\nМоля, възстановете оригиналния конфигурационен файл\r\nZX_TEMA5.CFG и едва след това "
     "стартирайте теста"},
    {58, Box_Style::Stop,
     "58\r\nМоля, актуализирайте инсталацията на конфигурационен файл\r\nZX_TEMA5.CFG и "
     "съответстващият му изпълним файл. Различни версии."},
};

}  // namespace

TEST(app_catalogue, every_message_has_its_exact_text_and_style)
{
    const Message_Context context{QStringLiteral("\\TEST\\ZX_TEMA5.CFG"), QStringLiteral("ZX_TEMA5"), 7};
    for (const Case& c : catalogue) {
        const auto message = catalogue_message(static_cast<std::uint8_t>(c.code), context);
        ASSERT_TRUE(message) << c.code;
        EXPECT_EQ(message->text, QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(message->style, c.style) << c.code;
        EXPECT_EQ(message->code, c.code);
    }
    EXPECT_EQ(Catalogue_Title, QStringLiteral("Квизбор"));
}

TEST(app_catalogue, codes_outside_the_catalogue_have_no_message)
{
    for (int code : {0, 3, 5, 255})
        EXPECT_FALSE(catalogue_message(static_cast<std::uint8_t>(code), {})) << code;
}
