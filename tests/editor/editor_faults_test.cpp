// Each fault of the table, made in the real window as a teacher would make it, is shown beside
// its field at once, marks its question in the list and blocks packing; undo takes it away.

#include "editor_window_fixture.h"

#include "editor/bank_folders.h"
#include "editor/test_edits.h"

#include "support/qstring_printer.h"

#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <ostream>

using namespace kvizbor;

namespace {

struct Fault_Row {
    const char* name;
    int question; // chosen before the fault is made, from 0
    std::function<void(Editor_Fixture&)> make;
    Authored_Field field;
    int index;
    bool of_test;
};

// A case is named by its name, in test names and messages alike.
void PrintTo(const Fault_Row& row, std::ostream* out)
{
    *out << row.name;
}

class editor_faults : public Editor_Fixture, public testing::WithParamInterface<Fault_Row> {
public:
    // Opens a sound test of five questions with three answers each.
    void open_sound_test()
    {
        Authored_Test test = with_answer_count(new_test(), 3);
        test.subject = QStringLiteral("Предмет ");
        test.topic = test.author = QStringLiteral("Тема");
        test.Test_Id = QStringLiteral("PROBA");
        test.questions.resize(5, test.questions.front());
        for (std::size_t q = 0; q < 5; ++q) {
            test.questions[q].text = QStringLiteral("Въпрос %1").arg(q + 1);
            test.questions[q].answers = {u"а"_qs, u"б"_qs, u"в"_qs};
            test.questions[q].right = {false, true, false};
        }
        const QString folder = path(QStringLiteral("bank"));
        ASSERT_TRUE(save_bank_folder(test, places.effects, folder).empty());
        ASSERT_TRUE(window->open_folder(folder));
        ASSERT_TRUE(window->marks().empty());
    }
    bool listed_as_faulty(int question) const
    {
        return get<QListWidget>(QStringLiteral("questions"))
            ->item(question)
            ->data(Qt::UserRole)
            .toBool();
    }
};

TEST_P(editor_faults, is_shown_beside_its_field_and_blocks_packing)
{
    const Fault_Row& row = GetParam();
    open_sound_test();
    get<QListWidget>(QStringLiteral("questions"))->setCurrentRow(row.question);
    QAction* pack = action(QStringLiteral("action_pack"));
    ASSERT_TRUE(pack->isEnabled());

    row.make(*this);
    EXPECT_FALSE(mark(row.field, row.index, row.of_test).isEmpty());
    if (!row.of_test) {
        EXPECT_TRUE(listed_as_faulty(row.question));
    }
    EXPECT_FALSE(pack->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("action_try"))->isEnabled());
    prompts.choices.push_back(path(QStringLiteral("program")));
    pack->trigger();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("program"))));

    while (window->undo_stack().canUndo())
        QTest::keySequence(window.get(), QKeySequence::Undo);
    EXPECT_TRUE(mark(row.field, row.index, row.of_test).isEmpty());
    EXPECT_TRUE(pack->isEnabled());
}

const Fault_Row fault_rows[] = {
    {"no_right_answer", 1,
     [](Editor_Fixture& f) {
         QTest::mouseClick(f.get<QCheckBox>(QStringLiteral("right(1)")), Qt::LeftButton);
     },
     Authored_Field::Right, 0, false},
    {"empty_answer", 2, [](Editor_Fixture& f) { f.type(QStringLiteral("answer(0)"), {}); },
     Authored_Field::Answer, 0, false},
    // The editor keeps the counts equal: a fourth answer is a fourth on every question, and
    // each new one is empty until it is written.
    {"answers_of_different_counts", 4,
     [](Editor_Fixture& f) {
         f.get<QSpinBox>(QStringLiteral("answer_count"))->setFocus();
         QTest::keyClick(f.get<QSpinBox>(QStringLiteral("answer_count")), Qt::Key_Up);
         for (const Authored_Question& question : f.window->test().questions)
             EXPECT_EQ(question.answers.size(), 4);
         EXPECT_TRUE(f.window->statusBar()->currentMessage().contains(u"по 4 отговора"));
     },
     Authored_Field::Answer, 3, false},
    {"more_than_seventy_questions", 0,
     [](Editor_Fixture& f) {
         for (int q = 6; q <= 70; ++q) // five there, a copy makes each next one
             QTest::mouseClick(f.get<QPushButton>(QStringLiteral("copy_question")), Qt::LeftButton);
         EXPECT_TRUE(f.window->marks().empty()) << "70 questions are allowed";
         QTest::mouseClick(f.get<QPushButton>(QStringLiteral("copy_question")), Qt::LeftButton);
     },
     Authored_Field::Question_Count, 0, true},
    {"unreadable_picture", 3,
     [](Editor_Fixture& f) {
         const QString picture = f.path(QStringLiteral("picture.gif"));
         QFile file(picture);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("GIF89a not a JPEG or PNG");
         file.close();
         f.prompts.choices.push_back(picture);
         QTest::mouseClick(f.get<QPushButton>(QStringLiteral("choose_picture")), Qt::LeftButton);
     },
     Authored_Field::Picture, 0, false},
    {"weight_not_a_number", 0,
     [](Editor_Fixture& f) { f.type(QStringLiteral("weight"), QStringLiteral("1,5")); },
     Authored_Field::Weight, 0, false},
};

INSTANTIATE_TEST_SUITE_P(, editor_faults, testing::ValuesIn(fault_rows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
