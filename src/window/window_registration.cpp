#include "window/main_window.h"

#include "attempt/answers.h"
#include "common/text.h"
#include "grading/grading.h"

#include <QCursor>
#include <QTime>

namespace kvizbor {

void Test_Nach::cmdTest_Click(int index)
{
    switch (index) {
    case 0:
        // Current_Question is 0 until a first question is shown, so the same button first
        // registers the student and later opens the help menu.
        if (state_.counters.Current_Question == 0)
            Register_Student();
        else
            services_.popups.popup(*c_.mnu_help, QCursor::pos());
        break;
    case 1: Request_Grade(); break;
    case 2: Explain_Question(); break;
    case 3: Previous_Question(); break;
    case 4: Next_Question(); break;
    case 5: Remove_Wrong_Answer(); break;
    default: break;
    }
}

void Test_Nach::Register_Student()
{
    const Test_Settings& s = state_.settings;
    if (s[setting::require_registration] > 0) {
        if (Find_Empty_Field() != 0) {
            Greska_Otgowor1(4);
            return;
        }
    } else if (c_.Text_Dru[0]->text().isEmpty()) {
        c_.Text_Dru[0]->setText(QStringLiteral("Анонимен"));
    }
    // The name box doubles as a progress line, so the name is set aside here and put back before
    // Write_Results_Header, which reads it from that box.
    const QString name = c_.Text_Dru[0]->text();
    c_.Text_Dru[0]->setText(QStringLiteral("Генерирам последователността на въпросите"));

    for (int i = 1; i <= state_.info.Answer_Count; ++i) {
        c_.Otgowor_E[i]->setEnabled(true);
        c_.Otgowor_M[i]->setEnabled(true);
    }
    c_.Text_Dru[0]->setCursor(Qt::ForbiddenCursor);
    if (s[setting::weight_tooltip] < 1) {
        c_.cmdTest[0]->setEnabled(false);
        c_.cmdTest[0]->hide();
    } else {
        c_.cmdTest[0]->setText(QStringLiteral("Помощ"));
        c_.cmdTest[0]->setToolTip(
            QStringLiteral(" Ще покаже допълнително обяснение (ако е въведено такова)"));
    }
    if (s[setting::require_arguments] > 0)
        c_.Text_otg[7]->setToolTip(
            QStringLiteral(" Изложете аргументите за избрания от Вас отговор! "));
    c_.Text_Dru[4]->hide();
    c_.Text_Dru[4]->setEnabled(false);

    // The entered texts stay as item 0 of each list, where the results writer reads them.
    for (QComboBox* combo : {c_.klas[0], c_.klas[1]})
        combo->setItemText(0, combo->currentText());
    c_.Text_Dru[0]->setEnabled(false);
    // Row 0 is selected only after the entered texts are stored there; the other way round the
    // student's entry would be lost.
    for (QComboBox* combo : {c_.klas[1], c_.klas[0]}) {
        combo->setCurrentIndex(0);
        combo->setEnabled(false);
    }

    Poema_Nastrojki();

    c_.Label1[3]->show();
    c_.Label1[1]->hide();
    c_.Label1[0]->setVisible(s[setting::show_time_label] >= 1);
    c_.cmdTest[1]->setEnabled(s[setting::show_grade] >= 1);
    c_.cmdTest[2]->setEnabled(s[setting::training_mode] >= 1 || s[setting::explanations] >= 1);
    c_.cmdTest[3]->setEnabled(s[setting::allow_going_back] >= 1);
    c_.cmdTest[4]->setEnabled(true);
    c_.Timer1->start();
    c_.cmdTest[5]->setVisible(s[setting::removal_aid] >= 1);
    c_.Text_Dru[0]->setText(name);

    Write_Results_Header();
    if (ended_)
        return;
    Next_Question();
}

// The loop does not stop at the first empty field, so the last one found decides: 1 for a combo
// box, 2 for a text field. An empty line edit followed by an empty combo box gives 1; the caller
// only tests for 0.
std::uint8_t Test_Nach::Find_Empty_Field() const
{
    std::uint8_t result = 0;
    for (const QWidget* widget : c_.designed) {
        if (const auto* combo = qobject_cast<const QComboBox*>(widget);
            combo && combo->currentText().isEmpty())
            result = 1;
        else if (const auto* line = qobject_cast<const QLineEdit*>(widget);
                 line && line->text().isEmpty())
            result = 2;
        else if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget);
                 box && box->toPlainText().isEmpty())
            result = 2;
    }
    return result;
}

void Test_Nach::Poema_Nastrojki()
{
    Reset_Lowest_Grade(state_.scale);
    setWindowTitle(state_.info.topic);

    const std::uint32_t seed = services_.seed.value_or(
        static_cast<std::uint32_t>(services_.clock.now().time().msecsSinceStartOfDay()));
    random_ = std::make_unique<Seeded_Random_Source>(seed);
    next_flash_.reset(); // drawn from the source just replaced
    state_.order = Make_Question_Order(state_.settings, state_.info.Question_Count,
                                       state_.info.Answer_Count, *random_);

    for (int i = 0; i <= state_.info.Question_Count; ++i) {
        state_.Answer_Codes[i] = unanswered_code();
        state_.Answer_Keys[i] = unanswered_code();
        state_.Aid_Used[i] = 0;
        state_.Help_Status[i] = QStringLiteral("00000");
    }
    c_.Text_Dru[2]->clear();
    c_.Text_Dru[3]->clear();
    // Entry 0 counts as answered, so the first move always goes from position 0 to 1.
    state_.Answer_Codes[0] = fixed_text(u"7", 6);
}

} // namespace kvizbor
