// The editor's menus and files: bank folders, import and export, the packed program, the
// preview, the recovery file and the question on closing.

#include "editor_window.h"

#include "content/program_file.h"
#include "content/question_import.h"
#include "editor/bank_folders.h"
#include "editor/preview.h"
#include "editor/test_edits.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

namespace kvizbor {
namespace {

// Puts each fault on a line of its own, in the order given. An empty list gives an empty string,
// so callers test for faults first. They also end their own heading with a line break, which keeps
// the first fault off the heading's line.
QString faults_text(const std::vector<Bank_Error>& faults)
{
    QStringList lines;
    for (const Bank_Error& fault : faults)
        lines.append(error_text(fault));
    return lines.join(u'\n');
}

// The wait before keep_recovery tries again after a failed write: 5000 ms is five seconds.
constexpr int Recovery_Retry_Ms = 5000;

} // namespace

// Must run once the form's fields exist: the loops at the end find the fields by searching the
// window's children, so a field added later would keep its own undo keys. Each action gets a fixed
// object name that doesn't depend on its Bulgarian text.
void Editor_Window::build_menus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
    // Makes the action, ties its trigger to the window and returns it. Most callers drop the
    // result, since the menu already holds the action.
    const auto add = [&](QMenu* menu, const QString& object_name, const QString& text,
                         const QKeySequence& keys, auto act) {
        QAction* action = menu->addAction(text);
        action->setObjectName(object_name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, act);
        return action;
    };
    add(file, QStringLiteral("action_new"), QStringLiteral("&Нов тест"), QKeySequence::New,
        [this] { new_test_file(); });
    add(file, QStringLiteral("action_open"), QStringLiteral("&Отвори банка…"), QKeySequence::Open,
        [this] { open_bank(); });
    add(file, QStringLiteral("action_save"), QStringLiteral("&Запиши"), QKeySequence::Save,
        [this] { save(); });
    add(file, QStringLiteral("action_save_as"), QStringLiteral("Запиши &като…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { save_as(); });
    file->addSeparator();
    add(file, QStringLiteral("action_import"), QStringLiteral("&Внеси GIFT или Aiken…"),
        QKeySequence(QStringLiteral("Ctrl+I")), [this] { import_questions_file(); });
    add(file, QStringLiteral("action_export"), QStringLiteral("&Изнеси GIFT…"),
        QKeySequence(QStringLiteral("Ctrl+E")), [this] { export_gift(); });
    file->addSeparator();
    // This action and the next are kept in members, because code outside this method needs to
    // reach them. Both work from check_ and do nothing while it has marks.
    pack_action_ = add(file, QStringLiteral("action_pack"), QStringLiteral("Направи &програма…"),
                       QKeySequence(QStringLiteral("Ctrl+B")), [this] { make_program(); });
    try_action_ = add(file, QStringLiteral("action_try"), QStringLiteral("Оп&итай"),
                      QKeySequence(QStringLiteral("F5")), [this] { try_test(); });
    file->addSeparator();
    add(file, QStringLiteral("action_quit"), QStringLiteral("Из&ход"), QKeySequence::Quit,
        [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Редактиране"));
    // The action comes from the undo stack, so it is enabled only while there is a step to take
    // back, and it needs no handler here.
    QAction* undo = undo_.createUndoAction(this, QStringLiteral("&Отмени"));
    undo->setObjectName(QStringLiteral("action_undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undo_.createRedoAction(this, QStringLiteral("&Върни"));
    redo->setObjectName(QStringLiteral("action_redo"));
    // The standard redo keys differ by platform. Ctrl+Y is added only where the platform's list
    // lacks it, because the same key listed twice gains nothing; eventFilter names Ctrl+Y on its
    // own for the same reason.
    QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redo_keys.contains(QKeySequence(QStringLiteral("Ctrl+Y"))))
        redo_keys.append(QKeySequence(QStringLiteral("Ctrl+Y")));
    redo->setShortcuts(redo_keys);
    edit->addAction(undo);
    edit->addAction(redo);

    // The search goes through all levels of children, so it also reaches the line edit inside the
    // answer count's spin box. A line edit has no switch for its own undo, which is why the keys
    // are held back by the filter.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->installEventFilter(this);
    // These boxes can switch off their own history. With it on, a box would undo its text apart
    // from the window's stack, and the two would drift apart.
    for (QPlainTextEdit* field : findChildren<QPlainTextEdit*>()) {
        field->setUndoRedoEnabled(false);
        field->installEventFilter(this);
    }
}

// Qt sends ShortcutOverride to the focused field before it runs a shortcut, and a field that
// accepts it gets the key as ordinary input. Returning true here stops the field from seeing the
// event, so undo and redo go to the window's stack wherever the focus is. Other events pass
// through untouched.
bool Editor_Window::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y))
            return true; // not taken by the field: the window's action runs
    }
    return QMainWindow::eventFilter(watched, event);
}

// Qt replaces [*] with the modified mark while setWindowModified is true and hides it otherwise.
// The state comes from the undo stack, so undoing back to the saved step clears the mark too. Call
// this after any change of folder_ or of the clean step.
void Editor_Window::set_caption()
{
    const QString what = folder_.isEmpty() ? QStringLiteral("нов тест") : folder_;
    setWindowTitle(QStringLiteral("%1[*] — Редактор на тестове").arg(what));
    setWindowModified(!undo_.isClean());
}

// Brings the recovery file in line with the test, but only when recovery_due_ is set. A clean undo
// stack means nothing is unsaved, so the file is discarded; otherwise the test, its effects and
// its folder are written.
void Editor_Window::keep_recovery()
{
    if (!recovery_due_)
        return;
    // Cleared before the work is done and set again only if the write fails, so a success isn't
    // repeated.
    recovery_due_ = false;
    if (undo_.isClean()) {
        recovery_.discard();
        return;
    }
    if (const Result<> kept = recovery_.write(Unsaved_Work{test_, effects_, folder_}); !kept) {
        statusBar()->showMessage(
            QStringLiteral("Незаписаната работа не може да се запази за възстановяване: ") +
            kept.reason());
        // Both are needed for another attempt: without the flag, the next call would return at
        // once.
        recovery_due_ = true;
        recovery_timer_.start(Recovery_Retry_Ms);
    }
}

// Goes through the leftover recovery files one at a time. One that can't be read is reported and
// stays on disk. The first one accepted is adopted and ends the loop, so the files after it are
// neither offered nor removed.
void Editor_Window::offer_recovery()
{
    for (const QString& path : abandoned_recoveries(places_.recovery_folder)) {
        const Result<Unsaved_Work> work = read_recovery(path);
        if (!work) {
            prompts_.tell(QStringLiteral("Незаписана работа от %1 не може да се възстанови: %2")
                              .arg(path, work.reason()),
                          true);
            continue;
        }
        const QString what = work->folder.isEmpty() ? QStringLiteral("нов тест") : work->folder;
        const Reply reply = prompts_.ask(
            QStringLiteral("Редакторът е спрял, без да запише работата си (%1, %2 въпроса). Да "
                           "се възстанови ли тя?")
                .arg(what)
                .arg(work->test.questions.size()),
            false);
        // Removed on either answer, so the same work isn't offered twice. The content is already
        // in work, which adopt still needs below.
        remove_recovery(path);
        if (reply == Reply::Yes) {
            adopt(*work, false);
            return;
        }
    }
}

// Replaces the whole test being edited; new, opened, recovered and imported work all come through
// here. With saved true the test starts on a clean stack. With saved false it arrives as a change,
// so the stack isn't clean and closing asks about it. The folder and its hold are settled first,
// since both branches end in a caption that shows folder_.
void Editor_Window::adopt(Unsaved_Work work, bool saved)
{
    effects_ = std::move(work.effects);
    folder_ = std::move(work.folder);
    if (folder_.isEmpty()) {
        hold_.release();
    } else if (const Result<> held = hold_.take(folder_); !held) {
        // Recovered work of a folder another editor has open: it is kept, as a new test.
        prompts_.tell(held.reason(), true);
        folder_.clear();
        hold_.release();
    }
    // Cleared for every kind of work; open_folder fills the list again after this method returns.
    hidden_parts_.clear();
    // Emptied before the test is shown or changed, so undo can't step back into the previous test.
    undo_.clear();
    if (saved) {
        show_test(work.test, 0);
    } else {
        // Recovered or imported work is unsaved: one step from an empty test, which undo takes
        // back.
        test_ = new_test();
        // The old index could lie beyond the end of the new test, so the first question is chosen
        // before change runs.
        chosen_ = 0;
        change(std::move(work.test), Authored_Field::Other);
    }
    set_caption();
}

// Asks whether the current test may be replaced; true means the caller may go on. Yes counts only
// if the save succeeds, so a cancelled folder choice or a failed write also stops the caller. With
// nothing unsaved it answers true without asking.
bool Editor_Window::may_drop_work()
{
    if (undo_.isClean())
        return true;
    switch (
        prompts_.ask(QStringLiteral("Тестът има незаписани промени. Да се запишат ли?"), true)) {
    case Reply::Yes: return save();
    case Reply::No: return true;
    case Reply::Cancel: return false;
    }
    // Any reply other than the three above counts as a refusal, which keeps the current test.
    return false;
}

// The new test has no folder, so its first save goes to save_as. It is adopted as saved, so
// closing it untouched raises no question.
void Editor_Window::new_test_file()
{
    if (may_drop_work())
        adopt(Unsaved_Work{new_test(), places_.effects, {}}, true);
}

// Unsaved work is settled before the folder is chosen. An empty choice leaves the current test
// open.
void Editor_Window::open_bank()
{
    if (!may_drop_work())
        return;
    const QString folder = prompts_.choose(Choice::Bank_To_Open);
    if (!folder.isEmpty())
        open_folder(folder);
}

// Reads the bank and takes the hold on its folder before adopt, so a bank that can't be read or
// held doesn't replace the current test. Returns true only when the bank is open.
bool Editor_Window::open_folder(const QString& folder)
{
    const Result<Opened_Bank> opened = open_bank_folder(folder);
    if (!opened) {
        prompts_.tell(QStringLiteral("Банката не може да се отвори:\n") + opened.reason(), true);
        return false;
    }
    if (const Result<> held = hold_.take(QDir::cleanPath(folder)); !held) {
        prompts_.tell(held.reason(), true);
        return false;
    }
    // The path is stored in its cleaned form, for example /banks//bio/ as /banks/bio, because
    // save_to compares cleaned paths to tell whether it writes over the same folder.
    adopt(Unsaved_Work{opened->test, opened->effects, QDir::cleanPath(folder)}, true);
    // Must follow adopt, which clears this list. save_to reads it later to ask before those parts
    // are dropped.
    hidden_parts_ = opened->hidden_parts;
    if (!hidden_parts_.isEmpty())
        prompts_.tell(QStringLiteral("Банката има и части, които редакторът не показва "
                                     "(помощни материали, аргументации, картини към "
                                     "обясненията, въведение и други): %1. Ако я запишете в "
                                     "същата папка, те ще отпаднат; за да ги запазите, "
                                     "запишете я в нова папка („Запиши като“).")
                          .arg(hidden_parts_.join(QStringLiteral(", "))),
                      false);
    statusBar()->showMessage(QStringLiteral("Отворена е банката %1").arg(folder_));
    return true;
}

// Returns false when the teacher cancels as well as when writing fails; may_drop_work and
// closeEvent rely on that to stop.
bool Editor_Window::save()
{
    return folder_.isEmpty() ? save_as() : save_to(folder_);
}

// Choosing the folder already open is the same as a plain save, including the question about
// hidden parts.
bool Editor_Window::save_as()
{
    const QString folder = prompts_.choose(Choice::Bank_To_Save);
    return !folder.isEmpty() && save_to(folder);
}

// Writes the bank and, only after that succeeds, moves the editor to the folder. On every earlier
// return folder_, hold_ and the undo stack stay as they were, so the test remains unsaved and tied
// to its old folder.
bool Editor_Window::save_to(const QString& given)
{
    const QString folder = QDir::cleanPath(given);
    // Asked only when writing over the folder the parts came from; saving to a new folder leaves
    // the old one as it is.
    if (folder == folder_ && !hidden_parts_.isEmpty() &&
        prompts_.ask(QStringLiteral("Частите на банката, които редакторът не показва, ще "
                                    "отпаднат от папката %1. Да се запише ли върху нея?")
                         .arg(folder),
                     false) != Reply::Yes)
        return false;
    Bank_Hold taken; // of another folder, kept only once the bank is saved there
    if (hold_.folder() != folder)
        if (const Result<> held = taken.take(folder); !held) {
            prompts_.tell(QStringLiteral("Банката не е записана:\n") + held.reason(), true);
            return false;
        }
    if (const std::vector<Bank_Error> faults = save_bank_folder(test_, effects_, folder);
        !faults.empty()) {
        prompts_.tell(QStringLiteral("Банката не е записана:\n") + faults_text(faults), true);
        return false;
    }
    // taken has a folder only when the bank went to a different one. Moving it without this test
    // would replace the hold on the current folder with an empty one.
    if (!taken.folder().isEmpty())
        hold_ = std::move(taken);
    folder_ = folder;
    hidden_parts_.clear();
    // The clean step must be set before keep_recovery, which discards the recovery file only when
    // the stack is clean. The flag is set for the same call, which would otherwise return at once.
    undo_.setClean();
    recovery_due_ = true;
    keep_recovery();
    set_caption();
    statusBar()->showMessage(QStringLiteral("Банката е записана в %1").arg(folder));
    return true;
}

// Replaces the whole test with the file's questions; it doesn't add to the open one. A single
// fault stops the import and leaves the current test in place.
void Editor_Window::import_questions_file()
{
    if (!may_drop_work())
        return;
    const QString path = prompts_.choose(Choice::Questions_To_Import);
    if (path.isEmpty())
        return;
    // The format is judged from the path alone, before the file is opened.
    const std::optional<Question_Format> format = format_of(path);
    QFile file(path);
    if (!format) {
        prompts_.tell(QStringLiteral("%1: форматът не личи от окончанието (.gift за GIFT, .txt за "
                                     "Aiken)")
                          .arg(path),
                      true);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_.tell(
            QStringLiteral("%1: файлът не може да се прочете: %2").arg(path, file.errorString()),
            true);
        return;
    }
    const Import_Result imported = import_questions(file.readAll(), path, *format, {});
    if (!imported.faults.empty()) {
        prompts_.tell(QStringLiteral("Въпросите не са внесени:\n") + faults_text(imported.faults),
                      true);
        return;
    }
    // Adopted as unsaved and without a folder: undo leads back to an empty test, and saving asks
    // where to put the bank.
    adopt(Unsaved_Work{imported.test, places_.effects, {}}, false);
}

// Writes the test as it stands in the editor, as UTF-8. It doesn't touch folder_ or the undo
// stack, so unsaved work is still unsaved afterwards.
void Editor_Window::export_gift()
{
    if (!check_.marks.empty()) {
        prompts_.tell(QStringLiteral("Тестът има грешки: поправете ги, преди да го изнесете."),
                      true);
        return;
    }
    const QString path = prompts_.choose(Choice::Gift_To_Export);
    if (path.isEmpty())
        return;
    QString reason;
    if (!write_file(path, gift_text(test_).toUtf8(), reason))
        prompts_.tell(QStringLiteral("%1: файлът не може да се запише: %2").arg(path, reason),
                      true);
    else
        statusBar()->showMessage(
            QStringLiteral("%1: въпросите са записани във формат GIFT").arg(path));
}

// Packs the files held in check_, not those in the bank folder, so the test needn't be saved
// first.
void Editor_Window::make_program()
{
    if (!check_.marks.empty())
        return;
    const QString path = prompts_.choose(Choice::Program_To_Make);
    if (path.isEmpty())
        return;
    if (const std::vector<Bank_Error> faults =
            pack_program_file(check_.written.files, places_.program, path);
        !faults.empty()) {
        prompts_.tell(QStringLiteral("Програмата не е направена:\n") + faults_text(faults), true);
        return;
    }
    // The closing message describes the test as read back from the same files that were packed.
    const Test_Info info = make_test_info(*load_bank(check_.written.files, nullptr));
    prompts_.tell(packed_program_text(path, info), false);
}

// Runs the test as a separate process from a temporary folder, one at a time: preview_ is set
// while a preview is under way.
void Editor_Window::try_test()
{
    if (!check_.marks.empty() || preview_)
        return;
    // QTemporaryDir doesn't create missing parent folders, so the parent is made first. Qt
    // replaces the XXXXXX with random characters.
    QDir().mkpath(places_.preview_folder);
    auto folder = std::make_unique<QTemporaryDir>(
        QDir(places_.preview_folder).filePath(QStringLiteral("opit-XXXXXX")));
    const QString test_folder = folder->filePath(QStringLiteral("TEST"));
    const Result<QString> program =
        folder->isValid() && QDir().mkpath(test_folder)
            ? prepare_preview(check_.written.files, places_.program, test_folder)
            : Result<QString>(Failure{folder->errorString()});
    if (!program) {
        prompts_.tell(QStringLiteral("Тестът не може да се опита: ") + program.reason(), true);
        return;
    }
    // Until here the folder belongs to a local pointer, so any return above deletes it. From now
    // on it must outlive the process that runs in it.
    preview_folder_ = std::move(folder);
    preview_ = std::make_unique<QProcess>();
    preview_->setWorkingDirectory(test_folder);
    preview_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(preview_.get(), &QProcess::finished, this, [this] {
        // The process is the sender of this signal, so it can't be deleted inside the handler;
        // deleteLater waits for the event loop. Releasing it also empties preview_, which allows
        // the next preview and lets the window close.
        preview_.release()->deleteLater();
        preview_folder_.reset();
        centralWidget()->setEnabled(true);
        menuBar()->setEnabled(true);
        refresh_marks();
        activateWindow();
    });
    // The test can't be edited while the preview runs. The window's own close button still works,
    // so closeEvent checks preview_ itself.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    refresh_marks();
    preview_->start(*program, {});
    statusBar()->showMessage(QStringLiteral("Тестът се опитва в обучаващ режим; затворете го, "
                                            "за да продължите"));
}

// Serves both the choose button and a file dropped on the picture. An empty path, as from a
// cancelled choice, does nothing. The file's bytes go into the test as they are, without a check
// of the format here.
void Editor_Window::set_picture_file(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_.tell(
            QStringLiteral("%1: файлът не може да се прочете: %2").arg(path, file.errorString()),
            true);
        return;
    }
    Authored_Test after = test_;
    after.questions[std::size_t(chosen_)].picture = file.readAll();
    change(std::move(after), Authored_Field::Picture);
}

// A running preview blocks closing before anything is asked. Otherwise Cancel, or a Yes whose save
// fails, keeps the window open.
void Editor_Window::closeEvent(QCloseEvent* event)
{
    if (preview_) {
        prompts_.tell(QStringLiteral("Затворете първо опита на теста."), false);
        event->ignore();
        return;
    }
    if (!undo_.isClean()) {
        const Reply reply =
            prompts_.ask(QStringLiteral("Тестът има незаписани промени. Да се запишат ли, преди "
                                        "редакторът да се затвори?"),
                         true);
        if (reply == Reply::Cancel || (reply == Reply::Yes && !save())) {
            event->ignore();
            return;
        }
    }
    // Reached after a save, a No or with nothing to save. The file has to go in each case, or
    // refused work would be offered at the next start.
    recovery_.discard();
    event->accept();
}

} // namespace kvizbor
