#pragma once
// The faults of a test being written, each at the part of the test it concerns. They are the
// faults check_bank finds in the bank the test makes: the editor has no checks of its own.

#include "content/bank_files.h"

#include <QString>

#include <vector>

namespace kvizbor {

struct Fault_Mark {
    Authored_Place place;
    QString text; // the check's own words, in Bulgarian
};

struct Test_Check {
    Written_Bank written;
    std::vector<Fault_Mark> marks; // in file and line order; empty for a sound test
};

// Checks test as the bank it makes with effects, named under root.
Test_Check check_test(const Authored_Test& test, const QByteArray& effects, const QString& root);

// The texts of the marks at place, one a line; empty when there is none.
QString marks_at(const std::vector<Fault_Mark>& marks, const Authored_Place& place);

// Whether a mark concerns question (from 1), whatever its field.
bool question_marked(const std::vector<Fault_Mark>& marks, int question);

} // namespace kvizbor
