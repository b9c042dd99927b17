// kvizbor-bench-reveal: times real reveals of explanation pictures, driven by the window's own
// Timer2 on the offscreen platform, against the 5.2 s that the rhythm of the first reveal of a
// run adds up to (5.4 s for the second, whose every delay is 2 ms longer).
//
// usage: kvizbor-bench-reveal [BANK]    (default: the test bank tests/banks/pictures)
// Exits 1 when a reveal is more than 10 % off.

#include "config/settings_text.h"
#include "pictures/reveal.h"
#include "platform/services.h"
#include "quiet_services.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using namespace kvizbor;

namespace {

using namespace kvizbor::bench;

// Answers the question on screen, asks for its explanation and waits for the last tile.
double timed_reveal(Test_Nach& window)
{
    const Main_Controls& c = window.controls();
    c.Otgowor_M[2]->click();
    QEventLoop wait;
    const auto done = QObject::connect(c.Timer2, &QTimer::timeout, &wait, [&] {
        if (!c.Timer2->isActive())
            wait.quit();
    });
    QElapsedTimer clock;
    clock.start();
    c.cmdTest[2]->click();
    if (c.Timer2->isActive())
        wait.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    QObject::disconnect(done);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bank_folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KVIZBOR_PICTURES_BANK);
    Bank_Error error;
    auto bank = load_bank(bank_folder, &error);
    if (!bank) {
        std::fprintf(stderr, "kvizbor-bench-reveal: %s\n", qPrintable(error_text(error)));
        return 2;
    }
    const Test_Info info = make_test_info(*bank);

    // A TEST folder of its own with a configuration: explanations, moving on, the reveal.
    QTemporaryDir work;
    QDir(work.path()).mkdir(QStringLiteral("TEST"));
    const QString folder = work.filePath(QStringLiteral("TEST"));
    Config_Content content = default_content();
    content.texts[0] = info.Test_Id;
    content.settings[setting::explanations] = 1;
    content.settings[setting::move_on_unanswered] = 1;
    content.settings[setting::reveal_explanation_picture] = 1;
    QFile config(QDir(folder).filePath(info.Test_Id + QStringLiteral(".CFG")));
    if (!config.open(QIODevice::WriteOnly) || config.write(write_config_file(content)) < 0) {
        std::fprintf(stderr, "kvizbor-bench-reveal: cannot write %s\n",
                     qPrintable(config.fileName()));
        return 2;
    }
    config.close();
    QDir::setCurrent(folder);

    Quiet_Messages messages;
    No_Popups popups;
    Recorded_End end;
    Now now;
    Test_Nach window(std::move(*bank), {messages, popups, end, now, 1u}, true);
    window.Form_Load();
    window.show_maximised();
    const Main_Controls& c = window.controls();
    c.Text_Dru[0]->setText(QStringLiteral("Иван Петров"));
    c.klas[0]->setEditText(QStringLiteral("7"));
    c.klas[1]->setEditText(QStringLiteral("10б"));
    c.cmdTest[0]->click();

    // The questions in bank order: the first two with an explanation picture are timed.
    bool within = true;
    int reveals = 0;
    for (const double expected : {5.2, 5.4}) {
        const auto explained = [&] {
            return window.bank().picture_kind(Picture_Set::Test_GraO,
                                              window.state().counters.Current_Question) > 0;
        };
        for (int moves = 0; moves < info.Question_Count && !explained(); ++moves) {
            c.Otgowor_M[2]->click();
            c.cmdTest[4]->click();
        }
        if (!explained() || window.ended())
            break;
        const int question = window.state().counters.Current_Question;
        const double seconds = timed_reveal(window);
        const double off = (seconds - expected) / expected * 100;
        const std::size_t tiles = window.state().Painted_Tiles.size();
        std::printf(
            "reveal %d (question %d, effect %d, %zu tiles): %.3f s, expected %.1f s, %+.1f %%\n",
            ++reveals, question, window.state().Reveal_Effect, tiles, seconds, expected, off);
        within = within && std::abs(off) <= 10 && tiles == Reveal_Tiles;
        window.Timer1_Timer(); // the clock's tick that enables the next button
        c.cmdTest[4]->click();
    }
    if (reveals == 0) {
        std::fprintf(stderr, "kvizbor-bench-reveal: the bank has no explanation picture\n");
        return 2;
    }
    return within ? 0 : 1;
}
