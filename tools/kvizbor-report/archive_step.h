#pragma once
// The report's work with the archive: storing the files it read, reading the archive back as
// files, naming the lines of files that differ from it, and making a lab's PostgreSQL archive.

#include "report_files.h"

#include "archive/archive.h"
#include "common/outcome.h"
#include "report/results_reader.h"

#include <QStringList>
#include <QTextStream>

#include <vector>

namespace kvizbor {

// Stores every whole batch of the files, a file a transaction, under no machine and no file
// name: the chain alone tells a copy of a file (the same bytes up to a batch) from a file that
// differs before it. The value is the number of attempts that were new to the archive.
Result<qsizetype> store_files(Archive& archive, const QStringList& files);

// Everything the report takes from the archive.
struct From_Archive {
    std::vector<Archived_Batch> batches;
    std::vector<Tampering_Event> tampering;
};
// collected_only: the collectors' batches alone, what files are compared with.
Result<From_Archive> load_archive(Archive& archive, bool collected_only);

// Reads the streams the batches make as files, one at a time: a stream from a collector is named
// "machine:file", one stored from files by the path it was read from.
void read_streams(std::span<const Archived_Batch> batches, const Reader_Options& options,
                  std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems);

// For each file, the collector's stream of a file of the same name that it has most lines in
// common with, and the lines that differ from it. Files no collector archived are left out.
std::vector<File_Difference> compare_with_archive(const QStringList& files,
                                                  std::span<const Archived_Batch> batches);

// --db-init: the schema and the roles, the passwords of new roles kept where only the user can
// read them, and the lines of collect.conf on out.
Result<> initialise_lab_archive(const Archive_Address& superuser, QTextStream& out);

} // namespace kvizbor
