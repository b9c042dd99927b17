// A whole attempt worked through under each combination of the settings that shape it: every
// question is met once, and the end comes the way the mode says.

#include "window_fixture.h"

#include <set>

using namespace kvizbor;
using namespace kvizbor::testing;

namespace {

struct Mode {
    const char* name;
    std::vector<std::pair<int, int>> settings;
};

// Settings 0 and 1 shuffle, 2 goes back, 3/4/5 grade and explain, 6 skips, 8 ends at the
// compulsory number, 18 asks every field, 19 offers the aid, 20 asks arguments, 21 chooses
// option buttons.
const Mode modes[] = {
    {"static_closed_check_boxes", {}},
    {"shuffled_single_answer", {{0, 1}, {1, 1}, {21, 1}}},
    {"going_back_grading", {{2, 1}, {3, 1}, {21, 1}}},
    {"training_with_marks", {{4, 1}, {5, 1}, {21, 1}}},
    {"skipping_allowed", {{6, 1}, {2, 1}}},
    {"no_way_back_ends_at_min", {{8, 1}, {31, 7}, {21, 1}}},
    {"all_fields_required", {{18, 1}, {21, 1}}},
    {"aid_offered", {{19, 1}, {41, 30}, {21, 1}}},
    {"semi_open", {{20, 1}, {0, 1}, {21, 1}}},
    {"everything", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {41, 30}}},
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

class attempt_modes_window : public Window_Test, public ::testing::WithParamInterface<Mode> {};

}  // namespace

TEST_P(attempt_modes_window, a_whole_attempt_can_be_worked_through)
{
    const Mode& mode = GetParam();
    write_config(mode.settings);
    Test_Nach& run = start();
    const Run_State& s = run.state();
    const Main_Controls& c = run.controls();
    register_student();
    ASSERT_EQ(s.counters.Current_Position, 1);

    const bool ends_at_min = s.settings[8] > 0 && s.settings[2] < 1;
    const int last = ends_at_min ? s.Min_Questions : s.info.Question_Count;
    std::set<int> met;
    for (int position = 1; position <= last && !end.status; ++position) {
        ASSERT_EQ(s.counters.Current_Position, position) << mode.name;
        const int q = s.counters.Current_Question;
        EXPECT_TRUE(met.insert(q).second) << mode.name << ": question " << q << " met twice";
        if (s.settings[19] > 0 && position == 2) {
            messages.answers = {Box_Answer::Yes};
            c.cmdTest[5]->click();
        }
        if (s.Argument_Flag == 1)
            set_box_text(c.Text_otg[7], QStringLiteral("Довод към въпрос %1").arg(q));
        for (int p = 1; p <= s.info.Answer_Count; ++p) {
            if (s.Answer_Keys[q].at(p - 1) == u'1')
                (s.Single_Choice == 1 ? static_cast<QAbstractButton*>(c.Otgowor_E[p]) : c.Otgowor_M[p])->click();
        }
        EXPECT_EQ(s.Answer_Codes[q], s.Answer_Keys[q]) << mode.name;
        if (s.settings[5] > 0)
            c.cmdTest[2]->click();  // training mode: the explanation before moving on
        if (position < last || ends_at_min)
            c.cmdTest[4]->click();
    }

    if (ends_at_min) {
        EXPECT_EQ(end.status, 0) << mode.name;  // "next" at the compulsory number ended the test
        EXPECT_EQ(static_cast<int>(met.size()), s.Min_Questions);
        return;
    }
    EXPECT_EQ(met.size(), 21u) << mode.name;
    run.Grade_Attempt(1);
    const int expected = s.settings[19] > 0 ? 98 : 100;  // one aided answer at 30 %: 20.7 of 21
    EXPECT_EQ(s.counters.Percent_Correct, expected) << mode.name;
    messages.answers = {Box_Answer::Yes};
    c.mnuKrajtest->trigger();
    EXPECT_EQ(end.status, 0) << mode.name;
}

INSTANTIATE_TEST_SUITE_P(modes, attempt_modes_window, ::testing::ValuesIn(modes),
                         [](const ::testing::TestParamInfo<Mode>& mode) { return std::string(mode.param.name); });
