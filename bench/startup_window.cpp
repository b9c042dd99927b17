// kvizbor-bench-startup: the program's own start-up, as src/main.cpp runs it (translation, the
// compiled-in bank, the real services, the load step, the window shown maximised), leaving after
// the window's first painted frame. It runs in a TEST folder that bench.py prepares.

#include "first_frame.h"

#include "window/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvizbor::Program program;
    if (!program.load_bank("kvizbor-bench-startup"))
        return kvizbor::Bank_Failure_Status;
    kvizbor::Test_Nach& window = program.build_window();
    window.Form_Load();
    window.show_maximised();
    // Watching after the window's own watch of its first frame, this one sees the frame first:
    // what the window leaves until after its first frame is not start-up.
    First_Frame_Watch watch(window);
    return QApplication::exec();
}
