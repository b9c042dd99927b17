// kvizbor-cfg init starts the teacher with a working grading scale: its text, written as a
// configuration file and read back as the program reads it, grades a student by the usual
// Bulgarian six-point scale rather than "Слаб (2.00)" for everyone.

#include "support/qstring_printer.h"

#include "config/config_file.h"
#include "config/settings_text.h"
#include "grading/grading.h"

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

TEST(config_init_scale, a_file_written_from_init_grades_by_the_usual_scale)
{
    const QString text = format_settings_text(init_content(QStringLiteral("ZX_TEMA5")));
    EXPECT_TRUE(text.contains(u"\n65 = Добър (4.00)\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Променете")) << "the text says how to change the scale";

    const Settings_Parse parsed = parse_settings_text(text.toUtf8());
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(parsed.warnings.empty());
    Config_Data data =
        read_config_records(write_config_file(parsed.content), QStringLiteral("ZX_TEMA5"));
    ASSERT_FALSE(data.damaged) << data.damage_reason.toStdString();
    Reset_Lowest_Grade(data.scale);

    const struct {
        int percent;
        const char16_t* grade;
    } cases[] = {
        {0, u"Слаб (2.00)"},      {49, u"Слаб (2.00)"},        {50, u"Среден (3.00)"},
        {64, u"Среден (3.00)"},   {65, u"Добър (4.00)"},       {70, u"Добър (4.00)"},
        {79, u"Добър (4.00)"},    {80, u"Много добър (5.00)"}, {90, u"Отличен (6.00)"},
        {100, u"Отличен (6.00)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verbal_grade(data.scale, c.percent), QString::fromUtf16(c.grade)) << c.percent;
}

} // namespace
} // namespace kvizbor
