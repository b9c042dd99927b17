// A test made into bank files in memory: the same files write_bank_folder writes, pictures
// included, and every fault check_bank finds in them traced back to the part of the test it
// concerns.

#include "support/qstring_printer.h"

#include "content/bank_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kvizbor;

namespace {

const QByteArray effects = "[Rev_Graf(0)]\n|1\n";
const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + "a picture";
// Only the leading signature is genuine, yet both pictures pass check_bank. The text is a separate
// literal, since \xE0 followed by the letter a would be read as one longer escape.
const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + "a picture";

// Makes a test in which check_bank finds nothing, so a fault found later comes from what a case
// spoiled. Five questions are the fewest accepted. The third answer ends in a blank, which writing
// and reading back must keep.
Authored_Test sound_test(int questions = 5)
{
    Authored_Test test;
    test.subject = QStringLiteral("Предмет ");
    test.topic = QStringLiteral("Тема");
    test.author = QStringLiteral("Автор");
    test.Test_Id = QStringLiteral("PROBA");
    test.instructions = {QStringLiteral("Указание")};
    for (int q = 1; q <= questions; ++q) {
        Authored_Question question;
        question.text = QStringLiteral("Въпрос %1?").arg(q);
        question.answers = {QStringLiteral("да"), QStringLiteral("не"), QStringLiteral("може ")};
        question.right = {false, true, false};
        question.explanation = {QStringLiteral("Верен отговор: не")};
        test.questions.push_back(question);
    }
    return test;
}

// Paths relative to the folder are the keys, so the map can be compared directly with the files
// made in memory, wherever the temporary folder lies.
std::map<QString, QByteArray> folder_files(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

} // namespace

TEST(content_bank_files, are_what_the_writer_writes_and_the_loader_reads_back)
{
    Authored_Test test = sound_test();
    test.questions[1].picture = png;
    test.questions[3].picture = jpeg;
    // The bank is made and checked in memory first; the folder written below must then hold the
    // same names and bytes, no file more or less, as the two maps are compared whole.
    const Written_Bank written = written_bank(test, effects, QStringLiteral("bank"));
    EXPECT_TRUE(check_bank(written.files).empty());

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("bank"));
    ASSERT_TRUE(write_bank_folder(test, effects, folder).empty());
    EXPECT_EQ(folder_files(folder), written.files.files);

    const std::optional<Question_Bank> bank = load_bank(folder, nullptr);
    ASSERT_TRUE(bank);
    const Authored_Test back = authored_from_bank(*bank);
    // The sizes must agree before the loop indexes both lists with one counter.
    ASSERT_EQ(back.questions.size(), test.questions.size());
    for (std::size_t i = 0; i < test.questions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(back.questions[i].picture, test.questions[i].picture);
        EXPECT_EQ(back.questions[i].answers, test.questions[i].answers);
    }
}

// One way to spoil a sound test and where the fault must be placed. The place is a question number
// from 1, or 0 for the test as a whole, then the field, then an answer index from 0: emptying
// questions[3].answers[2] gives question 4, answer 2.
struct Fault_Case {
    const char* name;
    std::function<void(Authored_Test&)> spoil;
    Authored_Place place;
};

// A case is named by its name, in test names and messages alike.
void PrintTo(const Fault_Case& row, std::ostream* out)
{
    *out << row.name;
}

class content_bank_fault_place : public testing::TestWithParam<Fault_Case> {};

TEST_P(content_bank_fault_place, names_the_field)
{
    Authored_Test test = sound_test();
    GetParam().spoil(test);
    // A folder named as the teacher gave it, relative or not.
    for (const QString& root : {QStringLiteral("/x/bank/"), QStringLiteral("банка")}) {
        // The place has to be found under either root. Every fault reported, not just the first,
        // must lead to it, so a case may not cause a second fault elsewhere.
        const Written_Bank written = written_bank(test, effects, root);
        const std::vector<Bank_Error> faults = check_bank(written.files);
        ASSERT_FALSE(faults.empty());
        for (const Bank_Error& fault : faults)
            EXPECT_EQ(place_of(written, fault), GetParam().place)
                << error_text(fault).toStdString();
    }
}

const Fault_Case fault_cases[] = {
    {"no_right_answer",
     [](Authored_Test& t) {
         t.questions[2].right = {false, false, false};
     },
     {3, Authored_Field::Right, 0}},
    {"empty_answer",
     [](Authored_Test& t) { t.questions[3].answers[2] = QString(); },
     {4, Authored_Field::Answer, 2}},
    {"weight_not_a_number",
     [](Authored_Test& t) { t.questions[4].weight = QStringLiteral("1,5"); },
     {5, Authored_Field::Weight, 0}},
    {"unreadable_picture",
     [](Authored_Test& t) { t.questions[0].picture = "GIF89a"; },
     {1, Authored_Field::Picture, 0}},
    {"more_than_seventy",
     [](Authored_Test& t) {
         // 71 is one over the limit. The standard lets push_back take an element of the same
         // vector, even when it has to reallocate.
         while (t.questions.size() < 71)
             t.questions.push_back(t.questions.front());
     },
     {0, Authored_Field::Question_Count, 0}},
    {"fewer_than_five",
     [](Authored_Test& t) { t.questions.resize(4); },
     {0, Authored_Field::Question_Count, 0}},
    {"empty_text",
     [](Authored_Test& t) { t.questions[1].text = QStringLiteral("  "); },
     {2, Authored_Field::Text, 0}},
    {"bad_test_code",
     [](Authored_Test& t) { t.Test_Id = QStringLiteral("две думи"); },
     {0, Authored_Field::Test_Id, 0}},
    {"seven_answers",
     [](Authored_Test& t) {
         // The number of answers is judged for the whole test, so all questions are changed and
         // the place has question 0. The right marks grow along with the answers, keeping both
         // lists the same length.
         for (Authored_Question& q : t.questions) {
             q.answers = QStringList(7, QStringLiteral("а"));
             q.right = std::vector(7, true);
         }
     },
     {0, Authored_Field::Answer_Count, 0}},
};

INSTANTIATE_TEST_SUITE_P(, content_bank_fault_place, testing::ValuesIn(fault_cases),
                         [](const auto& row) { return std::string(row.param.name); });
