#pragma once
// What the GIFT and Aiken readers share: the file's lines with their numbers, a question as
// read, and the checks that apply to the questions of either format (the number of answers, a
// right answer, the same number of answers on every question, 5 to 70 questions, characters the
// window can show). Inside the content library only; question_import.h is the interface.

#include "content/authored_test.h"
#include "content/question_import.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kvizbor::import_reading {

struct Source_Line {
    QString text;
    int number = 0;
};

// A question as read, with the lines it came from and whether it may take part in the checks
// of the whole test (a question of a type the program cannot run does not).
struct Read_Question {
    Authored_Question question;
    int last_line = 0;
    int block_line = 0; // the line of its answers, for faults about them
    bool runnable = true;
};

class Importer {
public:
    explicit Importer(const QString& path) : path_(path) {}

    std::vector<Source_Line> decode(const QByteArray& source);
    void fault(int line, const QString& text) { faults.push_back({path_, line, text}); }
    void check_whole_test(std::vector<Read_Question>& questions,
                          const std::vector<Source_Line>& lines);

    std::vector<Bank_Error> faults;

private:
    void check_shown_characters(const Read_Question& read, const std::vector<Source_Line>& lines);

    QString path_;
};

// The answers' count and right answers, common to both formats.
void check_answers(Importer& importer, Read_Question& read, bool needs_right);

// "Верен отговор: ..." as the bank's first explanation line restates the right answer.
QString restatement(const Authored_Question& q);
// Whether an explanation line restates the right answer itself.
bool is_restatement(const QString& line);

// The questions of a GIFT file, the last category it names (the test's topic by default) and
// the test's data its data lines give (// kvizbor-topic: ...).
struct Gift_Read {
    std::vector<Read_Question> questions;
    QString category;
    Test_Options data;
};
Gift_Read read_gift(Importer& importer, const std::vector<Source_Line>& lines);

std::vector<Read_Question> read_aiken(Importer& importer, const std::vector<Source_Line>& lines);

} // namespace kvizbor::import_reading
