/*
 * Puts the help texts the student asks for into the comment box, replacing what it held, and
 * decides for the current question which help items and whether the help button are offered. Both
 * sides meet in Help_Status, a string per question with one character per kind of help: an offer
 * raises it to '1', and opening a question's own list sets '2'. The lists for the whole test leave
 * it alone.
 */
#include "window/main_window.h"

#include "content/help_views.h"
#include "window/accessibility.h"

namespace kvizbor {
namespace {

// A view the student asked for: the focus goes with it, so a screen reader reads it.
void show_in_comment_box(QPlainTextEdit* comment, const QString& text)
{
    give_focus(comment);
    set_box_text(comment, text);
}

} // namespace

void Test_Nach::Show_Instructions()
{
    show_in_comment_box(c_.Text_otg[7], instructions_text(bank_));
}

void Test_Nach::Show_Mode()
{
    show_in_comment_box(c_.Text_otg[7],
                        mode_text(state_.settings, bank_.item(List_Family::List_awtori, 0, 4),
                                  state_.Min_Questions));
}

// e is the question number, or 0 for the list that covers the whole test.
void Test_Nach::Show_List(List_Family family, std::uint8_t e)
{
    show_in_comment_box(c_.Text_otg[7], list_text(bank_, family, e));
}

void Test_Nach::Update_Help_Menus()
{
    const int q = state_.counters.Current_Question;
    const Test_Settings& s = state_.settings;
    QString& status = state_.Help_Status[q];

    // The button starts out hidden, so the early return below leaves it hidden too; it comes back
    // only if some material is found.
    c_.cmdTest[0]->setEnabled(false);
    c_.cmdTest[0]->hide();
    // A '2' left by Explain_Question is not below '1', so coming back to an explained question
    // keeps it.
    if (s[setting::training_mode] > 0 && bank_.item_count(List_Family::Text_Opis, q) >= 1 &&
        status.at(4) < u'1')
        status[4] = u'1';
    if (s[setting::removal_aid] > 0)
        status[0] = u'1';
    if (s[setting::help_hints] <= 0 || state_.Argument_Flag != 0)
        return;

    // Each per-question item is offered when the bank holds its material for the question.
    const struct {
        QAction* item;
        List_Family family;
        int position;
    } materials[] = {{c_.mnu_help_dopuln_wypros, List_Family::Text_wyp, 1},
                     {c_.mnu_Test_Dis_OtgoworiN, List_Family::Distrak, 2},
                     {c_.mnu_help_dopuln_pomoshN, List_Family::Text_Opis, 3}};
    bool any_shown = false;
    for (const auto& material : materials) {
        const bool present = !bank_.item(material.family, q, 0).isEmpty();
        material.item->setVisible(present);
        // Only '0' moves to '1': a list already opened stays at '2' when the question is shown
        // again.
        if (present && status.at(material.position) == u'0')
            status[material.position] = u'1';
        any_shown = any_shown || present;
    }
    if (any_shown) {
        c_.cmdTest[0]->setEnabled(true);
        c_.cmdTest[0]->show();
    }
}

// Call this once: a second call would connect each item again and run its handler twice per click.
void Test_Nach::connect_help_menu()
{
    connect(c_.mnu_help_Za_Test, &QAction::triggered, this, &Test_Nach::Show_Instructions);
    connect(c_.mnu_Revim_na_Test, &QAction::triggered, this, &Test_Nach::Show_Mode);
    connect(c_.mnu_Test_Dis_Otgowori0, &QAction::triggered, this,
            [this] { Show_List(List_Family::Distrak, 0); });
    connect(c_.mnu_help_Ochakw_rez, &QAction::triggered, this,
            [this] { Show_List(List_Family::Text_wyp, 0); });
    connect(c_.mnu_help_dopuln_pomosh, &QAction::triggered, this,
            [this] { Show_List(List_Family::Text_Opis, 0); });
    connect(c_.mnu_help_dopuln_wypros, &QAction::triggered, this, [this] {
        // The number is read at the click, not when connecting, so the item follows the current
        // question. It is narrowed to eight bits and must stay at 255 or below: 256 would become 0
        // and open the list for the whole test.
        const auto q = static_cast<std::uint8_t>(state_.counters.Current_Question);
        state_.Help_Status[q][1] = u'2';
        Show_List(List_Family::Text_wyp, q);
    });
    connect(c_.mnu_Test_Dis_OtgoworiN, &QAction::triggered, this, [this] {
        const auto q = static_cast<std::uint8_t>(state_.counters.Current_Question);
        Show_List(List_Family::Distrak, q);
        state_.Help_Status[q][2] = u'2';
    });
    connect(c_.mnu_help_dopuln_pomoshN, &QAction::triggered, this, [this] {
        const auto q = static_cast<std::uint8_t>(state_.counters.Current_Question);
        Show_List(List_Family::Text_Opis, q);
        state_.Help_Status[q][3] = u'2';
    });
}

} // namespace kvizbor
