#pragma once
// The script interpreter: one command a line from standard input, events on standard output.

#include "driver_services.h"

#include <QString>

#include <memory>

namespace kvizbor {
class Test_Nach;
}

namespace kvizbor::drive {

class Driver {
public:
    Driver(Test_Nach& window, Queued_Messages& messages, Queued_Popups& popups);
    // Runs one command line; line_number is 1-based, for error events.
    void run(const QString& line, int line_number);

private:
    QWidget* widget_named(const QString& name) const;
    QAction* action_named(const QString& name) const;
    // Why a control does not react, or empty when it does.
    QString refusal(const QWidget* widget) const;
    void ignored(const QString& command, const QString& why) const;
    void error(int line_number, const QString& text) const;

    void click(const QString& command, const QString& name, int line_number);
    void type(const QString& command, const QString& name, const QString& text, int line_number);
    void choose(const QString& command, const QString& name, int index, int line_number);
    void slide(const QString& command, const QString& name, int value, int line_number);
    void select(const QString& name, int start, int length, int line_number);
    void key(const QString& command, const QString& name, const QString& key, int line_number);
    void mouse(const QString& command, const QString& name, const QString& button, int line_number);
    void resize(int width, int height);

    Test_Nach& window_;
    Queued_Messages& messages_;
    Queued_Popups& popups_;
    bool started_ = false;
};

// TEXT arguments: "\n" stands for a line break and "\\" for a backslash.
QString unescape_text(QStringView text);

} // namespace kvizbor::drive
