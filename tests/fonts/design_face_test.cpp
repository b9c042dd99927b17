// The real program's start draws the designed controls in the face that fontconfig's
// configuration gives for "Times New Roman" (the installed face itself, or the face an alias
// of the administrator names), while every control still asks for "Times New Roman".
//   design_face_test FACE     FACE: the family the configuration of FONTCONFIG_FILE gives

#include "window/program.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

std::string expected_face;

std::string family_drawn(const QFont& font)
{
    return QFontInfo(font).family().toStdString();
}

struct Designed_Text {
    const char* control;
    bool bold;
    bool italic;
};

TEST(fonts_design_face, EveryStyleOfTheDesignedFontIsTheConfiguredFace)
{
    Program program;
    ASSERT_TRUE(program.load_bank("design_face_test"));
    const Main_Controls& c = program.build_window().controls();
    const std::pair<QWidget*, Designed_Text> controls[] = {
        {c.Text_otg[0], {"the question box", true, false}},
        {c.Text_otg[1], {"an answer box", false, false}},
        {c.Text_otg[7], {"the comment box", false, true}},
        {c.cmdTest[4], {"a command button", false, false}},
    };
    for (const auto& [widget, designed] : controls) {
        EXPECT_EQ(widget->font().family().toStdString(), Design_Font.toStdString())
            << designed.control;
        EXPECT_EQ(family_drawn(widget->font()), expected_face) << designed.control;
        const QFontInfo drawn(widget->font());
        EXPECT_EQ(drawn.bold(), designed.bold) << designed.control;
        EXPECT_EQ(drawn.italic(), designed.italic) << designed.control;
    }
    // The colour and font dialog and the style list name the face by its design name too.
    EXPECT_EQ(family_drawn(QFont(Design_Font)), expected_face);
}

} // namespace
} // namespace kvizbor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fputs("usage: design_face_test FACE\n", stderr);
        return 2;
    }
    kvizbor::expected_face = argv[1];
    return RUN_ALL_TESTS();
}
