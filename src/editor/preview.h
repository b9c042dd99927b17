#pragma once
// "Опитай": the real test program on the bank being edited, in training mode, run from a
// private TEST folder of its own, so that no lock file or results file of the teacher's tests
// is touched. The caller runs the program and removes the folder afterwards.

#include "common/outcome.h"
#include "content/question_bank.h"

#include <QString>

namespace kvizbor {

// The settings text of the preview: training with explanations, going back allowed, no results.
QString preview_settings(const QString& test_id);

// Writes into the empty folder test_folder the program packed with bank and its configuration
// file; gives the path of the program to run there.
Result<QString> prepare_preview(const Bank_Files& bank, const QString& program,
                                const QString& test_folder);

} // namespace kvizbor
