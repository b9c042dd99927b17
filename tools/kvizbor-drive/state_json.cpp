/*
 * Builds the "state" event, a snapshot of the window that is read without changing anything.
 * state_event gathers the controls, timers, menus, dialog, picture window, clipboard and run
 * variables, turns each part into JSON text and joins the parts into one line. Controls and menu
 * items are keyed by object name, so two with the same name in one group would leave only the
 * later one. open_dialog is also what the driver uses to decide whether the main window is
 * blocked.
 */
#include "state_json.h"

#include "driver_services.h"
#include "window/cwiat_dialog.h"
#include "window/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSlider>

namespace kvizbor::drive {
namespace {

// Takes any container of numbers. Each value goes through double, the number type of JSON, which
// holds whole numbers exactly up to 2^53.
QJsonArray numbers(const auto& values)
{
    QJsonArray array;
    for (const auto value : values)
        array.append(static_cast<double>(value));
    return array;
}

QJsonArray strings(const auto& values)
{
    QJsonArray array;
    for (const QString& value : values)
        array.append(value);
    return array;
}

// The caller names the palette roles, because each kind of widget paints with its own pair: text
// boxes with Base and Text, buttons with Button and ButtonText, labels with Window and WindowText.
void add_colours(QJsonObject& object, const QWidget* widget, QPalette::ColorRole back,
                 QPalette::ColorRole fore)
{
    object[QStringLiteral("back")] = colour_value(widget->palette().color(back));
    object[QStringLiteral("fore")] = colour_value(widget->palette().color(fore));
}

void add_font(QJsonObject& object, const QFont& font)
{
    object[QStringLiteral("font")] = font.family();
    // Qt gives -1 here for a font whose size was set in pixels.
    object[QStringLiteral("size")] = font.pointSizeF();
    object[QStringLiteral("bold")] = font.bold();
    object[QStringLiteral("italic")] = font.italic();
    object[QStringLiteral("underline")] = font.underline();
}

// Writes the fields shared by all controls, then those of the first class in the chain that
// matches. The order is part of the logic: text boxes, lists and labels are all QFrames in Qt, so
// the frame test has to stay last or it would swallow them. A widget that matches nothing keeps
// the shared fields and gets no "kind".
QJsonObject control_object(const QWidget* widget)
{
    QJsonObject o;
    // This is the control's own flag: a button in a hidden frame is still reported as visible,
    // while the driver's refusal calls it hidden. "enabled" differs, as a disabled parent does
    // count there.
    o[QStringLiteral("visible")] = !widget->isHidden();
    o[QStringLiteral("enabled")] = widget->isEnabled();
    o[QStringLiteral("tooltip")] = widget->toolTip();
    // Position and size in pixels, relative to the parent widget.
    const QRect g = widget->geometry();
    o[QStringLiteral("geometry")] = QJsonArray{g.x(), g.y(), g.width(), g.height()};
    add_font(o, widget->font());
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("text");
        o[QStringLiteral("text")] = box_text(box);
        o[QStringLiteral("locked")] = box->isReadOnly();
        const QTextCursor cursor = box->textCursor();
        // Written as start and length: a selection from 3 to 7 gives [3,4]. Without a selection
        // both ends are the cursor position, so the length is 0.
        o[QStringLiteral("selection")] =
            QJsonArray{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        add_colours(o, widget, QPalette::Base, QPalette::Text);
    } else if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("text");
        o[QStringLiteral("text")] = line->text();
        o[QStringLiteral("locked")] = line->isReadOnly();
        // selectionStart() is -1 when nothing is selected, so the cursor position takes its place.
        // A cursor at 5 gives [5,0], the same form as for the multi-line box.
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        o[QStringLiteral("selection")] =
            QJsonArray{start, static_cast<int>(line->selectedText().size())};
        add_colours(o, widget, QPalette::Base, QPalette::Text);
    } else if (const auto* option = qobject_cast<const QRadioButton*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("option");
        o[QStringLiteral("text")] = option->text();
        o[QStringLiteral("checked")] = option->isChecked();
        add_colours(o, widget, QPalette::Window, QPalette::WindowText);
    } else if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("check");
        o[QStringLiteral("text")] = check->text();
        o[QStringLiteral("checked")] = check->isChecked();
        add_colours(o, widget, QPalette::Window, QPalette::WindowText);
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("button");
        o[QStringLiteral("text")] = button->text();
        add_colours(o, widget, QPalette::Button, QPalette::ButtonText);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("combo");
        o[QStringLiteral("text")] = combo->currentText();
        QJsonArray items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        o[QStringLiteral("items")] = items;
        // The index is -1 when no item is current.
        o[QStringLiteral("index")] = combo->currentIndex();
        add_colours(o, widget, QPalette::Base, QPalette::Text);
    } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("list");
        QJsonArray items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
        o[QStringLiteral("items")] = items;
        // currentRow() also gives -1 when there is no current item.
        o[QStringLiteral("index")] = list->currentRow();
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("label");
        o[QStringLiteral("text")] = label->text();
        add_colours(o, widget, QPalette::Window, QPalette::WindowText);
    } else if (const auto* shape = qobject_cast<const Shape_Widget*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("shape");
        // A shape reports only its fill colour and has no "fore".
        o[QStringLiteral("back")] = colour_value(shape->fill());
    } else if (qobject_cast<const Picture_Box*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("picture");
        add_colours(o, widget, QPalette::Window, QPalette::WindowText);
    } else if (const auto* scroll = qobject_cast<const QScrollBar*>(widget)) {
        // Scroll bars and sliders are separate classes under QAbstractSlider, so neither test
        // catches the other and each needs its own branch.
        o[QStringLiteral("kind")] = QStringLiteral("scroll");
        o[QStringLiteral("value")] = scroll->value();
        o[QStringLiteral("min")] = scroll->minimum();
        o[QStringLiteral("max")] = scroll->maximum();
        o[QStringLiteral("small_change")] = scroll->singleStep();
        o[QStringLiteral("large_change")] = scroll->pageStep();
    } else if (const auto* slider = qobject_cast<const QSlider*>(widget)) {
        o[QStringLiteral("kind")] = QStringLiteral("slider");
        o[QStringLiteral("value")] = slider->value();
        o[QStringLiteral("min")] = slider->minimum();
        o[QStringLiteral("max")] = slider->maximum();
        o[QStringLiteral("small_change")] = slider->singleStep();
        o[QStringLiteral("large_change")] = slider->pageStep();
    } else if (qobject_cast<const QFrame*>(widget)) {
        // Reached only by frames that none of the tests above has claimed.
        o[QStringLiteral("kind")] = QStringLiteral("frame");
        add_colours(o, widget, QPalette::Window, QPalette::WindowText);
    }
    return o;
}

// "running" is the same isActive() that decides whether the driver delivers a tick; the interval
// is in milliseconds.
QJsonObject timer_object(const QTimer* timer)
{
    return {{QStringLiteral("kind"), QStringLiteral("timer")},
            {QStringLiteral("running"), timer->isActive()},
            {QStringLiteral("interval"), timer->interval()}};
}

// "visible" is the flag of the item alone. A click also checks the menus above it, so an item
// reported as visible can still be refused as hidden.
QJsonObject menu_object(const QAction* action)
{
    return {{QStringLiteral("text"), action->text()},
            {QStringLiteral("visible"), action->isVisible()},
            {QStringLiteral("enabled"), menu_item_enabled(action)}};
}

// Copies the run state into one object under fixed keys. Scripts read the values by these keys, so
// renaming one changes the output format.
QJsonObject vars_object(const Test_Nach& window)
{
    const Run_State& s = window.state();
    QJsonObject v;
    v[QStringLiteral("Test_Id")] = s.info.Test_Id;
    v[QStringLiteral("Question_Count")] = s.info.Question_Count;
    v[QStringLiteral("Answer_Count")] = s.info.Answer_Count;
    v[QStringLiteral("Test_Settings")] = numbers(s.settings);
    v[QStringLiteral("Min_Questions")] = s.Min_Questions;
    QJsonArray scale;
    // last is the index of the last entry, not a count, hence <=. With last = 4 five pairs of
    // threshold and text are written; with -1 the scale is an empty array.
    for (int i = 0; i <= s.scale.last; ++i)
        scale.append(QJsonArray{s.scale.entries[i].threshold, s.scale.entries[i].text});
    v[QStringLiteral("Grading_Scale")] = scale;
    v[QStringLiteral("Drive_Type")] = s.Drive_Type;
    v[QStringLiteral("Config_Path")] = s.Config_Path;
    v[QStringLiteral("Lock_Path")] = s.Lock_Path;
    v[QStringLiteral("Results_Path")] = s.Results_Path;
    v[QStringLiteral("Time_Limit_Seconds")] = s.Time_Limit_Seconds;
    v[QStringLiteral("Effect_Count")] = s.Effect_Count;
    v[QStringLiteral("Limit_Seconds")] = s.Limit_Seconds;
    v[QStringLiteral("Test_Seconds")] = s.Test_Seconds;
    v[QStringLiteral("Bar_Steps")] = s.counters.Bar_Steps;
    v[QStringLiteral("Penalty_Start")] = s.counters.Penalty_Start;
    v[QStringLiteral("Bar_Geometry")] = numbers(s.geometry);
    v[QStringLiteral("Question_Seconds")] = numbers(s.Question_Seconds);
    v[QStringLiteral("Current_Question")] = s.counters.Current_Question;
    v[QStringLiteral("Current_Position")] = s.counters.Current_Position;
    v[QStringLiteral("Max_Reached")] = s.counters.Max_Reached;
    v[QStringLiteral("Argument_Flag")] = s.Argument_Flag;
    v[QStringLiteral("Single_Choice")] = s.Single_Choice;
    v[QStringLiteral("Percent_Correct")] = s.counters.Percent_Correct;
    v[QStringLiteral("Answer_Codes")] = strings(s.Answer_Codes);
    v[QStringLiteral("Answer_Keys")] = strings(s.Answer_Keys);
    v[QStringLiteral("Help_Status")] = strings(s.Help_Status);
    v[QStringLiteral("Aid_Used")] = numbers(s.Aid_Used);
    v[QStringLiteral("Answer_Tries")] = numbers(s.Answer_Tries);
    // An empty string fills position 0, so that the index equals the question number: slots[1]
    // belongs to question 1, and the array has 71 entries in all.
    QJsonArray slots{QString()};
    for (int q = 1; q <= 70; ++q)
        slots.append(window.bank().item(List_Family::Distrak, q, 7));
    v[QStringLiteral("Answer_Slot")] = slots;
    v[QStringLiteral("Answer_Order")] = s.order.Answer_Order;
    v[QStringLiteral("Order_Multiplier")] = s.order.Order_Multiplier;
    v[QStringLiteral("Order_Offset")] = s.order.Order_Offset;
    v[QStringLiteral("Picture_Mode")] = s.Picture_Mode;
    v[QStringLiteral("Reveal_Effect")] = s.Reveal_Effect;
    v[QStringLiteral("Reveal_Step")] = s.Reveal_Step;
    v[QStringLiteral("Painted_Tiles")] = numbers(s.Painted_Tiles);
    QJsonArray style;
    // Read from the list widget itself, as the window keeps these lines there and not in
    // Run_State.
    for (int i = 0; i < window.controls().style_list->count(); ++i)
        style.append(window.controls().style_list->item(i)->text());
    v[QStringLiteral("Style_List")] = style;
    return v;
}

// The open colour and font dialog: its caption, its own background and its controls.
QByteArray dialog_json(const Test_Nach& window)
{
    const Cwiat* dialog = open_dialog(window);
    // The four letters null are JSON text that state_event inserts as they are. An empty byte
    // array would leave a gap after "dialog": and break the line.
    if (!dialog)
        return "null";
    QJsonObject controls;
    // The dialog's controls have an object of their own, so a name that also occurs in the main
    // window does not collide with it.
    for (const QWidget* widget : dialog->controls().designed)
        controls[widget->objectName()] = control_object(widget);
    return json(
        QJsonObject{{QStringLiteral("caption"), dialog->windowTitle()},
                    {QStringLiteral("back"),
                     colour_value(dialog->controls().client->palette().color(QPalette::Window))},
                    {QStringLiteral("controls"), controls}});
}

// The full-size picture window Test_GraO, once it has been opened.
QByteArray picture_window_json(const Test_Nach& window)
{
    const QWidget* shown = window.picture_window();
    // Null as long as there is no such window. One that exists but is not on screen is still
    // reported, with "visible" false.
    if (!shown)
        return "null";
    return json(QJsonObject{{QStringLiteral("caption"), shown->windowTitle()},
                            {QStringLiteral("visible"), shown->isVisible()},
                            {QStringLiteral("size"), QJsonArray{shown->width(), shown->height()}}});
}

} // namespace

// Gives the first visible dialog below the window, or null. Both the snapshot and the driver's
// modal checks rest on this.
Cwiat* open_dialog(const Test_Nach& window)
{
    for (Cwiat* dialog : window.findChildren<Cwiat*>()) {
        if (dialog->isVisible()) // a closed dialog lingers until its deferred deletion
            return dialog;
    }
    return nullptr;
}

// Call it once the events of the last command have been handled, as run does by settling after
// each line; otherwise geometry and texts may lag behind.
QByteArray state_event(const Test_Nach& window)
{
    const Main_Controls& c = window.controls();
    QJsonObject controls;
    for (const QWidget* widget : c.designed)
        controls[widget->objectName()] = control_object(widget);
    // Added separately from the loop over the designed widgets. The timers are not widgets, so
    // they need their own function as well.
    controls[c.style_list->objectName()] = control_object(c.style_list);
    controls[QStringLiteral("Timer1")] = timer_object(c.Timer1);
    controls[QStringLiteral("Timer2")] = timer_object(c.Timer2);

    QJsonObject menus;
    for (const QAction* action : window.findChildren<QAction*>()) {
        // Unnamed actions, such as separators, are left out; they would all land under the same
        // empty key and overwrite one another.
        if (!action->objectName().isEmpty())
            menus[action->objectName()] = menu_object(action);
    }

    const QSize client = window.client_size();
    // One factor serves both directions, so it is written twice, as a pair for x and y.
    const double tpp = window.twips_per_pixel();
    // Joined by hand so that the parts keep this order, since QJsonObject sorts its keys. Texts
    // pass through json, which escapes quotes and line breaks, so the event stays on one line
    // whatever the captions or the clipboard contain.
    return "{\"event\":\"state\",\"caption\":" + json(window.windowTitle()) +
           ",\"client\":" + json(QJsonArray{client.width(), client.height()}) +
           ",\"twips_per_pixel\":" + json(QJsonArray{tpp, tpp}) +
           ",\"controls\":" + json(controls) + ",\"menus\":" + json(menus) +
           ",\"dialog\":" + dialog_json(window) +
           ",\"picture_window\":" + picture_window_json(window) +
           ",\"clipboard\":" + json(QGuiApplication::clipboard()->text()) +
           ",\"vars\":" + json(vars_object(window)) + "}";
}

} // namespace kvizbor::drive
