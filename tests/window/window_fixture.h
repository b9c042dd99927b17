#pragma once
// A real main window for a test: the shipped bank, a fresh TEST folder under the build folder as
// the current folder, message boxes answered from a script and an end that is only recorded.

#include "config/settings_text.h"
#include "window/main_window.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kvizbor::testing {

class Scripted_Messages final : public Message_Service {
public:
    Box_Answer show(const Box_Request& request) override;
    std::deque<Box_Answer> answers; // the next boxes' answers; a box beyond them gets its default
    std::vector<Box_Request> shown;
    std::vector<int> codes() const; // the catalogue codes shown, 0 for a box outside it
};

class Scripted_Popups final : public Popup_Service {
public:
    QAction* popup(QMenu& menu, QPoint pos) override;
    std::deque<QString> picks;   // objectNames of the items to choose
    std::vector<QString> opened; // objectNames of the menus that popped up
};

class Recording_End final : public End_Service {
public:
    void end(int exit_status) override { status = exit_status; }
    std::optional<int> status;
};

class Fixed_Clock final : public Clock_Service {
public:
    QDateTime now() const override { return moment; }
    QDateTime moment = QDateTime(QDate(2026, 12, 22), QTime(9, 30, 5));
};

class Window_Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes TEST/ZX_TEMA5.CFG with these settings (all others 0) and grading entries.
    void write_config(const std::vector<std::pair<int, int>>& settings,
                      const std::vector<Grade_Entry>& grades = {},
                      const QString& test_id = QStringLiteral("ZX_TEMA5"));
    // Builds the window, runs its load step and shows it.
    Test_Nach& start();
    // Ends the window as a kill would and clears its lock, ready for the next start().
    void next_run();
    // Registers a student with the given fields.
    void register_student(const QString& name = QStringLiteral("Иван Петров"),
                          const QString& number = QStringLiteral(" 7"),
                          const QString& klas = QStringLiteral("10б"));

    QString test_path(const QString& name) const { return folder.filePath(name); }

    QDir folder; // the TEST folder, also the current folder
    Scripted_Messages messages;
    Scripted_Popups popups;
    Recording_End end;
    Fixed_Clock clock;
    std::unique_ptr<Test_Nach> window;

private:
    QString previous_folder_;
};

} // namespace kvizbor::testing
