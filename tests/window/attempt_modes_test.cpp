// A whole attempt worked through under each combination of the settings that shape it: every
// question is met once, and the end comes the way the mode says.

#include "window_fixture.h"

#include <set>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

// The settings are index and value pairs handed to write_config, and the name becomes part of the
// test's name. GoogleTest takes only letters, digits and underscores there, and no two rows may
// share a name.
struct Mode {
    const char* name;
    std::vector<std::pair<int, int>> settings;
};

const Mode modes[] = {
    {"static_closed_check_boxes", {}},
    {"shuffled_single_answer",
     {{setting::shuffle_questions, 1},
      {setting::shuffle_answers, 1},
      {setting::single_answer_buttons, 1}}},
    {"going_back_grading",
     {{setting::allow_going_back, 1},
      {setting::show_grade, 1},
      {setting::single_answer_buttons, 1}}},
    {"training_with_marks",
     {{setting::explanations, 1},
      {setting::training_mode, 1},
      {setting::single_answer_buttons, 1}}},
    {"skipping_allowed", {{setting::move_on_unanswered, 1}, {setting::allow_going_back, 1}}},
    {"no_way_back_ends_at_min",
     {{setting::end_at_min_questions, 1},
      {setting::min_questions, 7},
      {setting::single_answer_buttons, 1}}},
    {"all_fields_required",
     {{setting::require_registration, 1}, {setting::single_answer_buttons, 1}}},
    {"aid_offered",
     {{setting::removal_aid, 1},
      {setting::aid_cost_percent, 30},
      {setting::single_answer_buttons, 1}}},
    {"semi_open",
     {{setting::require_arguments, 1},
      {setting::shuffle_questions, 1},
      {setting::single_answer_buttons, 1}}},
    {"everything",
     {{setting::shuffle_questions, 1},
      {setting::shuffle_answers, 1},
      {setting::allow_going_back, 1},
      {setting::show_grade, 1},
      {setting::explanations, 1},
      {setting::training_mode, 1},
      {setting::move_on_unanswered, 1},
      {setting::require_registration, 1},
      {setting::removal_aid, 1},
      {setting::require_arguments, 1},
      {setting::single_answer_buttons, 1},
      {setting::aid_cost_percent, 30}}},
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Mode. Without it a failure would print the raw bytes of the structure instead of the mode.
void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

class window_attempt_modes : public Window_Test, public ::testing::WithParamInterface<Mode> {};

} // namespace

TEST_P(window_attempt_modes, a_whole_attempt_can_be_worked_through)
{
    const Mode& mode = GetParam();
    write_config(mode.settings);
    Test_Nach& run = start();
    const Run_State& s = run.state();
    const Main_Controls& c = run.controls();
    register_student();
    ASSERT_EQ(s.counters.Current_Position, 1);

    // Ending at the compulsory number takes both conditions: with going back allowed, the setting
    // has no effect on the loop. Only one row meets them, where last becomes 7; every other row
    // runs to Question_Count.
    const bool ends_at_min =
        s.settings[setting::end_at_min_questions] > 0 && s.settings[setting::allow_going_back] < 1;
    const int last = ends_at_min ? s.Min_Questions : s.info.Question_Count;
    std::set<int> met;
    // end.status is empty while the test runs, so the loop also stops if the window ends the
    // attempt early. The size of met then shows how far it came.
    for (int position = 1; position <= last && !end.status; ++position) {
        ASSERT_EQ(s.counters.Current_Position, position) << mode.name;
        const int q = s.counters.Current_Question;
        EXPECT_TRUE(met.insert(q).second) << mode.name << ": question " << q << " met twice";
        // The aid is taken once, at position 2 and before the question is answered. Its "Yes" has
        // to be in place before the click, because the box is answered inside it.
        if (s.settings[setting::removal_aid] > 0 && position == 2) {
            messages.answers = {Box_Answer::Yes};
            c.cmdTest[5]->click();
        }
        if (s.Argument_Flag == 1)
            set_box_text(c.Text_otg[7], QStringLiteral("Довод към въпрос %1").arg(q));
        // Buttons count from 1 and the key from 0, so button 3 follows character 2. Every "1" is
        // clicked, which also covers questions with several correct answers.
        for (int p = 1; p <= s.info.Answer_Count; ++p) {
            if (s.Answer_Keys[q].at(p - 1) == u'1')
                (s.Single_Choice == 1 ? static_cast<QAbstractButton*>(c.Otgowor_E[p])
                                      : c.Otgowor_M[p])
                    ->click();
        }
        EXPECT_EQ(s.Answer_Codes[q], s.Answer_Keys[q]) << mode.name;
        if (s.settings[setting::training_mode] > 0)
            c.cmdTest[2]->click(); // training mode: the explanation before moving on
        // In most modes the last question is left on screen for grading below. In the mode that
        // ends at the minimum, the press at position 7 is the one that ends the attempt.
        if (position < last || ends_at_min)
            c.cmdTest[4]->click();
    }

    if (ends_at_min) {
        // An empty status does not equal 0, so this also fails if the attempt never ended.
        EXPECT_EQ(end.status, 0) << mode.name; // "next" at the compulsory number ended the test
        EXPECT_EQ(static_cast<int>(met.size()), s.Min_Questions);
        return;
    }
    EXPECT_EQ(met.size(), 21u) << mode.name;
    run.Grade_Attempt(1);
    // The aided answer is worth 0.7, so 20 + 0.7 = 20.7 points of 21, which is 98.57 %. The
    // fraction is dropped, not rounded, hence 98.
    const int expected =
        s.settings[setting::removal_aid] > 0 ? 98 : 100; // one aided answer at 30 %: 20.7 of 21
    EXPECT_EQ(s.counters.Percent_Correct, expected) << mode.name;
    messages.answers = {Box_Answer::Yes};
    c.mnuKrajtest->trigger();
    EXPECT_EQ(end.status, 0) << mode.name;
}

INSTANTIATE_TEST_SUITE_P(, window_attempt_modes, ::testing::ValuesIn(modes),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                             return std::string(mode.param.name);
                         });
