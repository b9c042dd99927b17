#pragma once
// The live view read from the archive: what the view needs of it, asked in one go.

#include "archive/archive.h"
#include "common/outcome.h"
#include "lab/lab_view.h"

#include <QDateTime>

namespace kvizbor {

Result<Lab_View> read_lab_view(Archive& archive, const QDateTime& lesson_start,
                               const QDateTime& now);

} // namespace kvizbor
