#pragma once
// The live view read from the archive: what the view needs of it, asked in one go.

#include "archive/archive.h"
#include "common/outcome.h"
#include "lab/lab_view.h"

#include <QDateTime>

#include <chrono>

namespace kvizbor {

// How long before the lesson began the batches read were stored: those stored earlier belong to
// attempts that began before the lesson even on a machine whose clock is hours off the one that
// stored them (a wrong time zone), and the archive may hold years of them.
inline constexpr std::chrono::hours lab_read_back{12};

Result<Lab_View> read_lab_view(Archive& archive, const QDateTime& lesson_start,
                               const QDateTime& now);

} // namespace kvizbor
