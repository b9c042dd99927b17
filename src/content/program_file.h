#pragma once
// Making the file of a program that carries a test: the one way kvizbor-bank pack and the
// editor write one, with the same checks and messages.

#include "content/question_bank.h"

#include <QString>

#include <vector>

namespace kvizbor {

// The program kvizbor that lies beside the running tool.
QString program_beside_this_one();

// Writes the program at program with bank behind it as the file at path. The bank must pass
// check_bank; only a file that an earlier pack made is replaced, never program itself nor a file
// of another kind. Gives the faults; empty when written.
std::vector<Bank_Error> pack_program_file(const Bank_Files& bank, const QString& program,
                                          const QString& path);

// What the teacher is told when the program at path was made for the test.
QString packed_program_text(const QString& path, const Test_Info& info);

} // namespace kvizbor
