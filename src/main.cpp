// kvizbor: one classroom test carried by one program. Runs the test compiled into it from the
// folder \TEST\ of the current drive; there is no command line.

#include "window/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvizbor::Program program;
    if (!program.load_bank("kvizbor"))
        return kvizbor::Bank_Failure_Status;
    kvizbor::Test_Nach& window = program.build_window();
    window.Form_Load();
    window.show_maximised();
    return QApplication::exec();
}
