/*
 * Gives Qt's accessibility its own interfaces for three widget classes and keeps the spoken names
 * and descriptions of controls up to date. A registered factory picks the interface by class name.
 * The words for a control are stored as dynamic properties on the control itself, and
 * Tooltip_Description::refresh chooses among them. The event filter that describe_control installs
 * repeats that choice when the tooltip or the focus changes, so announce and set_spoken_name
 * depend on it to drop or apply their words later.
 */
#include "window/accessibility.h"

#include "common/spoken_text.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextDocument>

namespace kvizbor {
namespace {

// The base class reports only general widget state, so the checked and pressed states and the
// toggle action are added here from the real button.
class Option_Button_Access final : public QAccessibleWidget {
public:
    explicit Option_Button_Access(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // The enabled state is tested again because a client may ask for an action it listed
        // earlier. On a disabled button the request ends here without reaching the base class.
        if (action == toggleAction() || action == pressAction()) {
            if (widget()->isEnabled())
                button()->click(); // the program's own click: the answer code decides the marks
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Qt's own combo box interface, except that the name stays the control's name: the value is
// read out as the value.
class Named_Combo_Access final : public QAccessibleWidget {
public:
    explicit Named_Combo_Access(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox)
    {
    }

    // The list view is child 0 and the line edit, present only while the box is editable, is child
    // 1. This count, child and indexOfChild must keep the same numbering.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    // The line edit of an editable combo box never takes the focus itself (the combo box is its
    // focus proxy), but it is where the typing goes.
    QAccessibleInterface* focusChild() const override
    {
        return combo()->isEditable() ? child(1) : nullptr;
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Value)
            return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        return QAccessibleWidget::text(which);
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Both actions do the same thing: they open a closed list and close an open one. Other
        // actions go to the base class.
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

// Compares with the name in the meta-object, which includes the namespace, so renaming a class
// needs no change here.
template <typename Widget> bool is_class(const QString& class_name)
{
    return class_name == QLatin1StringView(Widget::staticMetaObject.className());
}

// Qt calls this with the object's class name and then with those of its base classes until a
// factory answers. Null therefore leaves the object to Qt's own interfaces. Qt takes ownership of
// the interface returned.
QAccessibleInterface* window_interfaces(const QString& class_name, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (is_class<Option_Button>(class_name))
        return new Option_Button_Access(widget);
    if (is_class<Answer_Group>(class_name))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (is_class<Named_Combo>(class_name))
        return new Named_Combo_Access(widget);
    return nullptr;
}

// Keys of the dynamic properties that hold each control's words. A property never set reads as an
// empty string or false, so refresh needs no separate check for it.
constexpr const char* Designed_Description = "designed_description";
constexpr const char* Mark_Description = "mark_description";
constexpr const char* Announcement = "announcement";
constexpr const char* Reads_Whole = "reads_whole";
constexpr const char* Spoken_Name = "spoken_name";

// Keeps a control's accessible description in step with what it should say: words announced
// while it has the focus, else the marks of its answer, else its tooltip, which the program
// changes at run time, else the description it was built with. A box read whole puts its text
// first. Every description has its signs in words.
class Tooltip_Description final : public QObject {
public:
    using QObject::QObject;

    static void refresh(QWidget* control)
    {
        QString description = control->property(Announcement).toString();
        if (description.isEmpty())
            description = control->property(Mark_Description).toString();
        if (description.isEmpty())
            description = control->toolTip().trimmed();
        if (description.isEmpty())
            description = control->property(Designed_Description).toString();
        if (control->property(Reads_Whole).toBool())
            description = whole_text(control, description);
        description = spoken_form(description);
        // Refreshes are frequent, on each text change for a box read whole, so an equal
        // description is not set again.
        if (description != control->accessibleDescription())
            control->setAccessibleDescription(description);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cast holds because describe_control, which installs this filter, takes only widgets.
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::ToolTipChange: refresh(control); break;
        // A filter sees the event before the control does, so name and description are current by
        // the time the control handles the focus.
        case QEvent::FocusIn:
            take_spoken_name(control);
            refresh(control);
            break;
        case QEvent::FocusOut:
            // An announcement lasts for one stay of the focus. Once it is cleared, refresh falls
            // back to the marks, the tooltip or the designed description.
            if (!control->property(Announcement).toString().isEmpty()) {
                control->setProperty(Announcement, QString());
                refresh(control);
            }
            // Applies a name that set_spoken_name held back while the control had the focus.
            take_spoken_name(control);
            break;
        default: break;
        }
        return false;
    }

private:
    static void take_spoken_name(QWidget* control)
    {
        const QVariant name = control->property(Spoken_Name);
        // An invalid value means that set_spoken_name was never called for this control, so its
        // name from describe_control stays.
        if (name.isValid())
            control->setAccessibleName(name.toString());
    }

    // The box's text first, then what the box is for: the text is what the student reads.
    static QString whole_text(const QWidget* control, const QString& about)
    {
        // The cast relies on Reads_Whole being set only by read_whole_on_focus, which takes a
        // QPlainTextEdit. Simplifying turns line breaks and runs of blanks into single blanks.
        const QString text =
            static_cast<const QPlainTextEdit*>(control)->toPlainText().simplified();
        if (text.isEmpty())
            return about;
        if (about.isEmpty())
            return text;
        return text + QStringLiteral(" ") + about;
    }
};

class Enter_Clicks final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Keypad Enter carries the keypad modifier, which is masked out; Enter with Ctrl, Shift or
        // Alt is left to the button.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        // Repeats of a held key and presses on a disabled button are still consumed, only without
        // a click.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

void install_accessible_interfaces()
{
    // The static initialiser runs once, so later calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(window_interfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

void describe_control(QWidget* control, const QString& name, const QString& description)
{
    if (!name.isEmpty())
        control->setAccessibleName(name);
    // Stored before the refresh, which reads it back as the last choice.
    control->setProperty(Designed_Description, description);
    Tooltip_Description::refresh(control);
    // One watcher a control, owned by it: a control built later is described the same way.
    control->installEventFilter(new Tooltip_Description(control));
}

void read_whole_on_focus(QPlainTextEdit* box)
{
    // The flag alone does not renew the description; the next change of text, tooltip or focus
    // does.
    box->setProperty(Reads_Whole, true);
    // The document's signal, which the program's own setting of the text does not block.
    QObject::connect(box->document(), &QTextDocument::contentsChanged, box,
                     [box] { Tooltip_Description::refresh(box); });
}

void set_text_unheard(QPlainTextEdit* box, const QString& text)
{
    if (!box->property(Reads_Whole).toBool()) {
        box->setPlainText(text);
        return;
    }
    // The update handler is shared by the whole application, so the empty one must stay in place
    // only for this one call. The document's signal still fires meanwhile, so the description
    // takes in the new text silently.
    const QAccessible::UpdateHandler told =
        QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    box->setPlainText(text);
    QAccessible::installUpdateHandler(told);
}

void set_mark_description(QWidget* control, const QString& words)
{
    // Empty words remove the marks, and the tooltip counts again.
    control->setProperty(Mark_Description, words);
    Tooltip_Description::refresh(control);
}

void announce(QWidget* control, const QString& words)
{
    // The words are in the description before the focus moves, so they are there when the control
    // is read out.
    control->setProperty(Announcement, words);
    Tooltip_Description::refresh(control);
    give_focus(control);
}

void set_spoken_name(QWidget* control, const QString& name)
{
    // Stored even when not applied: with the focus on the control, the filter sets the name at the
    // next focus change.
    control->setProperty(Spoken_Name, name);
    if (!control->hasFocus())
        control->setAccessibleName(name);
}

void click_on_enter(QPushButton* button)
{
    button->installEventFilter(new Enter_Clicks(button));
}

void give_focus(QWidget* control)
{
    if (!control->hasFocus()) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Setting the focus where it already is sends no focus event, so one is raised by hand.
    QAccessibleEvent event(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace kvizbor
