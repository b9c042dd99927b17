// kvizbor-bench-bare: the reference of the start-up benchmark, a bare Qt Widgets window shown
// maximised as the program shows its own, leaving after its first painted frame.
//   kvizbor-bench-bare           the window alone
//   kvizbor-bench-bare --label   with one line of text in the program's font: what any window
//                                that draws text pays for the font system on top of it

#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    First_Frame_Watch watch(window);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        QFont font(QStringLiteral("Times New Roman"));
        font.setPointSize(12);
        window.setFont(font);
        auto* label = new QLabel(QStringLiteral("Тест на тема „Булеви функции“"), &window);
        label->setGeometry(20, 20, 600, 40);
    }
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
