// The keyboard, mouse and clipboard guards on the real window: key presses and mouse presses go
// through Qt's own event path, so the window's filter sees them as it sees a student's.

#include "window/cwiat_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace kvizbor::testing {
namespace {

// Put on the clipboard before a key or press, so the outcome can be told apart afterwards: this
// text means untouched, an empty string means cleared, anything else means copied over.
const QString Prepared = QStringLiteral("подготвен текст");

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

void set_clipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// Anchors at start and leaves the caret at start + length, so a length of 0 gives a bare caret
// there. The caller keeps start + length within the text.
void select(QPlainTextEdit* box, int start, int length)
{
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the selection reaches the box only here.
    box->setTextCursor(cursor);
    box->setFocus();
}

// Start and length of the selection whichever way it was dragged; for a bare caret, its position
// and 0.
std::pair<int, int> selection(const QPlainTextEdit* box)
{
    const QTextCursor cursor = box->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// Press and release together, so that no button is still held at the next press. The position is
// in the target's own coordinates.
void press(QWidget* target, Qt::MouseButton button, QPoint at = {5, 5})
{
    QTest::mousePress(target, button, Qt::NoModifier, at);
    QTest::mouseRelease(target, button, Qt::NoModifier, at);
}

class window_guards : public Window_Test {
protected:
    // Starts the window with setting 12 as the clipboard switch: the cases below expect 0 and -3
    // to guard, 1 and 2 to let through. The loops fetch the controls anew after close_window(), as
    // the next pass has a new window.
    const Main_Controls& start_with_guards(int allow_clipboard,
                                           std::vector<std::pair<int, int>> more = {})
    {
        more.emplace_back(12, allow_clipboard);
        write_config(more);
        return start().controls();
    }

    // A window closed without its orderly end leaves its lock behind: clear it for the next run.
    void close_window() { next_run(); }
};

TEST_F(window_guards, CtrlCCopiesOnlyTheFirstSelectedCharacterWhileGuarded)
{
    // For example, {0, 5, 10, 1} selects characters 5 to 14 and expects character 5 alone to be
    // copied. A copied_length of -1 stands for the whole selection.
    const struct {
        int allow_clipboard;
        int start;
        int length; // -1: the whole text
        int copied_length;
    } cases[] = {
        {0, 0, -1, 1}, {-3, 0, -1, 1}, {0, 5, 10, 1}, {0, 7, 1, 1}, {1, 0, -1, -1}, {2, 5, 10, 10},
    };
    for (const auto& c : cases) {
        QPlainTextEdit* answer = start_with_guards(c.allow_clipboard).Text_otg[1];
        const QString text = answer->toPlainText();
        // The whole text's length comes from the loaded question, so it is known only after the
        // start.
        const int length = c.length < 0 ? static_cast<int>(text.size()) : c.length;
        select(answer, c.start, length);
        set_clipboard(Prepared);
        QTest::keyClick(answer, Qt::Key_C, Qt::ControlModifier); // Ctrl goes down first, then C
        const int copied = c.copied_length < 0 ? length : c.copied_length;
        EXPECT_EQ(clipboard(), text.mid(c.start, copied)) << c.allow_clipboard << " " << c.start;
        // The guard narrows the selection itself, not just the copy: (5, 10) becomes (5, 1).
        EXPECT_EQ(selection(answer), std::make_pair(c.start, copied)) << c.allow_clipboard;
        close_window();
    }
}

// Ctrl goes down once and stays down for Ctrl+A, then C or Insert: the copy still takes one
// character while guarded.
TEST_F(window_guards, CtrlHeldFromSelectAllToCopyCopiesOneCharacterWhileGuarded)
{
    // Sends the key with the Ctrl modifier set but no press of Ctrl itself. QTest::keyClick would
    // press Ctrl again before the key, and the guard would then cut the selection at that press
    // instead of at the copy.
    const auto key = [](QWidget* target, int code) {
        QKeyEvent down(QEvent::KeyPress, code, Qt::ControlModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, code, Qt::ControlModifier);
        QApplication::sendEvent(target, &up);
    };
    for (const int allow_clipboard : {0, 1}) {
        for (const int copy_key : {Qt::Key_C, Qt::Key_Insert}) {
            QPlainTextEdit* answer = start_with_guards(allow_clipboard).Text_otg[1];
            const QString text = answer->toPlainText();
            answer->setFocus();
            // Ctrl goes down before anything is selected, so this press has nothing to cut; the
            // full selection that Ctrl+A makes is still there when the copy key arrives.
            QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            QApplication::sendEvent(answer, &ctrl);
            key(answer, Qt::Key_A);
            set_clipboard(Prepared);
            key(answer, copy_key);
            EXPECT_EQ(clipboard(), allow_clipboard > 0 ? text : text.left(1))
                << allow_clipboard << copy_key;
            close_window();
        }
    }
}

TEST_F(window_guards, CtrlVPastesNothingIntoTheCommentBoxWhileGuarded)
{
    for (const int allow_clipboard : {0, 1}) {
        QPlainTextEdit* comment = start_with_guards(allow_clipboard).Text_otg[7];
        const QString before = comment->toPlainText();
        // With the caret at the end, a paste that goes through gives exactly before + Prepared.
        comment->moveCursor(QTextCursor::End);
        comment->setFocus();
        set_clipboard(Prepared);
        QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(comment->toPlainText(), allow_clipboard > 0 ? before + Prepared : before)
            << allow_clipboard;
        // The typed letter also proves that the box takes input, so the unchanged text above is
        // due to the guard and not to a locked box.
        QTest::keyClick(comment, Qt::Key_X); // a key the guard does not swallow
        EXPECT_TRUE(comment->toPlainText().endsWith(u'x')) << allow_clipboard;
        close_window();
    }
}

TEST_F(window_guards, CtrlAloneShrinksTheFocusedSelectionAndOtherKeysPassUntouched)
{
    const Main_Controls& c = start_with_guards(0);

    // The name box and the class box's text are cut to their first selected character.
    c.Text_Dru[0]->setText(QStringLiteral("Иван Петров"));
    // Characters 5 to 10 are the surname, so the cut leaves its first letter.
    c.Text_Dru[0]->setSelection(5, 6);
    c.Text_Dru[0]->setFocus();
    set_clipboard(Prepared);
    QTest::keyClick(c.Text_Dru[0], Qt::Key_Control);
    EXPECT_EQ(c.Text_Dru[0]->selectedText(), QStringLiteral("П"));
    EXPECT_EQ(clipboard(), QString());

    c.klas[1]->setEditText(QStringLiteral("10б"));
    c.klas[1]->lineEdit()->selectAll();
    c.klas[1]->setFocus();
    // The key goes to the combo box while the selection lives in its line edit; the guard has to
    // look there.
    QTest::keyClick(c.klas[1], Qt::Key_Control);
    EXPECT_EQ(c.klas[1]->lineEdit()->selectedText(), QStringLiteral("1"));

    // Shift and Alt alone, and Ctrl on a caret without a selection, leave the selection alone.
    QPlainTextEdit* question = c.Text_otg[0];
    // The last row is a bare caret at position 4: Ctrl has nothing to cut but still empties the
    // clipboard.
    const struct {
        Qt::Key key;
        int start;
        int length;
        bool clears;
    } keys[] = {
        {Qt::Key_Shift, 0, 9, false}, {Qt::Key_Alt, 0, 9, false}, {Qt::Key_Control, 4, 0, true}};
    for (const auto& k : keys) {
        select(question, k.start, k.length);
        set_clipboard(Prepared);
        QTest::keyClick(question, k.key);
        EXPECT_EQ(selection(question), std::make_pair(k.start, k.length)) << k.key;
        EXPECT_EQ(clipboard(), k.clears ? QString() : Prepared) << k.key;
    }

    // A control without a text selection: only the clipboard is emptied.
    c.cmdTest[0]->setFocus();
    set_clipboard(Prepared);
    QTest::keyClick(c.cmdTest[0], Qt::Key_Control);
    EXPECT_EQ(clipboard(), QString());
}

TEST_F(window_guards, CtrlInTheColourDialogIsNotTheWindowsKey)
{
    // The guard is on, so an untouched selection and clipboard show that the window's filter lets
    // the dialog's keys be. In the main window the same key would leave one character selected and
    // the clipboard empty.
    const Main_Controls& c = start_with_guards(0, {{16, 1}});
    c.mnu_cwiat_fint->trigger();
    const Cwiat* dialog = window->findChild<Cwiat*>();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* preview = dialog->controls().Text_Cv;
    preview->selectAll();
    preview->setFocus();
    set_clipboard(Prepared);
    QTest::keyClick(preview, Qt::Key_Control);
    EXPECT_EQ(preview->selectedText(), QStringLiteral("Шрифт"));
    EXPECT_EQ(clipboard(), Prepared);
}

TEST_F(window_guards, MousePressesInATextBoxCutTheSelectionAndTheRightOneEmptiesTheClipboard)
{
    // With the guard on, the right button turns 12 selected characters into 1, leaves 1 or 0 as
    // they are, and empties the clipboard in all three cases. The middle button changes nothing.
    const struct {
        int allow_clipboard;
        Qt::MouseButton button;
        int length; // selected from 0 before the press
        int length_after;
        bool clears;
    } cases[] = {
        {0, Qt::RightButton, 12, 1, true},   {0, Qt::RightButton, 1, 1, true},
        {0, Qt::RightButton, 0, 0, true},    {0, Qt::MiddleButton, 12, 12, false},
        {1, Qt::RightButton, 12, 12, false}, {1, Qt::MiddleButton, 12, 12, false},
    };
    for (const auto& c : cases) {
        QPlainTextEdit* answer = start_with_guards(c.allow_clipboard).Text_otg[2];
        select(answer, 0, c.length);
        set_clipboard(Prepared);
        // A text box gets its mouse events on its viewport, not on the outer widget.
        press(answer->viewport(), c.button);
        EXPECT_EQ(selection(answer), std::make_pair(0, c.length_after))
            << c.allow_clipboard << " " << c.button;
        EXPECT_EQ(clipboard(), c.clears ? QString() : Prepared)
            << c.allow_clipboard << " " << c.button;
        close_window();
    }

    // A left press only places the caret, as the box does; the clipboard stays.
    QPlainTextEdit* comment = start_with_guards(0).Text_otg[7];
    select(comment, 0, 10);
    set_clipboard(Prepared);
    press(comment->viewport(), Qt::LeftButton);
    // Just the length is checked, since where the caret lands depends on the font.
    EXPECT_EQ(selection(comment).second, 0);
    EXPECT_EQ(clipboard(), Prepared);
}

TEST_F(window_guards, RightClickOnTheBackgroundOpensTheHelpMenuAndEmptiesTheClipboard)
{
    // Both values expect the same: on the background, setting 12 does not decide whether the
    // clipboard is emptied.
    for (const int allow_clipboard : {0, 1}) {
        const Main_Controls& c = start_with_guards(allow_clipboard);
        // The recorder belongs to the fixture and outlives the window, so the previous pass's menu
        // must be dropped.
        popups.opened.clear();
        set_clipboard(Prepared);
        press(c.client, Qt::LeftButton, {2, 2});
        press(c.client, Qt::MiddleButton, {2, 2});
        EXPECT_TRUE(popups.opened.empty()) << allow_clipboard;
        EXPECT_EQ(clipboard(), Prepared) << allow_clipboard;

        // Set before the press, because the menu is opened and answered while the press is
        // handled.
        popups.picks = {QStringLiteral("mnu_Revim_na_Test")};
        press(c.client, Qt::RightButton, {2, 2});
        EXPECT_EQ(popups.opened, std::vector<QString>{QStringLiteral("mnu_help")})
            << allow_clipboard;
        EXPECT_EQ(clipboard(), QString()) << allow_clipboard;
        EXPECT_TRUE(
            box_text(c.Text_otg[7]).contains(QStringLiteral("Режимът на теста в момента е:")));
        close_window();
    }
}

TEST_F(window_guards, RightPressOnAControlOrWithTheHelpMenuDisabledOpensNothing)
{
    const Main_Controls& c = start_with_guards(0);
    popups.opened.clear();

    // A disabled button and a locked box are controls, not the background.
    for (const QWidget* control :
         {static_cast<QWidget*>(c.cmdTest[1]), static_cast<QWidget*>(c.Text_Dru[4])}) {
        set_clipboard(Prepared);
        // The press is sent to the client area at the control's centre, so the position alone has
        // to tell a control from the background.
        press(c.client, Qt::RightButton, control->geometry().center());
        EXPECT_TRUE(popups.opened.empty()) << control->objectName().toStdString();
        EXPECT_EQ(clipboard(), Prepared);
    }

    // While an argument is typed the Help menu is disabled: no view may replace it.
    c.mnu_help->menuAction()->setEnabled(false);
    set_clipboard(Prepared);
    press(c.client, Qt::RightButton, {2, 2});
    EXPECT_TRUE(popups.opened.empty());
    // Emptying the clipboard does not depend on the menu: it happens although nothing opens.
    EXPECT_EQ(clipboard(), QString());
}

} // namespace
} // namespace kvizbor::testing
