/*
 * Turns script lines into input on the real window and reports what happened as events. run splits
 * a line into a verb and words and passes them to a handler, which finds its target by object name
 * and, in most cases, asks refusal whether a user could reach it. A control that would not react
 * gives an "ignored" event, a faulty line an "error" event. Replies for message boxes and pop-ups
 * must be queued before the command that brings them up, because they are taken from the queues
 * while that command runs. Pending Qt events are drained after each command.
 */
#include "driver.h"

#include "state_json.h"
#include "window/cwiat_dialog.h"
#include "window/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace kvizbor::drive {
namespace {

// Handles the events already posted, so that the effects of one step are in place before the next
// step looks at the window.
void settle()
{
    QApplication::processEvents();
}

// Types text as key events sent straight to target, so the widget's own key handling and signals
// run as they would for a user. A line break goes as the Return key, which a single-line box
// treats as a confirmation and not as text.
void send_text(QWidget* target, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(target, Qt::Key_Return);
            continue;
        }
        // The key code is 0 and only the text is filled in. Text widgets insert from the text, so
        // any character works without a key code of its own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
}

// Delivers up to count ticks of a timer, each only while it runs, as the real timer would.
void deliver_ticks(const QString& command, const QString& name, QTimer* timer,
                   const std::function<void()>& handler, int count)
{
    // The timer is asked again before each tick, since a handler may stop it. With count 5 and a
    // handler that stops the timer on its third call, delivered ends at 3: an "ignored" event
    // comes first, then "ticks" with 3. A count of 0 runs nothing and reports 0.
    int delivered = 0;
    for (; delivered < count && timer->isActive(); ++delivered) {
        handler();
        settle();
    }
    if (delivered < count)
        emit_event("{\"event\":\"ignored\",\"command\":" + json(command) +
                   ",\"why\":\"not running\"}");
    emit_event("{\"event\":\"ticks\",\"timer\":" + json(name) +
               ",\"delivered\":" + QByteArray::number(delivered) + "}");
}

// Whether object is owner or lies inside it.
bool belongs_to(const QObject* object, const QObject* owner)
{
    // The walk starts at object itself, so an owner belongs to itself. A null object gives false.
    for (; object; object = object->parent()) {
        if (object == owner)
            return true;
    }
    return false;
}

} // namespace

QString unescape_text(QStringView text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            if (text[i + 1] == u'n') {
                result.append(u'\n');
                ++i;
                continue;
            }
            if (text[i + 1] == u'\\') {
                result.append(u'\\');
                ++i;
                continue;
            }
        }
        result.append(text[i]);
    }
    return result;
}

// Keeps references only, so the window and both queues must outlive the driver. The window has to
// be built with these same queue objects, or replies queued by run never reach its boxes.
Driver::Driver(Test_Nach& window, Queued_Messages& messages, Queued_Popups& popups)
    : window_(window), messages_(messages), popups_(popups)
{
}

// Searches an open dialog first, so a name used in both places means the dialog's control. A name
// found only in the main window is still returned while the dialog is open; refusal then answers
// "modal". Gives null for an unknown name.
QWidget* Driver::widget_named(const QString& name) const
{
    if (const Cwiat* dialog = open_dialog(window_)) {
        for (QWidget* widget : dialog->controls().designed) {
            if (widget->objectName() == name)
                return widget;
        }
    }
    if (name == QStringLiteral("Test_Nach"))
        return &window_;
    for (QWidget* widget : window_.controls().designed) {
        if (widget->objectName() == name)
            return widget;
    }
    return nullptr;
}

// Searches the whole tree below the window, so items of nested menus are found too. The first
// match wins.
QAction* Driver::action_named(const QString& name) const
{
    for (QAction* action : window_.findChildren<QAction*>()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// The widget must not be null. Visibility and enabling here include the parents: a button inside a
// hidden frame counts as hidden although its own flag is not.
QString Driver::refusal(const QWidget* widget) const
{
    // While the colour and font dialog is open, the window beneath it does not react.
    if (const Cwiat* dialog = open_dialog(window_); dialog && !belongs_to(widget, dialog))
        return QStringLiteral("modal");
    if (!widget->isVisible())
        return QStringLiteral("hidden");
    if (!widget->isEnabled())
        return QStringLiteral("disabled");
    return {};
}

// For a well-formed command whose target would not react to a user; the script carries on.
void Driver::ignored(const QString& command, const QString& why) const
{
    emit_event("{\"event\":\"ignored\",\"command\":" + json(command) + ",\"why\":" + json(why) +
               "}");
}

// For a line that cannot be carried out as written, such as one with an unknown name; the script
// carries on here too.
void Driver::error(int line_number, const QString& text) const
{
    emit_event("{\"event\":\"error\",\"line\":" + QByteArray::number(line_number) +
               ",\"text\":" + json(text) + "}");
}

void Driver::run(const QString& line, int line_number)
{
    // Trimming also removes spaces at the end of a text argument.
    const QString command = line.trimmed();
    if (command.isEmpty())
        return;
    const QString verb = command.section(u' ', 0, 0);
    // Keeps the spacing after the verb intact, which the text commands need; words is the same
    // part with empty pieces dropped.
    const QString rest = command.section(u' ', 1);
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);

    // The order of the branches matters. The two queueing commands stand before the started_
    // check, so replies can be prepared for boxes shown while the window loads. A verb with the
    // wrong number of words matches no branch and ends as an unknown command, and so does a second
    // start.
    if (verb == QStringLiteral("answer")) {
        for (const QString& word : words)
            messages_.answers.push_back(word);
    } else if (verb == QStringLiteral("pick") && words.size() == 1) {
        popups_.picks.push_back(words[0]);
    } else if (verb == QStringLiteral("start") && !started_) {
        started_ = true;
        window_.Form_Load();
        window_.show_maximised();
    } else if (!started_ && verb != QStringLiteral("quit") && verb != QStringLiteral("clipboard")) {
        error(line_number, QStringLiteral("the program has not been started"));
    } else if (verb == QStringLiteral("click") && words.size() == 1) {
        click(command, words[0], line_number);
    } else if (verb == QStringLiteral("type") && !words.isEmpty()) {
        // Cuts off the name and one space, so further spaces belong to the text: for "type Text1
        // hi" the rest is "Text1  hi", and cutting 6 characters leaves " hi" with its leading
        // space.
        type(command, words[0], unescape_text(QStringView(rest).mid(words[0].size() + 1)),
             line_number);
    } else if (verb == QStringLiteral("choose") && words.size() == 2) {
        choose(command, words[0], words[1].toInt(), line_number);
    } else if (verb == QStringLiteral("slide") && words.size() == 2) {
        slide(command, words[0], words[1].toInt(), line_number);
    } else if (verb == QStringLiteral("select") && words.size() == 3) {
        select(words[0], words[1].toInt(), words[2].toInt(), line_number);
    } else if (verb == QStringLiteral("key") && words.size() == 2) {
        key(command, words[0], words[1], line_number);
    } else if (verb == QStringLiteral("mouse") && words.size() == 2) {
        mouse(command, words[0], words[1], line_number);
    } else if (verb == QStringLiteral("clipboard")) {
        QGuiApplication::clipboard()->setText(unescape_text(rest));
    } else if (verb == QStringLiteral("tick") && (words.size() == 1 || words.size() == 2)) {
        // Without a second word one tick is delivered.
        const int count = words.size() == 2 ? words[1].toInt() : 1;
        if (words[0] == QStringLiteral("Timer1"))
            deliver_ticks(
                command, words[0], window_.controls().Timer1, [this] { window_.Timer1_Timer(); },
                count);
        else if (words[0] == QStringLiteral("Timer2"))
            deliver_ticks(
                command, words[0], window_.controls().Timer2, [this] { window_.Timer2_Timer(); },
                count);
        else
            error(line_number, QStringLiteral("unknown timer: ") + words[0]);
    } else if (verb == QStringLiteral("resize") && words.size() == 2) {
        resize(words[0].toInt(), words[1].toInt());
    } else if (verb == QStringLiteral("state")) {
        emit_event(state_event(window_));
    } else if (verb == QStringLiteral("quit")) {
        // _Exit does not flush the stdio buffers, so this has to come first.
        std::fflush(stdout);
        std::_Exit(0); // like a killed program: no orderly end runs
    } else {
        error(line_number, QStringLiteral("unknown command: ") + command);
    }
    settle();
}

// Menu items are looked up before widgets, so an action wins when both carry the name.
void Driver::click(const QString& command, const QString& name, int line_number)
{
    if (QAction* action = action_named(name)) {
        if (const Cwiat* dialog = open_dialog(window_); dialog && !belongs_to(action, dialog))
            return ignored(command, QStringLiteral("modal"));
        // A menu item reacts only when it and every menu above it are visible and enabled.
        for (QObject* level = action; level; level = level->parent()) {
            const auto* menu = qobject_cast<QMenu*>(level);
            // A QMenu's own visibility only says whether it is popped up at the moment. Its
            // menuAction is the entry in the menu above, and that one carries the visible and
            // enabled flags that count here. Levels that are neither menu nor action, such as the
            // window, are skipped.
            const QAction* step = menu ? menu->menuAction() : qobject_cast<QAction*>(level);
            if (!step)
                continue;
            if (!step->isVisible())
                return ignored(command, QStringLiteral("hidden"));
            if (!step->isEnabled())
                return ignored(command, QStringLiteral("disabled"));
        }
        action->trigger();
        return;
    }
    QWidget* widget = widget_named(name);
    if (!widget)
        return error(line_number, QStringLiteral("unknown name: ") + name);
    if (const QString why = refusal(widget); !why.isEmpty())
        return ignored(command, why);
    // click() also toggles a checkable button and emits its signals. A Picture_Box gets its signal
    // directly, and any other widget a left click at its centre.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else if (auto* picture = qobject_cast<Picture_Box*>(widget))
        Q_EMIT picture->clicked();
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}

// Replaces the whole content: everything is selected first, so the first typed character
// overwrites it. With an empty text no key is sent and the old content stays, selected.
void Driver::type(const QString& command, const QString& name, const QString& text, int line_number)
{
    QWidget* widget = widget_named(name);
    if (!widget)
        return error(line_number, QStringLiteral("unknown name: ") + name);
    if (const QString why = refusal(widget); !why.isEmpty())
        return ignored(command, why);
    QWidget* target = widget;
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        if (box->isReadOnly())
            return ignored(command, QStringLiteral("locked"));
        box->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        if (line->isReadOnly())
            return ignored(command, QStringLiteral("locked"));
        line->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
        combo->lineEdit()->selectAll();
        // The keys must go to the line edit inside the combo box, which does the editing.
        target = combo->lineEdit();
    } else {
        return error(line_number, name + QStringLiteral(" takes no typing"));
    }
    target->setFocus();
    send_text(target, text);
}

// The index counts from 0: a list of 3 items takes 0 to 2, and anything else gives an error event.
void Driver::choose(const QString& command, const QString& name, int index, int line_number)
{
    QWidget* widget = widget_named(name);
    if (!widget)
        return error(line_number, QStringLiteral("unknown name: ") + name);
    if (const QString why = refusal(widget); !why.isEmpty())
        return ignored(command, why);
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo && index >= 0 && index < combo->count()) {
        combo->setCurrentIndex(index);
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so it is emitted here. It comes after the change, so handlers see the new item,
        // and it comes even if the item was already current.
        Q_EMIT combo->activated(index);
    } else if (auto* list = qobject_cast<QListWidget*>(widget);
               list && index >= 0 && index < list->count()) {
        list->setCurrentRow(index);
        // itemClicked likewise comes only from a real click and has to be emitted by hand.
        Q_EMIT list->itemClicked(list->item(index));
    } else {
        error(line_number, QStringLiteral("no item %1 in %2").arg(index).arg(name));
    }
}

void Driver::slide(const QString& command, const QString& name, int value, int line_number)
{
    // A slider of the colour dialog, or a scroll bar of the picture viewer.
    auto* slider = qobject_cast<QAbstractSlider*>(widget_named(name));
    // Null both for an unknown name and for a widget of another kind.
    if (!slider)
        return error(line_number, QStringLiteral("not a slider: ") + name);
    if (const QString why = refusal(slider); !why.isEmpty())
        return ignored(command, why);
    // As a drag does it: the handle is held, moved to the value and let go.
    slider->setSliderDown(true);
    // Qt limits the position to the slider's range, so 300 on a slider from 0 to 255 becomes 255.
    // While the handle is held this emits sliderMoved; a slider without tracking takes over the
    // value only on release.
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// Does not ask refusal, so a selection can also be set in a locked box.
void Driver::select(const QString& name, int start, int length, int line_number)
{
    QWidget* widget = widget_named(name);
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(start);
        // KeepAnchor leaves the anchor at start and moves only the cursor. Start 3 and length 4
        // put the cursor at 7 and select the characters 3 to 6.
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        box->setFocus();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setSelection(start, length);
        line->setFocus();
    } else {
        error(line_number, QStringLiteral("not a text box: ") + name);
    }
}

void Driver::key(const QString& command, const QString& name, const QString& key, int line_number)
{
    QWidget* widget = widget_named(name);
    if (!widget)
        return error(line_number, QStringLiteral("unknown name: ") + name);
    if (const QString why = refusal(widget); !why.isEmpty())
        return ignored(command, why);
    // Focus moves before the key name is examined, so even an unknown key leaves the focus here.
    widget->setFocus();
    static const QHash<QString, Qt::Key> modifiers_alone = {
        {QStringLiteral("Ctrl"), Qt::Key_Control},
        {QStringLiteral("Shift"), Qt::Key_Shift},
        {QStringLiteral("Alt"), Qt::Key_Alt}};
    if (modifiers_alone.contains(key))
        return QTest::keyClick(widget, modifiers_alone[key]);
    // "Ctrl+" has 5 characters, so a length of 6 means exactly one character after it.
    if (key.startsWith(QStringLiteral("Ctrl+")) && key.size() == 6) {
        // QTest presses Ctrl before the letter and lets it go after, as a student's hand does it.
        QTest::keyClick(widget, key.back().toLatin1(), Qt::ControlModifier);
        return;
    }
    // A single character goes the same way as typed text.
    if (key.size() == 1)
        return send_text(widget, key);
    error(line_number, QStringLiteral("unknown key: ") + key);
}

void Driver::mouse(const QString& command, const QString& name, const QString& button,
                   int line_number)
{
    QWidget* widget = widget_named(name);
    static const QHash<QString, Qt::MouseButton> buttons = {
        {QStringLiteral("left"), Qt::LeftButton},
        {QStringLiteral("right"), Qt::RightButton},
        {QStringLiteral("middle"), Qt::MiddleButton}};
    if (!widget || !buttons.contains(button))
        return error(line_number,
                     QStringLiteral("unknown name or button: ") + name + u' ' + button);
    if (const QString why = refusal(widget); !why.isEmpty())
        return ignored(command, why);
    // A click on the window itself is meant for its client area, the widget that lies below the
    // menu.
    QWidget* target = widget == &window_ ? window_.controls().client : widget;
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
        target = box->viewport();
    // The point lies just inside the top left corner, not at the centre.
    QTest::mousePress(target, buttons[button], Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(target, buttons[button], Qt::NoModifier, QPoint(2, 2));
}

void Driver::resize(int width, int height)
{
    // The sizes asked for are those of the client area, so the difference between window and
    // client is kept. A window of 810x640 with a client of 800x600, asked for 400x300, becomes
    // 410x340.
    const QSize client = window_.client_size();
    window_.resize(window_.width() + width - client.width(),
                   window_.height() + height - client.height());
}

} // namespace kvizbor::drive
