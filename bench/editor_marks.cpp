// kvizbor-bench-editor-marks: the time from a key pressed in the editor to the fault marks
// being updated, on the 70-question bank of tests/banks/seventy. The key goes to the weight of
// question 35 and alternates between making a fault ("1" becomes "1x") and mending it
// (Backspace), so that every press changes the marks; what it times is the whole change: the
// undo step, the check of the bank the test makes, the marks, the form and the recovery file.
// Prints the median and the 95th percentile in µs.

#include "editor_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

class Silent_Prompts final : public kvizbor::Editor_Prompts {
public:
    kvizbor::Reply ask(const QString&, bool) override { return kvizbor::Reply::No; }
    void tell(const QString& text, bool) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    QString choose(kvizbor::Choice) override { return {}; }
};

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(share * double(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int presses = argc > 1 ? std::atoi(argv[1]) : 400;
    QTemporaryDir work;
    Silent_Prompts prompts;
    kvizbor::Editor_Window window(prompts, {work.filePath(QStringLiteral("recovery")),
                                            work.filePath(QStringLiteral("cache")),
                                            {},
                                            {}});
    window.show();
    if (!window.open_folder(QStringLiteral(KVIZBOR_SEVENTY_BANK)))
        return 1;
    window.findChild<QListWidget*>(QStringLiteral("questions"))->setCurrentRow(34);
    auto* weight = window.findChild<QLineEdit*>(QStringLiteral("weight"));
    weight->setFocus();
    weight->end(false);
    QApplication::processEvents();

    std::vector<double> times;
    for (int press = 0; press < presses; ++press) {
        const bool spoil = press % 2 == 0;
        QKeyEvent key(QEvent::KeyPress, spoil ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                      spoil ? QStringLiteral("x") : QString());
        const auto start = std::chrono::steady_clock::now();
        QApplication::sendEvent(weight, &key);
        const auto end = std::chrono::steady_clock::now();
        if (window.marks().empty() == spoil)
            return 2; // the marks did not follow the key
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        QApplication::processEvents(); // the window paints between two keys, as it would
    }
    std::printf("keypress-to-marks median %.0f p95 %.0f (us, %d presses, 70 questions)\n",
                percentile(times, 0.5), percentile(times, 0.95), presses);
    return 0;
}
