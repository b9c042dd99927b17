#pragma once
// Opening and saving the bank folder a teacher edits.

#include "common/outcome.h"
#include "content/authored_test.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kvizbor {

struct Opened_Bank {
    Authored_Test test;
    QByteArray effects;
    // Where the bank holds more than the editor shows ("тестът като цяло", "въпрос 3"): help
    // materials, argument texts, explanation pictures, the introduction. Saving drops them.
    QStringList hidden_parts;
};

// The bank in folder, when check_bank accepts it; otherwise its faults, one a line.
Result<Opened_Bank> open_bank_folder(const QString& folder);

// Writes test as the bank folder: a new or empty folder is written as write_bank_folder does;
// an existing bank folder (one with test.txt) is replaced whole, in one step, by the new bank,
// so that a crash leaves the old bank or the new one. Gives the faults; empty when saved.
std::vector<Bank_Error> save_bank_folder(const Authored_Test& test, const QByteArray& effects,
                                         const QString& folder);

} // namespace kvizbor
