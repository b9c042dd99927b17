// The editor's form: the test's fields, the list of questions and the chosen question, each
// change pushed as one undo step, and the marks of the check beside the fields.

#include "editor_window.h"

#include "editor/test_edits.h"

#include <QAction>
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
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QUndoCommand>

#include <functional>

namespace kvizbor {
namespace {

// The picture box of the test window at its designed size (3400 × 3350 twips at 15 twips a
// pixel): the student sees the picture unscaled in a box like this one, scrolled when larger.
constexpr QSize Student_Picture_Box(227, 223);

// One change of the test. Typing into one field of one question merges into one step.
class Test_Change final : public QUndoCommand {
public:
    Test_Change(Editor_Window& window, Authored_Test before, Authored_Test after, int question,
                int merge_id)
        : window_(window), before_(std::move(before)), after_(std::move(after)),
          question_(question), merge_id_(merge_id)
    {
    }
    void redo() override { window_.show_test(after_, question_); }
    void undo() override { window_.show_test(before_, question_); }
    int id() const override { return merge_id_; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* change = static_cast<const Test_Change*>(other);
        if (change->question_ != question_)
            return false;
        after_ = change->after_;
        return true;
    }

private:
    Editor_Window& window_;
    Authored_Test before_, after_;
    int question_;
    int merge_id_;
};

// Typing into a text field merges; a choice (a mark, a move, a picture) is a step of its own.
int merge_id(Authored_Field field, int index)
{
    switch (field) {
    case Authored_Field::Subject:
    case Authored_Field::Topic:
    case Authored_Field::Author:
    case Authored_Field::Test_Id:
    case Authored_Field::Instructions:
    case Authored_Field::Text:
    case Authored_Field::Answer:
    case Authored_Field::Weight:
    case Authored_Field::Explanation: return 1 + int(field) * 8 + index;
    default: return -1;
    }
}

// A question's text is one line of the bank: Enter does not break it, and a pasted line break
// becomes a blank. The box still wraps, to show a long question as the student sees it.
class One_Line_Text final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->ignore();
        else
            QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        insertPlainText(source->text().replace(u'\n', u' ').remove(u'\r'));
    }
};

// The picture as the student sees it; a picture file dropped on it becomes the question's.
class Picture_Area final : public QScrollArea {
public:
    explicit Picture_Area(std::function<void(const QString&)> dropped)
        : dropped_(std::move(dropped))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!dropped_file(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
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
    static QString dropped_file(const QMimeData* data)
    {
        if (!data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
            return {};
        return data->urls().front().toLocalFile();
    }
    std::function<void(const QString&)> dropped_;
};

void name(QWidget* widget, const QString& object_name, const QString& accessible)
{
    widget->setObjectName(object_name);
    widget->setAccessibleName(accessible);
}

// The plain text edits move the focus on with Tab, as every other field does.
QPlainTextEdit* text_box(QPlainTextEdit* box, int lines)
{
    box->setTabChangesFocus(true);
    box->setMinimumHeight(box->fontMetrics().lineSpacing() * lines + 12);
    return box;
}

QStringList lines_of(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void set_text(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

void set_text(QPlainTextEdit* edit, const QString& text)
{
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

// The subject ends with a blank in the bank, since the window caption goes on with "Версия
// 1.36" right after it; the field shows it without.
QString shown_subject(const QString& subject)
{
    return subject.endsWith(u' ') ? subject.chopped(1) : subject;
}

} // namespace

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
    mark->setObjectName(QStringLiteral("mark:%1:%2:%3")
                            .arg(of_test ? 0 : Chosen_Question)
                            .arg(int(place))
                            .arg(index));
    layout->addWidget(mark);
    mark_labels_[{of_test ? 0 : Chosen_Question, {place, index}}] = mark;
    return box;
}

Editor_Window::Editor_Window(Editor_Prompts& prompts, Editor_Places places, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), places_(std::move(places)), test_(new_test()),
      effects_(places_.effects), recovery_(places_.recovery_folder)
{
    setObjectName(QStringLiteral("kvizbor-editor"));
    setAccessibleName(QStringLiteral("Редактор на тестове"));
    auto* split = new QSplitter;
    auto* left = new QWidget;
    auto* left_layout = new QVBoxLayout(left);
    left_layout->addWidget(build_test_fields());
    left_layout->addWidget(build_question_list(), 1);
    split->addWidget(left);
    auto* right = new QScrollArea;
    name(right, QStringLiteral("question_area"), QStringLiteral("Избраният въпрос"));
    right->setWidgetResizable(true);
    right->setWidget(build_question_fields());
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    build_menus();

    recovery_timer_.setSingleShot(true);
    connect(&recovery_timer_, &QTimer::timeout, this, &Editor_Window::keep_recovery);
    connect(&undo_, &QUndoStack::cleanChanged, this, &Editor_Window::set_caption);
    // The recovery file is written after each step, before the next change can be made: a kill
    // at any moment leaves the last change or the one before it.
    connect(&undo_, &QUndoStack::indexChanged, this, [this] {
        recovery_due_ = true;
        keep_recovery();
    });
    show_test(test_, 0);
    resize(1100, 760);
}

// The undo stack clears itself as it goes: that is no step of the teacher's to keep.
Editor_Window::~Editor_Window()
{
    undo_.disconnect(this);
}

QWidget* Editor_Window::build_test_fields()
{
    auto* group = new QGroupBox(QStringLiteral("Тестът"));
    auto* form = new QFormLayout(group);
    const auto line = [&](QLineEdit*& edit, const QString& object_name, const QString& label,
                          Authored_Field field, auto set) {
        edit = new QLineEdit;
        name(edit, object_name, QString(label).remove(u'&'));
        auto* caption = new QLabel(label + u':');
        caption->setBuddy(edit);
        form->addRow(caption, marked(edit, field, 0, true));
        connect(edit, &QLineEdit::textEdited, this, [this, set, field](const QString& text) {
            Authored_Test after = test_;
            set(after, text);
            change(std::move(after), field);
        });
    };
    line(subject_, QStringLiteral("subject"), QStringLiteral("&Предмет"), Authored_Field::Subject,
         [](Authored_Test& t, const QString& text) {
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
    connect(instructions_, &QPlainTextEdit::textChanged, this, [this] {
        if (refreshing_)
            return;
        Authored_Test after = test_;
        after.instructions = lines_of(instructions_->toPlainText());
        change(std::move(after), Authored_Field::Instructions);
    });

    answer_count_ = new QSpinBox;
    answer_count_->setRange(2, 6);
    name(answer_count_, QStringLiteral("answer_count"), QStringLiteral("Брой отговори на въпрос"));
    answer_count_->setToolTip(QStringLiteral("Важи за всеки въпрос на теста: програмата показва "
                                             "еднакъв брой отговори на всеки въпрос"));
    auto* count_caption = new QLabel(QStringLiteral("Брой &отговори:"));
    count_caption->setBuddy(answer_count_);
    form->addRow(count_caption, marked(answer_count_, Authored_Field::Answer_Count, 0, true));
    connect(answer_count_, &QSpinBox::valueChanged, this, [this](int count) {
        if (refreshing_ || count == answer_count(test_))
            return;
        change(with_answer_count(test_, count), Authored_Field::Answer_Count);
        statusBar()->showMessage(QStringLiteral("Всеки въпрос на теста вече има по %1 отговора: "
                                                "програмата показва еднакъв брой отговори на "
                                                "всеки въпрос.")
                                     .arg(count));
    });
    return group;
}

QWidget* Editor_Window::build_question_list()
{
    auto* group = new QGroupBox(QStringLiteral("Въпроси"));
    auto* layout = new QVBoxLayout(group);
    questions_ = new QListWidget;
    name(questions_, QStringLiteral("questions"), QStringLiteral("Въпроси"));
    questions_->setDragDropMode(QAbstractItemView::InternalMove);
    questions_->setDefaultDropAction(Qt::MoveAction);
    auto* caption = new QLabel(QStringLiteral("&Въпроси на теста (влачете, за да ги подредите):"));
    caption->setBuddy(questions_);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(marked(questions_, Authored_Field::Question_Count, 0, true), 1);
    layout->addWidget(marked(nullptr, Authored_Field::Other, 0, true));
    connect(questions_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_ && row >= 0)
            choose_question(row);
    });
    connect(questions_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (refreshing_)
                    return;
                const int to = row > start ? row - 1 : row;
                chosen_ = to;
                change(with_move(test_, std::size_t(start), std::size_t(to)),
                       Authored_Field::Other);
            });

    auto* buttons = new QGridLayout;
    const auto button = [&](const QString& object_name, const QString& text, int row, int column,
                            auto act) {
        auto* push = new QPushButton(text);
        name(push, object_name, QString(text).remove(u'&'));
        buttons->addWidget(push, row, column);
        connect(push, &QPushButton::clicked, this, act);
        return push;
    };
    button(QStringLiteral("add_question"), QStringLiteral("&Добави"), 0, 0, [this] {
        change(with_new_question(test_, std::size_t(chosen_) + 1), Authored_Field::Other);
        choose_question(chosen_ + 1);
    });
    button(QStringLiteral("copy_question"), QStringLiteral("Ду&блирай"), 0, 1, [this] {
        change(with_copy(test_, std::size_t(chosen_)), Authored_Field::Other);
        choose_question(chosen_ + 1);
    });
    button(QStringLiteral("remove_question"), QStringLiteral("&Изтрий"), 0, 2, [this] {
        if (test_.questions.size() > 1)
            change(without_question(test_, std::size_t(chosen_)), Authored_Field::Other);
    });
    button(QStringLiteral("move_up"), QStringLiteral("На&горе"), 1, 0, [this] {
        if (chosen_ > 0) {
            const int from = chosen_--;
            change(with_move(test_, std::size_t(from), std::size_t(chosen_)),
                   Authored_Field::Other);
        }
    });
    button(QStringLiteral("move_down"), QStringLiteral("Надо&лу"), 1, 1, [this] {
        if (std::size_t(chosen_) + 1 < test_.questions.size()) {
            const int from = chosen_++;
            change(with_move(test_, std::size_t(from), std::size_t(chosen_)),
                   Authored_Field::Other);
        }
    });
    layout->addLayout(buttons);
    return group;
}

QWidget* Editor_Window::build_question_fields()
{
    question_fields_ = new QGroupBox(QStringLiteral("Въпрос"));
    auto* form = new QFormLayout(question_fields_);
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
        after.questions[std::size_t(chosen_)].text =
            question_text_->toPlainText().replace(u'\n', u' ');
        change(std::move(after), Authored_Field::Text);
    });

    auto* answers = new QWidget;
    auto* answer_layout = new QVBoxLayout(answers);
    answer_layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        auto* row = new QWidget;
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        rights_[std::size_t(i)] = new QCheckBox(QStringLiteral("верен"));
        name(rights_[std::size_t(i)], QStringLiteral("right(%1)").arg(i),
             QStringLiteral("Отговор %1 е верен").arg(i + 1));
        answers_[std::size_t(i)] = new QLineEdit;
        name(answers_[std::size_t(i)], QStringLiteral("answer(%1)").arg(i),
             QStringLiteral("Отговор %1").arg(i + 1));
        auto* number = new QLabel(QStringLiteral("&%1.").arg(i + 1));
        number->setBuddy(answers_[std::size_t(i)]);
        row_layout->addWidget(number);
        row_layout->addWidget(answers_[std::size_t(i)], 1);
        row_layout->addWidget(rights_[std::size_t(i)]);
        answer_rows_[std::size_t(i)] = marked(row, Authored_Field::Answer, i);
        answer_layout->addWidget(answer_rows_[std::size_t(i)]);
        connect(answers_[std::size_t(i)], &QLineEdit::textEdited, this,
                [this, i](const QString& text) {
                    Authored_Test after = test_;
                    after.questions[std::size_t(chosen_)].answers[i] = text;
                    change(std::move(after), Authored_Field::Answer, i);
                });
        connect(rights_[std::size_t(i)], &QCheckBox::toggled, this, [this, i](bool right) {
            if (refreshing_)
                return;
            Authored_Test after = test_;
            after.questions[std::size_t(chosen_)].right[std::size_t(i)] = right;
            change(std::move(after), Authored_Field::Right);
        });
    }
    answer_layout->addWidget(marked(nullptr, Authored_Field::Answers));
    answer_layout->addWidget(marked(nullptr, Authored_Field::Right));
    form->addRow(new QLabel(QStringLiteral("Отговори:")), answers);

    weight_ = new QLineEdit;
    name(weight_, QStringLiteral("weight"), QStringLiteral("Тежест"));
    weight_->setToolTip(QStringLiteral("Число с цифри, с точка за дробната част: 1 или 0.5"));
    auto* weight_caption = new QLabel(QStringLiteral("Т&ежест:"));
    weight_caption->setBuddy(weight_);
    form->addRow(weight_caption, marked(weight_, Authored_Field::Weight));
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
        after.questions[std::size_t(chosen_)].explanation = lines_of(explanation_->toPlainText());
        change(std::move(after), Authored_Field::Explanation);
    });

    picture_area_ = new Picture_Area([this](const QString& path) { set_picture_file(path); });
    picture_area_->setFixedSize(Student_Picture_Box + QSize(4, 4));
    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignCenter);
    picture_area_->setWidget(picture_);
    picture_area_->setWidgetResizable(false);
    name(picture_area_, QStringLiteral("picture"),
         QStringLiteral("Картина към въпроса, в размера, в който я вижда ученикът"));
    picture_area_->setFocusPolicy(Qt::StrongFocus);
    auto* picture_box = new QWidget;
    auto* picture_layout = new QHBoxLayout(picture_box);
    picture_layout->setContentsMargins(0, 0, 0, 0);
    picture_layout->addWidget(picture_area_);
    auto* picture_buttons = new QVBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Карти&на…"));
    name(choose, QStringLiteral("choose_picture"), QStringLiteral("Избери картина"));
    connect(choose, &QPushButton::clicked, this,
            [this] { set_picture_file(prompts_.choose(Choice::Picture)); });
    auto* remove = new QPushButton(QStringLiteral("Ма&хни картината"));
    name(remove, QStringLiteral("remove_picture"), QStringLiteral("Махни картината"));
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
    form->addRow(new QLabel(QStringLiteral("Картина:")),
                 marked(picture_box, Authored_Field::Picture));
    return question_fields_;
}

void Editor_Window::change(Authored_Test after, Authored_Field field, int index)
{
    undo_.push(new Test_Change(*this, test_, std::move(after), chosen_, merge_id(field, index)));
}

void Editor_Window::choose_question(int question)
{
    chosen_ = std::clamp(question, 0, int(test_.questions.size()) - 1);
    refresh();
}

void Editor_Window::show_test(const Authored_Test& test, int question)
{
    test_ = test;
    chosen_ = std::clamp(question, 0, int(test_.questions.size()) - 1);
    check_ = check_test(test_, effects_, folder_.isEmpty() ? QStringLiteral("банка") : folder_);
    refresh();
}

void Editor_Window::refresh()
{
    refreshing_ = true;
    set_text(subject_, shown_subject(test_.subject));
    set_text(topic_, test_.topic);
    set_text(author_, test_.author);
    set_text(test_id_, test_.Test_Id);
    set_text(instructions_, test_.instructions.join(u'\n'));
    answer_count_->setValue(answer_count(test_));
    refresh_list();

    const Authored_Question& question = test_.questions[std::size_t(chosen_)];
    question_fields_->setTitle(QStringLiteral("Въпрос %1").arg(chosen_ + 1));
    set_text(question_text_, question.text);
    for (int i = 0; i < 6; ++i) {
        const bool shown = i < question.answers.size();
        answer_rows_[std::size_t(i)]->setVisible(shown);
        if (!shown)
            continue;
        set_text(answers_[std::size_t(i)], question.answers[i]);
        rights_[std::size_t(i)]->setChecked(question.right[std::size_t(i)]);
    }
    set_text(weight_, question.weight);
    set_text(explanation_, question.explanation.join(u'\n'));
    refresh_picture();
    refresh_marks();
    refreshing_ = false;
}

void Editor_Window::refresh_list()
{
    if (questions_->count() != int(test_.questions.size())) {
        questions_->clear();
        for (std::size_t i = 0; i < test_.questions.size(); ++i)
            questions_->addItem(QString());
    }
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (std::size_t i = 0; i < test_.questions.size(); ++i) {
        QListWidgetItem* item = questions_->item(int(i));
        const QString label = list_label(test_.questions[i], i);
        const bool faulty = question_marked(check_.marks, int(i + 1));
        item->setText(label);
        item->setIcon(faulty ? warning : QIcon());
        item->setData(Qt::UserRole, faulty);
        item->setData(Qt::AccessibleTextRole,
                      faulty ? label + QStringLiteral(" (има грешка)") : label);
        item->setForeground(faulty ? QColor(0xb0, 0, 0) : palette().text().color());
    }
    questions_->setCurrentRow(chosen_);
}

void Editor_Window::refresh_marks()
{
    for (auto& [key, label] : mark_labels_) {
        const int question = key.first == Chosen_Question ? chosen_ + 1 : 0;
        const QString text =
            marks_at(check_.marks, Authored_Place{question, key.second.first, key.second.second});
        label->setText(text);
        label->setVisible(!text.isEmpty());
        label->setAccessibleName(text.isEmpty() ? QString() : QStringLiteral("Грешка: ") + text);
    }
    const QString shown_marks =
        check_.marks.empty()
            ? QStringLiteral("Тестът е наред.")
            : QStringLiteral("Грешки в теста: %1. Програма не може да се направи, докато има "
                             "грешки.")
                  .arg(check_.marks.size());
    statusBar()->setAccessibleName(shown_marks);
    pack_action_->setEnabled(check_.marks.empty() && !preview_);
    try_action_->setEnabled(check_.marks.empty() && !preview_);
    pack_action_->setToolTip(shown_marks);
}

void Editor_Window::refresh_picture()
{
    const QByteArray& bytes = test_.questions[std::size_t(chosen_)].picture;
    QPixmap pixmap;
    if (!bytes.isEmpty() && pixmap.loadFromData(bytes)) {
        picture_->setPixmap(pixmap);
        picture_->resize(pixmap.size());
        picture_area_->setAccessibleDescription(
            QStringLiteral("картина %1 × %2 точки").arg(pixmap.width()).arg(pixmap.height()));
    } else {
        picture_->setPixmap({});
        picture_->setText(bytes.isEmpty() ? QStringLiteral("Няма картина")
                                          : QStringLiteral("Картината не може да се покаже"));
        picture_->resize(Student_Picture_Box);
        picture_area_->setAccessibleDescription(picture_->text());
    }
}

} // namespace kvizbor
