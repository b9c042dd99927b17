#pragma once
// What a screen reader finds in the main window beyond what Qt tells by itself: the option
// buttons read out as radio buttons although the program marks them itself, the answer frames
// as groups, the combo boxes by their own names, the marks of an explained answer in words,
// the signs of the texts in words, boxes read whole, the time in words, Enter on a command
// button, and the focus that moves to the student's next piece of work.

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kvizbor {

// An option button that is not exclusive by itself: the answer code decides which one is
// marked. Qt reads such a button out as a check box; this one is a radio button.
class Option_Button final : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};

// A frame holding the answer controls of one kind: a group, not a window of its own.
class Answer_Group final : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

// An editable combo box that keeps its accessible name once it holds a value (on Linux Qt
// reads out the value in place of the name).
class Named_Combo final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// Makes Qt's accessibility use the interfaces of the classes above; safe to call again.
void install_accessible_interfaces();

// The control's accessible name (left as Qt makes it when empty) and the description it
// falls back to while it has no tooltip: the description follows the tooltip the program sets,
// its signs in words.
void describe_control(QWidget* control, const QString& name, const QString& description);

// A box whose whole text a screen reader reads when the box gets the focus, from its start
// (a screen reader reads only the line at the caret of a text box): its description is the
// text in words, then what its tooltip says.
void read_whole_on_focus(QPlainTextEdit* box);

// Sets the text of a box read whole without telling a screen reader of its caret and edits: a
// screen reader that hears of a caret moved in a box after the focus came to it takes the
// focus as told and reads nothing. It hears of the text when the focus comes (give_focus).
void set_text_unheard(QPlainTextEdit* box, const QString& text);

// Words that tell what the emphasis of an answer means; while they are not empty they are the
// control's description instead of its tooltip.
void set_mark_description(QWidget* control, const QString& words);

// Gives the control the focus with words a screen reader says of it: its description until
// the focus leaves it. Call it before the control's text changes (see give_focus).
void announce(QWidget* control, const QString& words);

// The name a screen reader gets for a control whose text changes all the time (the clock):
// kept as it was while the control has the focus, so that it is not read out at every change,
// and taken afresh each time the focus comes to it.
void set_spoken_name(QWidget* control, const QString& name);

// Enter and keypad Enter click the button as Space does; a held key does not click again.
void click_on_enter(QPushButton* button);

// Moves the focus to control, and has a screen reader read it out again when it had the focus
// already. Call it before the control's text changes: a screen reader that hears of a caret
// moved in the control before it hears of the focus takes the focus as told and reads nothing;
// heard in this order, it reads the control out as it is once the window's handler ends.
void give_focus(QWidget* control);

} // namespace kvizbor
