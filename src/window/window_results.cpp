// The results file the teacher collects: the header at registration and the batch at the end
// of the test. Lines are made by grading/results.h; each batch reaches the disk with one
// append, and a failed append is reported and offered again, never passed over in silence.
// An existing file is only ever appended to, so the earlier students' results stay.

#include "attempt/order.h"
#include "common/text.h"
#include "grading/grading.h"
#include "grading/results.h"
#include "window/main_window.h"

#include <QDir>

#include <cstdio>

namespace kvizbor {

void Test_Nach::Write_Results_Header()
{
    if (state_.settings[setting::results_output] < 1)
        return;
    Build_Results_Path();
    const QChar separator = results_format(state_.settings[setting::results_output])->separator;

    c_.Text_Dru[0]->setText(Strip_Commas(c_.Text_Dru[0]->text()));
    for (QComboBox* combo : {c_.klas[0], c_.klas[1]})
        combo->setItemText(0, Strip_Commas(combo->itemText(0)));

    const QDateTime now = services_.clock.now();
    append_results(
        results_header_bytes(separator, now.date(), now.time(), state_.order.Answer_Order));
}

void Test_Nach::Write_Results_Records()
{
    // The first question on screen is enough: a student who ends at once still leaves a trace.
    if (state_.counters.Current_Question == 0 || state_.settings[setting::results_output] < 1)
        return;
    Build_Results_Path();
    const QChar separator = results_format(state_.settings[setting::results_output])->separator;

    Grade_Attempt(1);
    c_.Text_Dru[2]->setText(percent_box_text(state_.counters.Percent_Correct));
    Show_Verbal_Grade();

    Results_Records records;
    records.Test_Id = state_.info.Test_Id;
    records.student = {c_.Text_Dru[0]->text(), c_.klas[1]->itemText(0), c_.klas[0]->itemText(0)};
    records.Answer_Count = state_.info.Answer_Count;
    records.Percent_Correct = state_.counters.Percent_Correct;
    records.grade = c_.Text_Dru[3]->text();

    const int answers = state_.info.Answer_Count;
    for (int q = 1; q <= state_.info.Question_Count; ++q) {
        const auto i = static_cast<std::size_t>(q);
        state_.counters.Current_Question = static_cast<std::int16_t>(q);
        Step_Strip();
        // From here on the answer arrays hold bank answer order.
        const QString bank_order = Permute_Code(state_.order.Answer_Order, state_.Answer_Codes[i],
                                                QStringLiteral("0"), state_.info.Answer_Count);
        state_.Answer_Codes[i] = fixed_text(bank_order.left(answers), 6);
        state_.Answer_Keys[i] =
            fixed_text(bank_.item(List_Family::Otgowori, 0, q).left(answers), 6);

        Results_Records::Entry entry;
        entry.question = {state_.Answer_Codes[i],
                          state_.Answer_Keys[i],
                          bank_.item(List_Family::Otgowori, 1, q),
                          state_.Question_Seconds[i - 1],
                          state_.Answer_Tries[i],
                          state_.Help_Status[i]};
        Set_Argument_Flag(q);
        if (state_.Argument_Flag != 0)
            entry.argument = bank_.item(List_Family::Distrak, q, 7);
        records.questions.push_back(entry);
    }
    append_results(results_records_bytes(separator, records));
}

void Test_Nach::append_results(const QByteArray& bytes)
{
    const QString file = real_path(state_.Results_Path);
    Results_Batch batch(file, bytes);
    for (;;) {
        const Result<> appended = batch.append();
        if (!batch.journal_set_aside().isEmpty())
            journal_set_aside(batch.journal_set_aside());
        if (appended)
            return;
        const Box_Request request{
            std::nullopt, Catalogue_Title,
            results_failure_text(QDir::toNativeSeparators(file), appended.reason()),
            Box_Style::Yes_No};
        if (services_.messages.show(request) != Box_Answer::Yes) {
            state_.results_lost = true;
            return;
        }
    }
}

void Test_Nach::repair_results_file()
{
    // An append that a kill or a power cut broke off is completed or cut back before anyone
    // reads the file; whatever stays broken is repaired by the next append, which reports it.
    const QString file = real_path(state_.Results_Path);
    const Result<QString> repaired = repair_results(file);
    if (!repaired)
        std::fprintf(stderr, "kvizbor: %s: %s\n", qPrintable(file), qPrintable(repaired.reason()));
    else if (!repaired->isEmpty())
        journal_set_aside(*repaired);
}

void Test_Nach::journal_set_aside(const QString& journal)
{
    // The student goes on: the results file is as it was, and the teacher learns of it here
    // and from the journal kept beside it.
    const QString file = QDir::toNativeSeparators(real_path(state_.Results_Path));
    const QString text = journal_set_aside_text(file, QDir::toNativeSeparators(journal));
    std::fprintf(stderr, "kvizbor: %s\n", qPrintable(text));
    services_.messages.show({std::nullopt, Catalogue_Title, text, Box_Style::Stop});
}

} // namespace kvizbor
