/*
 * Shows a lesson's machines and the tampering events in two tables, read again and again from an
 * archive by a reader that lives in a thread of its own. One read runs at a time: refresh() marks
 * it as running and queues it to the reader, whose signal comes back to the window's thread as
 * view_read() or read_failed(). Both end in read_done(), which clears the mark and starts the
 * single-shot timer for the next refresh(). Cells are rewritten in place, so the current cell and
 * the selection outlast a read.
 */
#include "lab_window.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvizbor {
namespace {

// Behind the words, never instead of them: a light red for what needs the teacher now, a light
// yellow for what is worth a look, a light green for an attempt done.
const QColor attention_background(255, 228, 225);
// Used for more than one attempt and for a silent machine.
const QColor notice_background(255, 243, 205);
const QColor done_background(226, 244, 226);

// column_count only bounds the loop in build() and has no header. With no default here, a compiler
// can warn when a new column lacks its text.
QString machines_header(Lab_Window::Column column)
{
    switch (column) {
    case Lab_Window::machine: return QStringLiteral("Машина");
    case Lab_Window::class_name: return QStringLiteral("Клас");
    case Lab_Window::number: return QStringLiteral("№");
    case Lab_Window::student: return QStringLiteral("Ученик");
    case Lab_Window::registered: return QStringLiteral("Регистриран");
    case Lab_Window::state: return QStringLiteral("Състояние");
    case Lab_Window::result: return QStringLiteral("Резултат");
    case Lab_Window::attempts: return QStringLiteral("Опити");
    case Lab_Window::tampering: return QStringLiteral("Намеси");
    case Lab_Window::heard: return QStringLiteral("Последна връзка");
    case Lab_Window::column_count: break;
    }
    return {};
}

// Sets a cell's text and colour, keeping the item (and so the current cell and the selection).
void set_cell(QTableWidget* table, int row, int column, const QString& text,
              const QColor& background = {})
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // Leaves out the editable flag, so a cell can be selected but not changed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
    // An empty brush clears the colour of an earlier read. Since the item is reused, a machine
    // that goes from broken_off to another state would otherwise stay red.
    item->setBackground(background.isValid() ? QBrush(background) : QBrush());
}

// An invalid colour, returned for the states not listed, is what set_cell() takes as no
// background.
QColor state_background(const Lab_Row& row)
{
    switch (row.state) {
    case Lab_Row::State::broken_off:
    case Lab_Row::State::damaged: return attention_background;
    case Lab_Row::State::finished: return done_background;
    default: return {};
    }
}

// The table starts with no rows; the show methods set the row count on each read, and set_cell()
// creates the items.
QTableWidget* make_table(const QStringList& headers, const QString& object_name,
                         const QString& accessible_name, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false); // Tab leaves the table, the arrows move in it
    table->verticalHeader()->setVisible(false);
    // Each column as wide as its texts, the last one to the edge, however the rows change.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAccessibleName(accessible_name);
    table->setObjectName(object_name);
    return table;
}

// With a buddy set, an & in the text turns the next letter into an Alt shortcut that moves the
// focus to that widget.
QLabel* make_label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The widgets are built before the first refresh(), since its answer writes into them. build()
// also needs archive_shown_, lesson_start_ and clock_, which the initializers have set by then;
// address is moved from only after its shown text was taken.
Lab_Window::Lab_Window(Archive_Address address, QDateTime lesson_start, Clock clock,
                       QWidget* parent)
    : QMainWindow(parent), archive_shown_(address.shown()), lesson_start_(std::move(lesson_start)),
      clock_(std::move(clock))
{
    build();
    // Has no parent, because Qt does not move an object with a parent to another thread. It is
    // deleted through the thread's finished signal instead.
    reader_ = new Lab_Reader(std::move(address), lesson_start_);
    reader_->moveToThread(&reader_thread_);
    connect(&reader_thread_, &QThread::finished, reader_, &QObject::deleteLater);
    // Sender and receiver live in different threads, so Qt queues these calls and both slots run
    // in the window's thread, where widgets may be touched.
    connect(reader_, &Lab_Reader::view_read, this, &Lab_Window::view_read);
    connect(reader_, &Lab_Reader::read_failed, this, &Lab_Window::read_failed);
    reader_thread_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Lab_Window::refresh);
    refresh();
}

Lab_Window::~Lab_Window()
{
    // quit() only ends the thread's event loop, so wait() blocks until a read in progress has
    // returned. Destroying a QThread that still runs would abort the program.
    reader_thread_.quit();
    reader_thread_.wait();
}

void Lab_Window::build()
{
    setWindowTitle(QStringLiteral("Квизбор — изгледът на урока"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    const QDateTime now = clock_();
    // A lesson that began today shows only its time, such as "днес от 08:05"; one from another day
    // shows the date as well.
    const QString since =
        lesson_start_.date() == now.date()
            ? QStringLiteral("днес от %1").arg(lesson_start_.toString(u"HH:mm"))
            : QStringLiteral("от %1").arg(lesson_start_.toString(u"dd.MM.yyyy HH:mm"));
    auto* lesson =
        new QLabel(QStringLiteral("Урокът: %1 · архив %2").arg(since, archive_shown_), central);
    // Plain text keeps QLabel from taking characters in the archive's text for markup.
    lesson->setTextFormat(Qt::PlainText);
    lesson->setObjectName(QStringLiteral("lesson"));
    counts_ = new QLabel(central);
    counts_->setObjectName(QStringLiteral("counts"));
    QFont bold = counts_->font();
    bold.setBold(true);
    counts_->setFont(bold);
    layout->addWidget(lesson);
    layout->addWidget(counts_);

    QStringList headers;
    // Relies on the Column values running from 0 without gaps, as they serve both as table
    // positions and as header order.
    for (int column = 0; column < column_count; ++column)
        headers.append(machines_header(Column(column)));
    machines_ = make_table(headers, QStringLiteral("machines"), QStringLiteral("Машините на урока"),
                           central);
    layout->addWidget(make_label(QStringLiteral("&Машините (Alt+1):"), machines_, central));
    // Spare height is shared three parts to one between the machines and the tampering table.
    layout->addWidget(machines_, 3);

    tampering_ = make_table({QStringLiteral("Кога"), QStringLiteral("Машина"),
                             QStringLiteral("Файл"), QStringLiteral("Какво")},
                            QStringLiteral("tampering"),
                            QStringLiteral("Намеса във файловете с резултати"), central);
    // Empty until the first view arrives; show_tampering() writes the text, including the count.
    tampering_title_ = make_label({}, tampering_, central);
    tampering_title_->setObjectName(QStringLiteral("tampering_title"));
    QFont title = tampering_title_->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    tampering_title_->setFont(title);
    layout->addWidget(tampering_title_);
    layout->addWidget(tampering_, 1);

    status_ = new QLabel(central);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    auto* keys = new QLabel(
        QStringLiteral("F5 обновява сега · Alt+1 машините · Alt+2 намесите · Ctrl+Q изход"),
        central);
    layout->addWidget(keys);
    setCentralWidget(central);

    // The actions sit in no menu, so addAction() on the window is what makes their keys work.
    const auto add_key = [this](const QKeySequence& key, auto action) {
        auto* shortcut = new QAction(this);
        shortcut->setShortcut(key);
        connect(shortcut, &QAction::triggered, this, action);
        addAction(shortcut);
    };
    add_key(QKeySequence(Qt::Key_F5), [this] { refresh(); });
    add_key(QKeySequence(Qt::ALT | Qt::Key_1), [this] { machines_->setFocus(); });
    add_key(QKeySequence(Qt::ALT | Qt::Key_2), [this] { tampering_->setFocus(); });
    add_key(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    machines_->setFocus();
}

// Called by the timer, by F5 and once by the constructor. A call during a read is dropped, so
// pressing F5 repeatedly does not pile up reads; stopping the timer keeps a pending timed read
// from following a manual one at once.
void Lab_Window::refresh()
{
    if (reading_)
        return;
    timer_.stop();
    reading_ = true;
    read_took_.start();
    // Queued, as the reader lives in the other thread. The clock is asked here, in the window's
    // thread, and the call carries only the pointer and the time, so it does not touch the window.
    QMetaObject::invokeMethod(reader_, [reader = reader_, now = clock_()] { reader->read(now); });
}

void Lab_Window::view_read(const Lab_View& view, const QDateTime& now)
{
    show_view(view, now);
    // Set only after a successful read, so that read_failed() can tell the age of what is still on
    // the screen.
    shown_at_ = now;
    status_->setText(QStringLiteral("Обновено в %1.").arg(lab_moment_text(now, now)));
    read_done(true);
}

void Lab_Window::read_failed(const QString& reason, const QDateTime& now)
{
    // What was shown stays, and says how old it is; the next read tries again.
    const QString when = lab_moment_text(now, now);
    // shown_at_ is invalid until the first successful read; before that there is nothing shown to
    // give an age for.
    status_->setText(shown_at_.isValid()
                         ? QStringLiteral("%1: архивът не се чете: %2. Показаното е от %3.")
                               .arg(when, reason, lab_moment_text(shown_at_, now))
                         : QStringLiteral("%1: архивът не се чете: %2.").arg(when, reason));
    read_done(false);
}

// Must come after the status text is set, since it copies that text for screen readers. reading_
// is cleared before the signal goes out, so a slot on refreshed() can start a new read. The pause
// depends on how long the read took and on whether it succeeded.
void Lab_Window::read_done(bool answered)
{
    status_->setAccessibleName(status_->text());
    reading_ = false;
    timer_.start(next_read_after(std::chrono::milliseconds(read_took_.elapsed()), answered));
    Q_EMIT refreshed();
}

void Lab_Window::show_view(const Lab_View& view, const QDateTime& now)
{
    show_machines(view, now);
    show_tampering(view, now);
}

void Lab_Window::show_machines(const Lab_View& view, const QDateTime& now)
{
    // The current row follows its machine when a new machine comes in above it.
    const QTableWidgetItem* current = machines_->currentItem();
    // The name is copied before setRowCount(), which deletes the items of rows it drops, possibly
    // the current one. After that, current may only be compared with null.
    const QString current_machine =
        current ? machines_->item(current->row(), machine)->text() : QString();
    const int current_column = current ? current->column() : 0;

    int working = 0, finished = 0, broken_off = 0, silent = 0;
    machines_->setRowCount(int(view.rows.size()));
    for (int i = 0; i < int(view.rows.size()); ++i) {
        const Lab_Row& row = view.rows[std::size_t(i)];
        set_cell(machines_, i, machine, row.machine);
        set_cell(machines_, i, class_name, row.class_name);
        set_cell(machines_, i, number, row.number);
        set_cell(machines_, i, student, row.name);
        // The header line names no one: the student is known once the records are written.
        machines_->item(i, student)
            ->setToolTip(row.name.isEmpty() && row.state != Lab_Row::State::no_attempt
                             ? QStringLiteral("Името се записва в края на теста")
                             : QString());
        set_cell(machines_, i, registered, lab_moment_text(row.registered_at, now));
        set_cell(machines_, i, state, lab_state_text(row), state_background(row));
        set_cell(machines_, i, result, lab_result_text(row));
        set_cell(machines_, i, attempts,
                 row.attempts > 0 ? QString::number(row.attempts) : QString(),
                 row.attempts > 1 ? notice_background : QColor());
        set_cell(machines_, i, tampering,
                 row.tampering > 0 ? QString::number(row.tampering) : QString(),
                 row.tampering > 0 ? attention_background : QColor());
        set_cell(machines_, i, heard, lab_heard_text(row, now),
                 row.silent ? notice_background : QColor());
        // Each comparison adds 0 or 1. Silence is counted apart from the state, and some states
        // have no count, so the numbers need not add up: one silent working machine, one finished
        // and one damaged give 3 machines, 1 working, 1 finished, 0 broken off and 1 silent.
        working += row.state == Lab_Row::State::working;
        finished += row.state == Lab_Row::State::finished;
        broken_off += row.state == Lab_Row::State::broken_off;
        silent += row.silent;
        // If the current machine was in row 2 and a new one comes in above it, its name now turns
        // up in row 3 and the current cell moves there, in the same column. When the row is
        // unchanged, nothing is set.
        if (row.machine == current_machine && machines_->currentRow() != i)
            machines_->setCurrentCell(i, current_column);
    }
    // Gives the arrow keys a place to start from when no cell was current before this read.
    if (!current && !view.rows.empty())
        machines_->setCurrentCell(0, 0);
    if (view.rows.empty()) {
        counts_->setText(QStringLiteral("Няма машини в архива: услугата kvizbor-collect на "
                                        "ученическите компютри още не е съобщила нищо."));
        // The loop has not run and the table has no rows, so this message stands in place of a
        // line of zeros.
        return;
    }
    counts_->setText(QStringLiteral("Машини: %1 · работят: %2 · завършили: %3 · прекъснати: %4 · "
                                    "без връзка: %5")
                         .arg(view.rows.size())
                         .arg(working)
                         .arg(finished)
                         .arg(broken_off)
                         .arg(silent));
}

// Rewrites the rows in the order of the view; unlike the machines, the current row is not moved
// along with its event.
void Lab_Window::show_tampering(const Lab_View& view, const QDateTime& now)
{
    const int count = int(view.tampering.size());
    tampering_->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const Tampering_Event& event = view.tampering[std::size_t(i)];
        set_cell(tampering_, i, 0, lab_moment_text(event.time, now));
        set_cell(tampering_, i, 1, event.machine);
        set_cell(tampering_, i, 2, event.file);
        set_cell(tampering_, i, 3, event.what);
    }
    tampering_title_->setText(
        count > 0 ? QStringLiteral("&Намеса във файловете с резултати (Alt+2): %1").arg(count)
                  : QStringLiteral("&Намеса във файловете с резултати (Alt+2): няма"));
    // The empty style sheet takes the red away again when a later view has no events.
    tampering_title_->setStyleSheet(count > 0 ? QStringLiteral("color: #b00000;") : QString());
    tampering_->setAccessibleName(
        count > 0 ? QStringLiteral("Намеса във файловете с резултати: %1").arg(count)
                  : QStringLiteral("Намеса във файловете с резултати: няма"));
}

} // namespace kvizbor
