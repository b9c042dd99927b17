// The editor's window: each change pushed as one undo step, the test shown after every step,
// and the marks of the check beside the fields.

#include "editor_window.h"

#include "editor/test_edits.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QUndoCommand>

namespace kvizbor {
namespace {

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
    right->setObjectName(QStringLiteral("question_area"));
    right->setAccessibleName(QStringLiteral("Избраният въпрос"));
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
