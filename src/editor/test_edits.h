#pragma once
// The changes a teacher makes to a test in the editor, as pure functions from one test to the
// next: the window turns each into one undoable step. Every question keeps the test's number of
// answers, so that the editor never makes a bank that the check refuses for unequal counts.

#include "content/authored_test.h"

#include <QString>

namespace kvizbor {

// A new test: empty texts, the default instructions and one empty question of four answers.
Authored_Test new_test();

// The test's number of answers: the first question's, 4 when there is none.
int answer_count(const Authored_Test& test);

// An empty question with the test's number of answers, inserted before position at (from 0).
Authored_Test with_new_question(Authored_Test test, std::size_t at);
// A copy of question at, inserted right after it.
Authored_Test with_copy(Authored_Test test, std::size_t at);
Authored_Test without_question(Authored_Test test, std::size_t at);
// Question from moved to position to, the others keeping their order.
Authored_Test with_move(Authored_Test test, std::size_t from, std::size_t to);
// Every question gets count answers (2 to 6): new answers are empty and not right, the answers
// past count are dropped with their marks.
Authored_Test with_answer_count(Authored_Test test, int count);

// The question as the list shows it: its number and the start of its text.
QString list_label(const Authored_Question& question, std::size_t at);

} // namespace kvizbor
