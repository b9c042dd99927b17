// The editor's form: the test's fields, the list of questions and the chosen question; each
// field turns what the teacher does into a change of the test.

#include "editor_window.h"

#include "editor/test_edits.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>

#include <functional>

namespace kvizbor {
namespace {

// A box that wraps long text over several rows but takes no line break from typing or pasting,
// because a question's text is stored as one line.
class One_Line_Text final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Key_Enter is the one on the number pad. Ignoring the event passes it on to the parent
        // widget instead of breaking the line.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->ignore();
        else
            QPlainTextEdit::keyPressEvent(event);
    }
    // Handles both pasting and dropping text. Each line feed becomes a space and carriage returns
    // vanish, so "a\r\nb" is inserted as "a b".
    void insertFromMimeData(const QMimeData* source) override
    {
        insertPlainText(source->text().replace(u'\n', u' ').remove(u'\r'));
    }
};

// The picture as the student sees it; a picture file dropped on it becomes the question's.
class Picture_Area final : public QScrollArea {
public:
    // The handler is passed in, so the area only finds the path and leaves reading the file to the
    // window. It is called only with a path that isn't empty.
    explicit Picture_Area(std::function<void(const QString&)> dropped)
        : dropped_(std::move(dropped))
    {
        setAcceptDrops(true);
    }

protected:
    // Without acceptance here Qt sends no move or drop for this drag, so anything but a local file
    // is turned away on entry.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!dropped_file(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
    // The data was checked on entry and stays the same for the whole drag.
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QString file = dropped_file(event->mimeData());
        if (file.isEmpty())
            return;
        event->acceptProposedAction();
        dropped_(file);
    }

private:
    // Only the first item counts: with two files dropped, the second is ignored. A web link or
    // plain text gives an empty string, which both callers treat as nothing to take.
    static QString dropped_file(const QMimeData* data)
    {
        if (!data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
            return {};
        return data->urls().front().toLocalFile();
    }
    std::function<void(const QString&)> dropped_;
};

// The object name is a fixed identifier for finding the widget; the accessible name is what a
// screen reader reads out.
void name(QWidget* widget, const QString& object_name, const QString& accessible)
{
    widget->setObjectName(object_name);
    widget->setAccessibleName(accessible);
}

// The plain text edits move the focus on with Tab, as every other field does.
QPlainTextEdit* text_box(QPlainTextEdit* box, int lines)
{
    box->setTabChangesFocus(true);
    // Room for the given number of text rows plus 12 pixels: with a line spacing of 16, three rows
    // give 3 * 16 + 12 = 60.
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

// Splitting an empty string would give a list with one empty line, so empty text is turned into an
// empty list. Blank lines in between are kept: "a\n\nb" gives three entries.
QStringList lines_of(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

// Puts a hidden red label under the field and returns the box holding both; a null field gives the
// label alone, for faults that belong to no single control. The box has no parent until the caller
// adds it to a layout, and the caller must add the box, not the field.
QWidget* Editor_Window::marked(QWidget* field, Authored_Field place, int index, bool of_test)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (field)
        layout->addWidget(field);
    auto* mark = new QLabel;
    mark->setWordWrap(true);
    mark->setStyleSheet(QStringLiteral("color: #b00000;"));
    mark->setVisible(false);
    // The name repeats the three parts of the key below: 0 for the test or Chosen_Question, then
    // the field's number and the index.
    mark->setObjectName(QStringLiteral("mark:%1:%2:%3")
                            .arg(of_test ? 0 : Chosen_Question)
                            .arg(int(place))
                            .arg(index));
    layout->addWidget(mark);
    // Each combination of scope, place and index may be used once, since a second label would take
    // the first one's entry. Other appears in both the question list and the question fields, but
    // with a different scope.
    mark_labels_[{of_test ? 0 : Chosen_Question, {place, index}}] = mark;
    return box;
}

// Builds the fields that belong to the whole test. Each handler copies test_, alters one member of
// the copy and passes it to change; none writes to test_ directly, so every edit takes the same
// route.
QWidget* Editor_Window::build_test_fields()
{
    auto* group = new QGroupBox(QStringLiteral("Тестът"));
    auto* form = new QFormLayout(group);
    // Creates one labelled line edit and stores it in the member passed by reference. The set
    // function is the only part that differs in what an edit does; field tells change which field
    // was edited.
    const auto line = [&](QLineEdit*& edit, const QString& object_name, const QString& label,
                          Authored_Field field, auto set) {
        edit = new QLineEdit;
        // The ampersand marks the shortcut letter on the visible label and would be noise in the
        // accessible name.
        name(edit, object_name, QString(label).remove(u'&'));
        auto* caption = new QLabel(label + u':');
        caption->setBuddy(edit);
        form->addRow(caption, marked(edit, field, 0, true));
        // textEdited fires only for the user's own typing, not for setText, so this handler needs
        // no refreshing_ check.
        connect(edit, &QLineEdit::textEdited, this, [this, set, field](const QString& text) {
            Authored_Test after = test_;
            set(after, text);
            change(std::move(after), field);
        });
    };
    line(subject_, QStringLiteral("subject"), QStringLiteral("&Предмет"), Authored_Field::Subject,
         [](Authored_Test& t, const QString& text) {
             // A subject that isn't empty is stored with one space after it: typing "Химия" stores
             // "Химия ". An empty one stays empty, without a lone space.
             t.subject = text.isEmpty() ? text : text + u' ';
         });
    line(topic_, QStringLiteral("topic"), QStringLiteral("Те&ма"), Authored_Field::Topic,
         [](Authored_Test& t, const QString& text) { t.topic = text; });
    line(author_, QStringLiteral("author"), QStringLiteral("&Автор"), Authored_Field::Author,
         [](Authored_Test& t, const QString& text) { t.author = text; });
    line(test_id_, QStringLiteral("test_id"), QStringLiteral("&Код на теста"),
         Authored_Field::Test_Id, [](Authored_Test& t, const QString& text) { t.Test_Id = text; });
    test_id_->setToolTip(QStringLiteral("Дава имената на файловете на теста: латински букви, "
                                        "цифри, _ и -"));

    instructions_ = text_box(new QPlainTextEdit, 3);
    name(instructions_, QStringLiteral("instructions"), QStringLiteral("Указания"));
    auto* caption = new QLabel(QStringLiteral("&Указания:"));
    caption->setBuddy(instructions_);
    form->addRow(caption, marked(instructions_, Authored_Field::Instructions, 0, true));
    // Unlike textEdited, textChanged also fires when the program sets the text. Without the
    // refreshing_ check, showing a test would be taken for an edit of it.
    connect(instructions_, &QPlainTextEdit::textChanged, this, [this] {
        if (refreshing_)
            return;
        Authored_Test after = test_;
        after.instructions = lines_of(instructions_->toPlainText());
        change(std::move(after), Authored_Field::Instructions);
    });

    answer_count_ = new QSpinBox;
    // The upper limit must match the six answer rows made in build_question_fields; raising it
    // here alone would leave answers without a row.
    answer_count_->setRange(2, 6);
    name(answer_count_, QStringLiteral("answer_count"), QStringLiteral("Брой отговори на въпрос"));
    answer_count_->setToolTip(QStringLiteral("Важи за всеки въпрос на теста: програмата показва "
                                             "еднакъв брой отговори на всеки въпрос"));
    auto* count_caption = new QLabel(QStringLiteral("Брой &отговори:"));
    count_caption->setBuddy(answer_count_);
    form->addRow(count_caption, marked(answer_count_, Authored_Field::Answer_Count, 0, true));
    connect(answer_count_, &QSpinBox::valueChanged, this, [this](int count) {
        // valueChanged also fires when the program sets the number, and a count the test already
        // has needs no change.
        if (refreshing_ || count == answer_count(test_))
            return;
        change(with_answer_count(test_, count), Authored_Field::Answer_Count);
        // The count applies to all questions at once, while the form shows just one, so the
        // teacher is told about the wider effect.
        statusBar()->showMessage(QStringLiteral("Всеки въпрос на теста вече има по %1 отговора: "
                                                "програмата показва еднакъв брой отговори на "
                                                "всеки въпрос.")
                                     .arg(count));
    });
    return group;
}

// Builds the list and its buttons. The row in the list is the question's index in test_.questions,
// and chosen_ holds the same index, so a handler that moves a question has to update chosen_ as
// well.
QWidget* Editor_Window::build_question_list()
{
    auto* group = new QGroupBox(QStringLiteral("Въпроси"));
    auto* layout = new QVBoxLayout(group);
    questions_ = new QListWidget;
    name(questions_, QStringLiteral("questions"), QStringLiteral("Въпроси"));
    // In this mode the list moves its own row when the teacher drops it; the rowsMoved handler
    // below then makes the same move in the test.
    questions_->setDragDropMode(QAbstractItemView::InternalMove);
    questions_->setDefaultDropAction(Qt::MoveAction);
    auto* caption = new QLabel(QStringLiteral("&Въпроси на теста (влачете, за да ги подредите):"));
    caption->setBuddy(questions_);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(marked(questions_, Authored_Field::Question_Count, 0, true), 1);
    // A label without a field, for faults of the test that belong to no control of its own.
    layout->addWidget(marked(nullptr, Authored_Field::Other, 0, true));
    connect(questions_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when no row is current, which isn't a question that can be
        // chosen.
        if (!refreshing_ && row >= 0)
            choose_question(row);
    });
    connect(questions_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (refreshing_)
                    return;
                // Qt gives the target as a position counted before the row is taken out. Dragging
                // row 1 to just before row 4 gives start 1 and row 4, and the question ends at 3.
                // Dragging row 4 up before row 1 gives row 1, which needs no correction.
                const int to = row > start ? row - 1 : row;
                // Set before change, so the moved question is the chosen one when the change is
                // applied.
                chosen_ = to;
                change(with_move(test_, std::size_t(start), std::size_t(to)),
                       Authored_Field::Other);
            });

    auto* buttons = new QGridLayout;
    // The act function runs on a click with the window as its context, so the connection ends with
    // the window.
    const auto button = [&](const QString& object_name, const QString& text, int row, int column,
                            auto act) {
        auto* push = new QPushButton(text);
        name(push, object_name, QString(text).remove(u'&'));
        buttons->addWidget(push, row, column);
        connect(push, &QPushButton::clicked, this, act);
        return push;
    };
    // The new question goes right after the chosen one: with chosen_ at 2 it becomes question 3.
    // It is chosen only after change, because that index may not exist before.
    button(QStringLiteral("add_question"), QStringLiteral("&Добави"), 0, 0, [this] {
        change(with_new_question(test_, std::size_t(chosen_) + 1), Authored_Field::Other);
        choose_question(chosen_ + 1);
    });
    button(QStringLiteral("copy_question"), QStringLiteral("Ду&блирай"), 0, 1, [this] {
        change(with_copy(test_, std::size_t(chosen_)), Authored_Field::Other);
        choose_question(chosen_ + 1);
    });
    // The last question can't be removed: the handlers of the question fields index
    // test_.questions with chosen_ and need at least one entry.
    button(QStringLiteral("remove_question"), QStringLiteral("&Изтрий"), 0, 2, [this] {
        if (test_.questions.size() > 1)
            change(without_question(test_, std::size_t(chosen_)), Authored_Field::Other);
    });
    // chosen_ follows the question so that it stays selected. The postfix step keeps the old place
    // in from: with chosen_ at 3, from is 3 and chosen_ becomes 2. The first question has nowhere
    // to go.
    button(QStringLiteral("move_up"), QStringLiteral("На&горе"), 1, 0, [this] {
        if (chosen_ > 0) {
            const int from = chosen_--;
            change(with_move(test_, std::size_t(from), std::size_t(chosen_)),
                   Authored_Field::Other);
        }
    });
    button(QStringLiteral("move_down"), QStringLiteral("Надо&лу"), 1, 1, [this] {
        // Adding one before comparing avoids subtracting from an unsigned size. With five
        // questions and chosen_ at 4, 5 < 5 is false, so the last question stays put.
        if (std::size_t(chosen_) + 1 < test_.questions.size()) {
            const int from = chosen_++;
            change(with_move(test_, std::size_t(from), std::size_t(chosen_)),
                   Authored_Field::Other);
        }
    });
    layout->addLayout(buttons);
    return group;
}

// Builds the fields of one question. They aren't tied to a particular one: each handler looks up
// chosen_ when it runs, so the same widgets serve whichever question is selected.
QWidget* Editor_Window::build_question_fields()
{
    question_fields_ = new QGroupBox(QStringLiteral("Въпрос"));
    auto* form = new QFormLayout(question_fields_);
    // Sits at the top, for faults of the chosen question that belong to no field below.
    form->addRow(marked(nullptr, Authored_Field::Other));

    question_text_ = text_box(new One_Line_Text, 3);
    name(question_text_, QStringLiteral("question_text"), QStringLiteral("Текст на въпроса"));
    auto* text_caption = new QLabel(QStringLiteral("&Текст:"));
    text_caption->setBuddy(question_text_);
    form->addRow(text_caption, marked(question_text_, Authored_Field::Text));
    connect(question_text_, &QPlainTextEdit::textChanged, this, [this] {
        if (refreshing_)
            return;
        Authored_Test after = test_;
        // Whatever way a line break got into the box, the stored text has none.
        after.questions[std::size_t(chosen_)].text =
            question_text_->toPlainText().replace(u'\n', u' ');
        change(std::move(after), Authored_Field::Text);
    });

    auto* answers = new QWidget;
    auto* answer_layout = new QVBoxLayout(answers);
    answer_layout->setContentsMargins(0, 0, 0, 0);
    // All six rows are built once, the most the answer count allows, and kept in answer_rows_ so
    // that a whole row, with its mark, can be reached by its index.
    for (int i = 0; i < 6; ++i) {
        auto* row = new QWidget;
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        rights_[std::size_t(i)] = new QCheckBox(QStringLiteral("верен"));
        // Object names count from 0 and spoken names from 1: the first row is right(0) but is read
        // out as answer 1.
        name(rights_[std::size_t(i)], QStringLiteral("right(%1)").arg(i),
             QStringLiteral("Отговор %1 е верен").arg(i + 1));
        answers_[std::size_t(i)] = new QLineEdit;
        name(answers_[std::size_t(i)], QStringLiteral("answer(%1)").arg(i),
             QStringLiteral("Отговор %1").arg(i + 1));
        // The ampersand makes the digit a shortcut, so Alt+1 moves the focus to the first answer.
        auto* number = new QLabel(QStringLiteral("&%1.").arg(i + 1));
        number->setBuddy(answers_[std::size_t(i)]);
        row_layout->addWidget(number);
        row_layout->addWidget(answers_[std::size_t(i)], 1);
        row_layout->addWidget(rights_[std::size_t(i)]);
        answer_rows_[std::size_t(i)] = marked(row, Authored_Field::Answer, i);
        answer_layout->addWidget(answer_rows_[std::size_t(i)]);
        // i is captured by value, so each row keeps its own index after the loop ends. It is also
        // passed to change, to tell an edit of one answer from an edit of another.
        connect(answers_[std::size_t(i)], &QLineEdit::textEdited, this,
                [this, i](const QString& text) {
                    Authored_Test after = test_;
                    after.questions[std::size_t(chosen_)].answers[i] = text;
                    change(std::move(after), Authored_Field::Answer, i);
                });
        connect(rights_[std::size_t(i)], &QCheckBox::toggled, this, [this, i](bool right) {
            // toggled also fires when the program sets the box, so this check is needed although
            // the answer's text above does without it.
            if (refreshing_)
                return;
            Authored_Test after = test_;
            after.questions[std::size_t(chosen_)].right[std::size_t(i)] = right;
            // Reported without an index: the ticks are judged together and share the one mark
            // placed under all the rows.
            change(std::move(after), Authored_Field::Right);
        });
    }
    // These two marks concern the answers as a group; a fault of a single answer has its label in
    // that answer's row.
    answer_layout->addWidget(marked(nullptr, Authored_Field::Answers));
    answer_layout->addWidget(marked(nullptr, Authored_Field::Right));
    form->addRow(new QLabel(QStringLiteral("Отговори:")), answers);

    weight_ = new QLineEdit;
    name(weight_, QStringLiteral("weight"), QStringLiteral("Тежест"));
    weight_->setToolTip(QStringLiteral("Число с цифри, с точка за дробната част: 1 или 0.5"));
    auto* weight_caption = new QLabel(QStringLiteral("Т&ежест:"));
    weight_caption->setBuddy(weight_);
    form->addRow(weight_caption, marked(weight_, Authored_Field::Weight));
    // The weight is kept as the text typed, not as a number, so a half-finished entry such as "0."
    // isn't rewritten under the cursor.
    connect(weight_, &QLineEdit::textEdited, this, [this](const QString& text) {
        Authored_Test after = test_;
        after.questions[std::size_t(chosen_)].weight = text;
        change(std::move(after), Authored_Field::Weight);
    });

    explanation_ = text_box(new QPlainTextEdit, 4);
    name(explanation_, QStringLiteral("explanation"), QStringLiteral("Обяснение в обучаващ режим"));
    auto* explanation_caption = new QLabel(QStringLiteral("Об&яснение:"));
    explanation_caption->setBuddy(explanation_);
    form->addRow(explanation_caption, marked(explanation_, Authored_Field::Explanation));
    connect(explanation_, &QPlainTextEdit::textChanged, this, [this] {
        if (refreshing_)
            return;
        Authored_Test after = test_;
        // Stored as a list of lines, so line breaks and blank lines stay, unlike in the question's
        // text.
        after.questions[std::size_t(chosen_)].explanation = lines_of(explanation_->toPlainText());
        change(std::move(after), Authored_Field::Explanation);
    });

    picture_area_ = new Picture_Area([this](const QString& path) { set_picture_file(path); });
    // Four pixels more each way than the size in which the student sees the picture.
    picture_area_->setFixedSize(Student_Picture_Box + QSize(4, 4));
    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignCenter);
    // The area takes ownership of the label. With resizing off below, the label keeps its own
    // size, so a larger picture is scrolled and not squeezed.
    picture_area_->setWidget(picture_);
    picture_area_->setWidgetResizable(false);
    name(picture_area_, QStringLiteral("picture"),
         QStringLiteral("Картина към въпроса, в размера, в който я вижда ученикът"));
    // Lets the area take the focus by Tab as well as by a click, so the picture can be reached
    // from the keyboard.
    picture_area_->setFocusPolicy(Qt::StrongFocus);
    auto* picture_box = new QWidget;
    auto* picture_layout = new QHBoxLayout(picture_box);
    picture_layout->setContentsMargins(0, 0, 0, 0);
    picture_layout->addWidget(picture_area_);
    auto* picture_buttons = new QVBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Карти&на…"));
    name(choose, QStringLiteral("choose_picture"), QStringLiteral("Избери картина"));
    // A cancelled choice needs no check here: set_picture_file returns at once on an empty path.
    connect(choose, &QPushButton::clicked, this,
            [this] { set_picture_file(prompts_.choose(Choice::Picture)); });
    auto* remove = new QPushButton(QStringLiteral("Ма&хни картината"));
    name(remove, QStringLiteral("remove_picture"), QStringLiteral("Махни картината"));
    // Empties the picture's bytes in a copy of the test, so the removal goes through change like
    // any other edit.
    connect(remove, &QPushButton::clicked, this, [this] {
        Authored_Test after = test_;
        after.questions[std::size_t(chosen_)].picture.clear();
        change(std::move(after), Authored_Field::Picture);
    });
    picture_buttons->addWidget(choose);
    picture_buttons->addWidget(remove);
    picture_buttons->addWidget(new QLabel(QStringLiteral("или пуснете файл\nJPEG или PNG\nвърху "
                                                         "полето")));
    picture_buttons->addStretch();
    picture_layout->addLayout(picture_buttons);
    picture_layout->addStretch();
    // The mark goes under the whole box, so a fault of the picture appears below both the area and
    // its buttons.
    form->addRow(new QLabel(QStringLiteral("Картина:")),
                 marked(picture_box, Authored_Field::Picture));
    return question_fields_;
}

} // namespace kvizbor
