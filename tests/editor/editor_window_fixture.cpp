/*
 * Sets up and drives a real editor window for the window tests. The constructor makes a work
 * folder and fills in the places, restart() builds the window from them, and type() sends it key
 * events as a user would, while mark() reads back what it shows beside a field.
 */
#include "editor_window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace kvizbor {

Editor_Fixture::Editor_Fixture()
{
    // QTemporaryDir does not create missing parent folders, so the work folder must exist first.
    QDir().mkpath(QStringLiteral(KVIZBOR_WORK_FOLDER));
    work = std::make_unique<QTemporaryDir>(QStringLiteral(KVIZBOR_WORK_FOLDER "/editor-XXXXXX"));
    QFile effects(QStringLiteral(KVIZBOR_SHIPPED_BANK "/effects.txt"));
    EXPECT_TRUE(effects.open(QIODevice::ReadOnly));
    places = Editor_Places{path(QStringLiteral("recovery")), path(QStringLiteral("cache")),
                           QStringLiteral(KVIZBOR_PROGRAM), effects.readAll()};
    restart();
}

Editor_Fixture::~Editor_Fixture()
{
    if (window) {
        // Closing may ask about unsaved work, and a question without a scripted reply counts as a
        // failure. A test that has reset the window itself skips this.
        prompts.replies.push_back(Reply::No);
        window->close();
    }
}

void Editor_Fixture::restart()
{
    // The old window goes first; a plain assignment would build the new one while the old still
    // lived on the same recovery folder.
    window.reset();
    window = std::make_unique<Editor_Window>(prompts, places);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void Editor_Fixture::type(const QString& name, const QString& text)
{
    QWidget* field = get<QWidget>(name);
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        box->selectAll();
    // The first key replaces the selection; a plain text has no key for "\n": Return gives it.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    // An empty text splits into one empty line, so nothing more is typed after the Delete. "a\nb"
    // gives a, Return, b.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        for (const QChar c : lines[i]) { // key by key, any letter
            // The key code is 0 and the letter travels as the event's text, so no keyboard layout
            // is involved.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QApplication::sendEvent(field, &release);
        }
    }
}

QString Editor_Fixture::mark(Authored_Field field, int index, bool of_test) const
{
    const auto* label = window->findChild<QLabel*>(QStringLiteral("mark:%1:%2:%3")
                                                       .arg(of_test ? 0 : Chosen_Question)
                                                       .arg(int(field))
                                                       .arg(index));
    if (label == nullptr) {
        ADD_FAILURE() << "no mark for field " << int(field);
        return {};
    }
    // A hidden label counts as no mark, even if it still holds text.
    return label->isVisibleTo(window.get()) ? label->text() : QString();
}

} // namespace kvizbor
