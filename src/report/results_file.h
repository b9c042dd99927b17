#pragma once
// Opening a results file to read it for the report. A folder the report scans may hold what a
// student planted: a symbolic link to a file elsewhere or to a device, a FIFO. None of them is
// followed, waited on or read; only a regular file is.

#include "common/outcome.h"

#include <QFile>
#include <QString>

namespace kvizbor {

// Opens path into file for reading, or says in Bulgarian why it is not read.
Result<> open_results_file(QFile& file, const QString& path);

} // namespace kvizbor
