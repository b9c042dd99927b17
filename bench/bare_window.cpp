// kvizbor-bench-bare: the references of the start-up benchmark, bare Qt Widgets windows shown
// maximised as the program shows its own, each leaving after its first painted frame.
//   kvizbor-bench-bare           the window alone, drawing no text
//   kvizbor-bench-bare --text    the fair reference: a menu bar and 50 text children (plain-text
//                                boxes and buttons with Cyrillic text) in the program's font, as
//                                many controls as the program shows, without any of its work

#include "first_frame.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cstring>

namespace {

constexpr int Text_Boxes = 10;
constexpr int Buttons = 40;

QFont program_font()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    return font;
}

void add_text_children(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->addAction(QStringLiteral("Изход"));
    bar->addAction(QStringLiteral("Цвят/шрифт"));
    QMenu* help = bar->addMenu(QStringLiteral("Помощ"));
    help->addAction(QStringLiteral("Общи положения"));
    help->addAction(QStringLiteral("Използвана литература"));
    bar->addMenu(QStringLiteral("Автори"))->addAction(QStringLiteral("Автор на теста"));

    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    for (int i = 0; i < Text_Boxes; ++i) {
        auto* box = new QPlainTextEdit(client);
        box->setPlainText(
            QStringLiteral("Текстово поле %1: изречение на кирилица, което се пренася на нов ред, "
                           "когато не се побира в ширината на полето.")
                .arg(i + 1));
        box->setGeometry(20, 20 + 60 * i, 900, 56);
    }
    for (int i = 0; i < Buttons; ++i) {
        auto* button = new QPushButton(QStringLiteral("Бутон %1").arg(i + 1), client);
        button->setGeometry(940 + 240 * (i % 4), 20 + 40 * (i / 4), 230, 34);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    First_Frame_Watch watch(window);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.setFont(program_font());
        add_text_children(window);
    }
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
