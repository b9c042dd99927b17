// The keyboard, mouse and clipboard guards: the Ctrl key and presses in the text boxes empty the
// clipboard and cut selections to one character, no selection reaches X11's PRIMARY selection
// and nothing can be dropped in; a right click on the window's background opens the Help menu.
// A key is never swallowed.

#include "window/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kvizbor {
namespace {

// Setting 12 switches the Ctrl and text-box guards off when positive.
bool guards_on(const Run_State& state)
{
    return state.settings[setting::allow_clipboard] <= 0;
}

// Both buffers of the system clipboard: on X11 a middle click pastes the selection buffer.
void clear_clipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
}

// A selection longer than one character keeps its start and shrinks to one; controls without a
// text selection, and shorter selections, are left alone.
void shrink_selection(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        control = combo->lineEdit();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor cursor = box->textCursor();
        const int start = cursor.selectionStart();
        if (cursor.selectionEnd() - start <= 1)
            return;
        cursor.setPosition(start);
        cursor.setPosition(start + 1, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(control);
               line && line->selectedText().size() > 1) {
        line->setSelection(line->selectionStart(), 1);
    }
}

bool is_drop_event(const QEvent* event)
{
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
           event->type() == QEvent::Drop;
}

bool is_mouse_event(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress ||
           event->type() == QEvent::MouseButtonRelease ||
           event->type() == QEvent::MouseButtonDblClick;
}

// Watches every event of the application and hands the window's key presses and the presses in
// its text boxes and on its background to the window's handlers.
class Input_Guards final : public QObject {
public:
    explicit Input_Guards(Test_Nach& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            if (first_receiver_of_key(watched)) {
                const auto* key = static_cast<const QKeyEvent*>(event);
                window_.Form_KeyDown(key->key());
                // Ctrl held down since Ctrl+A went down only once: the copy is cut down again.
                if ((key->modifiers() & Qt::ControlModifier) &&
                    (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)))
                    window_.Form_KeyDown(Qt::Key_Control);
            }
            return false;
        }
        // Nothing may be dropped into the program, from itself or from another program.
        if (is_drop_event(event) && guards_on(window_.state())) {
            event->ignore();
            return true;
        }
        if (!is_mouse_event(event))
            return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const Main_Controls& c = window_.controls();
        if (watched == c.client) {
            if (event->type() == QEvent::MouseButtonPress &&
                !c.client->childAt(mouse->position().toPoint()))
                window_.Form_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
            return false;
        }
        const int index = text_box_of(watched);
        if (index < 0)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            window_.Text_otg_MouseDown(index, mouse->button());
        // The middle button does nothing in a guarded box, not even X11's paste of the selection.
        return mouse->button() == Qt::MiddleButton && guards_on(window_.state());
    }

private:
    // A key goes first to the window's focused control, or to the window when none has the focus;
    // its parents see it again only when the control ignores it.
    bool first_receiver_of_key(const QObject* watched) const
    {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (!widget || widget->window() != &window_)
            return false;
        const QWidget* focus = window_.focusWidget();
        return widget == (focus ? focus : &window_);
    }

    // The index of the text box whose text area is watched, or -1.
    int text_box_of(const QObject* watched) const
    {
        const auto& boxes = window_.controls().Text_otg;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (watched == boxes[i]->viewport())
                return static_cast<int>(i);
        }
        return -1;
    }

    Test_Nach& window_;
};

} // namespace

void Test_Nach::install_input_guards()
{
    QCoreApplication::instance()->installEventFilter(new Input_Guards(*this));
    // On X11 every selection made in a text box is offered to other programs as the PRIMARY
    // selection at once: while guarded, the program gives up whatever selection it takes.
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::selectionChanged, this, [this, clipboard] {
        if (guards_on(state_) && clipboard->ownsSelection())
            clipboard->clear(QClipboard::Selection);
    });
}

void Test_Nach::Form_KeyDown(int key)
{
    if (!guards_on(state_) || key != Qt::Key_Control)
        return;
    shrink_selection(focusWidget());
    clear_clipboard();
}

void Test_Nach::Text_otg_MouseDown(int index, Qt::MouseButton button)
{
    if (!guards_on(state_) || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    shrink_selection(
        c_.Text_otg[static_cast<std::size_t>(index)]); // the pressed box has the focus by now
    // Before the box's context menu opens, so that its Paste finds nothing.
    if (button == Qt::RightButton)
        clear_clipboard();
}

void Test_Nach::Form_MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::RightButton)
        return;
    // A disabled Help menu cannot open from the menu bar either: no view may replace an argument.
    if (c_.mnu_help->menuAction()->isEnabled())
        services_.popups.popup(*c_.mnu_help, pos);
    clear_clipboard();
}

} // namespace kvizbor
