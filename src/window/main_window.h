#pragma once
// The main window Test_Nach: the one owner of the run's state and of the designed controls.
// Its procedures carry the system's own names and call the rules; they are defined in one file
// per subsystem, listed here in the order a run meets them. This header is the map to read first.

#include "attempt/random_source.h"
#include "content/question_bank.h"
#include "platform/files.h"
#include "platform/services.h"
#include "window/main_controls.h"
#include "window/run_state.h"

#include <QMainWindow>

#include <future>
#include <memory>

namespace kvizbor {

// Exit status when the lock file cannot be created in the folder \TEST\.
constexpr int Lock_Failure_Status = 73;

struct Prepared_Flash; // the next penalty flash, made ahead (window_clock.cpp)

class Test_Nach : public QMainWindow {
    Q_OBJECT
public:
    // live_timers: the timers tick by themselves; the driver and the tests deliver ticks instead.
    Test_Nach(Question_Bank bank, Services services, bool live_timers, QWidget* parent = nullptr);
    ~Test_Nach() override;

    // ---- Start-up (window_startup.cpp) ------------------------------------------------------
    void Form_Load();      // the load step, in its fixed order; may end the program
    void show_maximised(); // opens the window filling the screen

    // ---- Messages (window_messages.cpp) -----------------------------------------------------
    QString Greska_Otgowor1(std::uint8_t code); // "Yes" or "No"
    void Fatal_Stop(std::uint8_t code);         // shows the message and ends the program

    // ---- Configuration (window_config.cpp) --------------------------------------------------
    void Check_Config_File(const QString& path);
    void Read_Config(const QString& path);

    // ---- Environment, lock file and exit (window_exit.cpp) ----------------------------------
    void Check_Drive();
    static std::uint8_t ReportFileStatus(const QString& path);
    void Check_Lock();
    void Create_Lock();
    // The lock file's name reaches the disk: after the first frame, since the sync waits for
    // the disk. A failure ends the program as a failed Create_Lock does.
    void Sync_Lock_Folder();
    void Check_Repeat_Interval();
    void Build_Results_Path();
    void mnuKrajtest_Click(); // the "Изход" command
    void Confirm_Exit();
    void Finish_Program();

    // ---- Registration and the command buttons (window_registration.cpp) --------------------
    void cmdTest_Click(int index);
    void Register_Student();
    std::uint8_t Find_Empty_Field() const;
    void Poema_Nastrojki();

    // ---- Presentation (window_presentation.cpp) ---------------------------------------------
    void Show_Question();
    void Set_Argument_Flag(int q);
    void Fill_Question_Texts();

    // ---- Answers (window_answers.cpp) -------------------------------------------------------
    void Otgowor_E_Click(int index);
    void Otgowor_M_Click(int index);
    void Count_Answer_Try();
    void Restore_Marks();
    void Lock_Answers();
    void Unlock_Answers();
    QAbstractButton*
    answer_control(int p) const; // the option button or check box at display position p

    // ---- Navigation (window_navigation.cpp) -------------------------------------------------
    void Next_Question();
    void Previous_Question();
    void Clear_Score_Display();
    void Request_Grade(); // "Оцени"

    // ---- Explanations and the aid (window_explain.cpp) --------------------------------------
    void Explain_Question();
    void Mark_Answers(std::uint8_t mode);
    void Remove_Wrong_Answer();

    // ---- Help and information menus (window_help.cpp) ---------------------------------------
    void Show_Instructions();
    void Show_Mode();
    void Show_List(List_Family family, std::uint8_t e);
    void Update_Help_Menus();

    // ---- Grading (window_grading.cpp) -------------------------------------------------------
    void Grade_Attempt(std::uint8_t Silent);
    void Show_Verbal_Grade();

    // ---- Results files (window_results.cpp) -------------------------------------------------
    void Write_Results_Header();
    void Write_Results_Records();
    // Appends one batch to the results file; while it fails, the user is told and may retry.
    void append_results(const QByteArray& bytes);
    // Completes an append that a kill broke off, at start-up.
    void repair_results_file();
    // Tells that a journal that was not the results file's own was kept aside as journal.
    void journal_set_aside(const QString& journal);

    // ---- Progress bars (window_bars.cpp) ----------------------------------------------------
    void Step_Answer_Column();
    void Step_Strip();

    // ---- Layout (window_layout.cpp) ---------------------------------------------------------
    void Capture_Layout();
    void Resize(); // the Resize event: places every control for the client size
    // A bar measure in twips, taken when the client was measured_at twips long in that
    // direction, as pixels of the client now: the bars keep the scale of the other controls.
    int bar_pixels(float twips, float measured_at, Qt::Orientation direction) const;

    // ---- The one-second clock (window_clock.cpp) --------------------------------------------
    void Timer1_Timer();
    void Show_Time_Label();
    void Step_Time_Column();
    void Reset_Time_Column();
    void Show_Penalty();
    void prepare_flash(); // the next flash's points drawn now, its picture made on a worker
    void connect_clock(); // live timers only: Timer1's ticks run Timer1_Timer

    // ---- Pictures (window_viewer.cpp, window_reveal.cpp) ------------------------------------
    void Show_Question_Picture();
    void Load_Viewer_Picture();
    void Paint_Viewer();
    void Picture_T_Click();
    // After a Resize: the picture on show gets the ranges and the view of the viewer's new size.
    void Refit_Viewer();
    void Start_Reveal(); // the explanation picture of the question on screen, tile by tile
    void Timer2_Timer();
    void Paint_Reveal_Tile(std::uint8_t Step);
    // Test_GraO, the window that shows a picture at full size; null until first opened.
    const QWidget* picture_window() const { return picture_window_; }

private:
    struct Source_Picture {
        Picture_Set set = Picture_Set::Test_GraW;
        int entry = -1; // none decoded yet
        QImage image;
    };
    void connect_pictures(); // the viewer's click and scroll events
    // The decoded picture that Picture_Mode names for Current_Question; null when it has none.
    const QImage& source_picture();
    void end_reveal(); // Timer2 stops, the clock runs again and the viewer takes input again
    // The question picture of the next position, decoded on a worker while the student answers.
    void decode_next_picture();
    Source_Picture source_;
    struct Next_Picture {
        int entry = -1;
        std::future<QImage> image; // its destruction waits for the worker
    } next_picture_;
    QWidget* picture_window_ = nullptr; // owned by the main window

public:
    // ---- Style (window_style.cpp) -----------------------------------------------------------
    void Fill_Font_List();
    void Capture_Style();
    void Apply_Style();
    void mnu_cwiat_fint_Click(); // the "Цвят/шрифт" command: the dialog Cwiat, then Apply_Style

    // ---- Keyboard, mouse and clipboard guards (window_guards.cpp) ---------------------------
    void install_input_guards(); // the window sees key presses before its controls
    void Form_KeyDown(int key);  // a Qt::Key
    void Form_MouseDown(Qt::MouseButton button, QPoint pos); // pos: global, where the pop-up opens
    void Text_otg_MouseDown(int index, Qt::MouseButton button);

    // ---- What tests and the driver read ------------------------------------------------------
    const Run_State& state() const { return state_; }
    const Main_Controls& controls() const { return c_; }
    const Question_Bank& bank() const { return bank_; }
    double twips_per_pixel() const { return twips_per_pixel_; }
    QSize client_size() const;
    bool ended() const { return ended_; } // the program has ended; nothing more may run
    bool lock_folder_synced() const { return lock_.folder_synced(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Under a window manager a change of state, a move or a resize is undone at once.
    bool event(QEvent* event) override;

private:
    void connect_events();    // the designed controls' events to their procedures
    void connect_help_menu(); // window_help.cpp
    // The real file that a "\TEST\" path names.
    QString real_path(const QString& test_path) const;
    void end_program(int status);                 // closes what is open in order and ends
    void lock_failure(const QString& reason);     // the lock file cannot be made: tells and ends
    void lock_end_failure(const QString& reason); // tells that an orderly end left the lock
    void keep_in_place(); // maximised over the screen's available area, not minimised
    bool keep_in_place_pending_ = false;

    Question_Bank bank_;
    Services services_;
    bool live_timers_;
    double twips_per_pixel_;
    Main_Controls c_;
    Run_State state_;
    Lock_File lock_;
    bool ended_ = false;
    std::unique_ptr<Random_Source> random_;      // seeded when the question order is made
    std::shared_ptr<Prepared_Flash> next_flash_; // window_clock.cpp
};

} // namespace kvizbor
