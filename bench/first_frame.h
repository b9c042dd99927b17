#pragma once
// The end condition that both start-up programs of the benchmark share: once the window's first
// frame is painted, the moment is printed on the system-wide monotonic clock for bench.py, and
// the process leaves at once. Bench programs only; the program itself never uses it.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

class First_Frame_Watch final : public QObject {
public:
    explicit First_Frame_Watch(QWidget& window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The window's children are painted in the same pass: the frame is whole after it.
            QTimer::singleShot(0, this, &First_Frame_Watch::report_and_leave);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report_and_leave()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
        _exit(0); // the time after the first frame is not start-up
    }
    bool seen_ = false;
};
