// The real program's start gives message boxes and the window's menus a proportional face that
// holds Cyrillic, whatever fontconfig would pick on its own.

#include "window/program.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace kvizbor {
namespace {

struct Face {
    QString family;
    bool fixed_pitch = true;
    bool cyrillic = false;
};

Face face_of(const QWidget& widget)
{
    const QFontInfo info(widget.font());
    return {info.family(), info.fixedPitch(),
            QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Cyrillic)};
}

void expect_interface_face(const Face& face, const char* what)
{
    EXPECT_FALSE(face.fixed_pitch) << what << " in " << qPrintable(face.family);
    EXPECT_TRUE(face.cyrillic) << what << " in " << qPrintable(face.family);
}

// The box as the program shows it, looked at while it is open and then answered.
Face shown_message_box_text()
{
    Face face;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        face = face_of(*box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        box->defaultButton()->click();
    });
    look.start(10);
    Real_Message_Service messages;
    messages.show({40, QStringLiteral("Тест"), QStringLiteral("Желаете ли да прекратите теста?"),
                   Box_Style::Yes_No});
    return face;
}

TEST(fonts_interface, MessageBoxesAndMenusUseAProportionalFaceWithCyrillic)
{
    Program program;
    ASSERT_TRUE(program.load_bank("interface_font_test"));
    const Main_Controls& c = program.build_window().controls();

    expect_interface_face(shown_message_box_text(), "the message box");
    expect_interface_face(face_of(*c.mnu_help), "the Help menu");
    expect_interface_face(face_of(*c.mnu_awtori), "the Authors menu");
}

} // namespace
} // namespace kvizbor

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
