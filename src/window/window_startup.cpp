#include "window/main_window.h"

#include "common/text.h"
#include "content/help_views.h"
#include "timing/time_texts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

namespace kvizbor {
namespace {

// Runs once after the window's first frame: what start-up may leave until the student sees the
// window waits for this.
class After_First_Frame final : public QObject {
public:
    explicit After_First_Frame(Test_Nach& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The window's children are painted in the same pass: the frame is whole after it.
            QTimer::singleShot(0, &window_, [this] {
                // A 128 × 128 picture for the window manager, decoded once the student sees
                // the window.
                window_.setWindowIcon(QIcon(QStringLiteral(":/icons/kvizbor.png")));
                window_.Sync_Lock_Folder();
                deleteLater();
            });
        }
        return false;
    }

private:
    Test_Nach& window_;
};

} // namespace

void Test_Nach::Form_Load()
{
    Check_Drive();

    state_.Control_Bounds = {0, 7, 5, 6, 3, 4, 1, 6, 6, 2};

    state_.info = make_test_info(bank_);
    c_.awtor_T->setText(state_.info.author);
    setWindowTitle(state_.info.subject + QStringLiteral("Версия ") + QStringLiteral("1.36"));
    state_.Config_Path = QStringLiteral("\\TEST\\") + state_.info.Test_Id + QStringLiteral(".CFG");
    state_.Lock_Path = QStringLiteral("\\TEST\\") + state_.info.Test_Id + QStringLiteral(".0AS");

    // The option-button frame is as tall as the answer rows it holds.
    const int frame_height = std::abs(c_.Text_otg[2]->y()) * state_.info.Answer_Count;
    c_.Frame[1]->resize(c_.Frame[1]->width(), frame_height);

    Check_Config_File(state_.Config_Path);
    if (ended_)
        return;
    Fill_Font_List();
    Read_Config(state_.Config_Path);
    if (ended_)
        return;

    set_box_text(c_.Text_otg[7], instructions_text(bank_));

    state_.Time_Limit_Seconds = Time_Limit_Seconds(state_.settings);

    Check_Lock();
    if (ended_)
        return;
    Create_Lock();
    if (ended_)
        return;

    const int answers = state_.Control_Bounds[3];
    for (int i = answers; i >= state_.info.Answer_Count + 1; --i) {
        c_.Text_otg[i]->hide();
        c_.Otgowor_E[i]->hide();
        c_.Otgowor_M[i]->hide();
    }

    Capture_Style();

    for (QAction* per_question :
         {c_.mnu_help_dopuln_wypros, c_.mnu_Test_Dis_OtgoworiN, c_.mnu_help_dopuln_pomoshN})
        set_menu_item_enabled(per_question, true);
    Capture_Layout();
    install_input_guards();

    state_.Effect_Count = static_cast<std::uint8_t>(
        static_cast<int>(leading_number(bank_.item(List_Family::Rev_Graf, 0, 0))));
    state_.counters.Current_Question = 0;
    Show_Question_Picture();
}

void Test_Nach::show_maximised()
{
    // Without a window manager showMaximized() alone leaves the window small: fill the screen too.
    setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    new After_First_Frame(*this);
    // A window that is not painted (hidden by the session at start) syncs all the same.
    constexpr int Latest_Sync_Ms = 1000;
    QTimer::singleShot(Latest_Sync_Ms, this, &Test_Nach::Sync_Lock_Folder);
    showMaximized();
}

} // namespace kvizbor
