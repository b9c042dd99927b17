// The real editor window edited without a pause, for the kill test: "edit FOLDER" makes one
// change of the test after another (a letter typed into the question, every tenth change a new
// question) and prints the number of changes made after each; "measure FILE" reads a recovery
// file and prints the number of changes it holds, or fails when the file does not open.

#include "editor_window.h"

#include "editor/recovery.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace kvizbor;

namespace {

class Silent_Prompts final : public Editor_Prompts {
public:
    Reply ask(const QString&, bool) override { return Reply::No; }
    void tell(const QString&, bool) override {}
    QString choose(Choice) override { return {}; }
};

// Every change adds one: a letter of a question's text, or a question.
long long changes_in(const Authored_Test& test)
{
    long long count = qsizetype(test.questions.size()) - 1;
    for (const Authored_Question& question : test.questions)
        count += question.text.size();
    return count;
}

int measure(const QString& path)
{
    const Result<Unsaved_Work> work = read_recovery(path);
    if (!work) {
        std::fprintf(stderr, "%s\n", work.reason().toUtf8().constData());
        return 1;
    }
    std::printf("%lld\n", changes_in(work->test));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    if (arguments[1] == u"measure")
        return measure(arguments[2]);

    Silent_Prompts prompts;
    Editor_Window window(prompts, Editor_Places{arguments[2],
                                                arguments[2] + QStringLiteral("/cache"),
                                                {},
                                                QByteArray("[Rev_Graf(0)]\n|1\n")});
    window.show();
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("question_text"));
    auto* add = window.findChild<QPushButton*>(QStringLiteral("add_question"));
    long long made = 0;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (++made % 10 == 0 && window.test().questions.size() < 60) {
            add->click();
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("а"));
            QApplication::sendEvent(text, &press);
        }
        if (changes_in(window.test()) != made)
            QApplication::exit(3);
        std::printf("%lld\n", made);
        std::fflush(stdout);
    });
    next.start(2);
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
