#pragma once
// kvizbor-editor's window: a teacher writes a test in a form instead of a text file. The window
// holds the test being written and shows it; every change is one step of its undo stack, is
// checked at once by the loader's check (editor/fault_marks.h) and is kept in the recovery file.
// What a valid test is, is decided by the content library alone, never here.

#include "editor/bank_hold.h"
#include "editor/fault_marks.h"
#include "editor/recovery.h"
#include "editor_prompts.h"

#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <array>
#include <map>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QWidget;

namespace kvizbor {

struct Editor_Places {
    QString recovery_folder;
    QString preview_folder; // on a fixed disk, under the user's cache folder
    QString program;        // the program kvizbor that packs and previews carry
    QByteArray effects;     // the reveal effects a new test gets
};

// The place of a field shown for the chosen question, whatever its number.
constexpr int Chosen_Question = -1;

class Editor_Window final : public QMainWindow {
    Q_OBJECT
public:
    Editor_Window(Editor_Prompts& prompts, Editor_Places places, QWidget* parent = nullptr);
    ~Editor_Window() override;

    // At start: offers the work of an editor that died, newest first.
    void offer_recovery();
    bool open_folder(const QString& folder);

    const Authored_Test& test() const { return test_; }
    const std::vector<Fault_Mark>& marks() const { return check_.marks; }
    QUndoStack& undo_stack() { return undo_; }
    const QString& recovery_path() const { return recovery_.path(); }
    // The preview's program while it runs.
    QProcess* preview() const { return preview_.get(); }

    // Shows test as it stands after an undo or redo step, with question chosen.
    void show_test(const Authored_Test& test, int question);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+Z and its kin in a text field undo the test's last step, not the field's own typing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    QWidget* build_test_fields();
    QWidget* build_question_list();
    QWidget* build_question_fields();
    QWidget* marked(QWidget* field, Authored_Field place, int index = 0, bool of_test = false);

    void change(Authored_Test after, Authored_Field field, int index = 0);
    void choose_question(int question);
    void refresh();
    void refresh_list();
    void refresh_marks();
    void refresh_picture();
    void keep_recovery();

    // Files.
    bool may_drop_work();
    void new_test_file();
    void open_bank();
    bool save();
    bool save_as();
    bool save_to(const QString& folder);
    void import_questions_file();
    void export_gift();
    void make_program();
    void try_test();
    void set_picture_file(const QString& path);
    void adopt(Unsaved_Work work, bool saved);
    void set_caption();

    // The picture box of the test window at its designed size (3400 × 3350 twips at 15 twips a
    // pixel): the student sees the picture unscaled in a box like this one, scrolled when larger.
    static constexpr QSize Student_Picture_Box{227, 223};

    Editor_Prompts& prompts_;
    Editor_Places places_;
    Authored_Test test_;
    QByteArray effects_;
    QString folder_;
    QStringList hidden_parts_; // of the bank in folder_ that the editor does not show
    int chosen_ = 0;           // from 0
    Test_Check check_;
    QUndoStack undo_;
    Bank_Hold hold_; // of folder_
    Recovery_File recovery_;
    QTimer recovery_timer_;
    bool recovery_due_ = false;
    bool refreshing_ = false;
    std::unique_ptr<QProcess> preview_;
    std::unique_ptr<QTemporaryDir> preview_folder_;

    QLineEdit* subject_ = nullptr;
    QLineEdit* topic_ = nullptr;
    QLineEdit* author_ = nullptr;
    QLineEdit* test_id_ = nullptr;
    QPlainTextEdit* instructions_ = nullptr;
    QSpinBox* answer_count_ = nullptr;
    QListWidget* questions_ = nullptr;
    QPlainTextEdit* question_text_ = nullptr;
    std::array<QWidget*, 6> answer_rows_{};
    std::array<QLineEdit*, 6> answers_{};
    std::array<QCheckBox*, 6> rights_{};
    QLineEdit* weight_ = nullptr;
    QPlainTextEdit* explanation_ = nullptr;
    QScrollArea* picture_area_ = nullptr;
    QLabel* picture_ = nullptr;
    QGroupBox* question_fields_ = nullptr;
    QAction* pack_action_ = nullptr;
    QAction* try_action_ = nullptr;
    // The labels that show faults, by place (question Chosen_Question: the chosen one).
    std::map<std::pair<int, std::pair<Authored_Field, int>>, QLabel*> mark_labels_;
};

} // namespace kvizbor
