/*
 * Checks the catalogue of numbered messages and the sentences made for a screen reader. One fixed
 * context is used to fill in messages, and the results are compared with whole expected texts;
 * messages with nothing to fill in are compared with their own table lines, joined by a helper.
 * The remaining tests cover codes without a message, answer names, marks in words and the grade.
 */
#include "common/catalogue.h"

#include "support/qstring_printer.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

const Message_Context context{QStringLiteral("\\TEST\\ZX_TEMA5.CFG"), QStringLiteral("ZX_TEMA5"),
                              7};

// Builds the expected text straight from the table, skipping empty lines. The views need not end
// in a zero, so their size is passed along.
QString joined(const Catalogue_Entry& entry)
{
    QStringList lines;
    for (const std::u16string_view line : entry.lines) {
        if (!line.empty())
            lines.append(QString::fromUtf16(line.data(), qsizetype(line.size())));
    }
    return lines.join(u"\r\n");
}

} // namespace

// The parts quoted from the run land where they belong, blanks around them kept.
TEST(common_catalogue, filled_in_messages_quote_the_run)
{
    // Code 1 quotes the path, 25 the number 7, and 54 and 58 the name with .CFG after it. The two
    // blanks before the path and the one at the end of the text belong to the message.
    const struct {
        int code;
        const char* text; // UTF-8, lines joined by CR LF
    } cases[] = {
        {1,
         "1\r\nЛипсва конфигурационният файл  \\TEST\\ZX_TEMA5.CFG\r\nМоля, копирайте изпълнимия и "
         "конфигурационния файл\r\nв основната директория C:\\TEST "},
        {25,
         "Трябва да сте отговорили на задължителния\r\nброй въпроси от теста. В случая те са 7"},
        {54, "54\r\nМоля, възстановете оригиналния конфигурационен файл\r\nZX_TEMA5.CFG и едва "
             "след това "
             "стартирайте теста"},
        {58, "58\r\nМоля, актуализирайте инсталацията на конфигурационен файл\r\nZX_TEMA5.CFG и "
             "съответстващият му изпълним файл. Различни версии."},
    };
    for (const auto& c : cases) {
        const auto message = catalogue_message(static_cast<std::uint8_t>(c.code), context);
        ASSERT_TRUE(message) << c.code;
        EXPECT_EQ(message->text, QString::fromUtf8(c.text)) << c.code;
    }
    // A path with a percent sign is quoted as it is, not read as a place holder.
    const Message_Context odd{QStringLiteral("\\TEST\\%1.CFG"), {}, 5};
    EXPECT_TRUE(catalogue_message(1, odd)->text.contains(u"\\TEST\\%1.CFG"));
}

TEST(common_catalogue, every_message_is_its_lines_joined_with_its_style)
{
    // Filling in a message says nothing on stderr: arg() warns of a line without "%1".
    static QStringList warnings;
    // The handler is a plain function pointer, so the lambda can capture nothing and the list has
    // to be static. Being static it outlives one run of the test, so it is emptied first.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.append(text); });
    for (const Catalogue_Entry& entry : catalogue_entries()) {
        const auto message = catalogue_message(entry.code, context);
        ASSERT_TRUE(message) << int(entry.code);
        EXPECT_EQ(message->code, entry.code);
        EXPECT_EQ(message->style, entry.style) << int(entry.code);
        // A filled-in message differs from its raw lines, so only entries without a fill can be
        // compared this way.
        if (entry.fill == Catalogue_Fill::None) {
            EXPECT_EQ(message->text, joined(entry)) << int(entry.code);
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList());
    // The loop takes the expected style from the same table; these two codes pin it to fixed
    // values.
    EXPECT_EQ(catalogue_message(10, context)->style, Box_Style::Stop);
    EXPECT_EQ(catalogue_message(2, context)->style, Box_Style::Yes_No);
    EXPECT_EQ(Catalogue_Title, QStringLiteral("Квизбор"));
}

TEST(common_catalogue, codes_outside_the_catalogue_have_no_message)
{
    // Codes 3 and 5 are gaps between codes that exist, 0 and 255 the ends of the byte's range.
    for (int code : {0, 3, 5, 255})
        EXPECT_FALSE(catalogue_message(static_cast<std::uint8_t>(code), {})) << code;
}

TEST(common_catalogue, a_screen_reader_hears_an_answer_on_one_line)
{
    const std::pair<QString, QString> cases[] = {
        {{}, QStringLiteral("Отговор 3")},
        {QStringLiteral(" "), QStringLiteral("Отговор 3")}, // a blank answer names its number only
        {QStringLiteral("  A v B "), QStringLiteral("Отговор 3: A или B")},
        {QStringLiteral("A\r\nv  B"), QStringLiteral("Отговор 3: A или B")},
        {QStringLiteral("!A ^ B"), QStringLiteral("Отговор 3: не A и B")},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(answer_name(3, text), name) << text.toStdString();
}

TEST(common_catalogue, marks_in_words_name_every_meaning_of_the_emphasis)
{
    // The flags stand for right, wrongly chosen and removed by help, in that order; those set are
    // joined with a comma, and none gives an empty string.
    EXPECT_EQ(answer_mark_words({}), QString());
    EXPECT_EQ(answer_mark_words({true, false, false}), QStringLiteral("верен отговор"));
    EXPECT_EQ(answer_mark_words({false, true, true}),
              QStringLiteral("грешно избран, премахнат от помощта"));
}

TEST(common_catalogue, the_grade_is_said_with_its_percentage)
{
    EXPECT_EQ(grade_words(76, QStringLiteral(" Добър (4.00) ")),
              QStringLiteral("Процент успеваемост 76, оценка Добър (4.00)"));
}
