#pragma once
// The files of the teacher's report: the four CSV tables and the page, written into one folder.

#include "archive/archive.h"
#include "report/results_reader.h"
#include "report/statistics.h"

#include "common/outcome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTime>

#include <span>

namespace kvizbor {

// A line of a results file the report read that differs from what a collector archived of it.
struct File_Difference {
    QString file;        // as read
    QString archived_as; // the stream it was compared with, "machine:file"
    Line_Difference line;
};

struct Report {
    std::span<const Read_Attempt> attempts; // in the order read
    std::span<const Read_Problem> problems;
    std::span<const Test_Statistics> tests; // of the attempts above: theirs point into them
    int files = 0;                          // read
    QString source;       // where the attempts came from, for the page: the files or the archive
    bool archive = false; // an archive was read: its tampering events are listed, even none
    std::span<const Tampering_Event> tampering{};
    std::span<const File_Difference> differences{};
};

// The page's list of tampering events and of file lines that differ from the archive.
QString archive_section(const Report& report);

// Each writer replaces its file whole or leaves the old one; the failure names file and reason.
Result<> write_csv_tables(const QDir& folder, const Report& report);
Result<> write_html_page(const QDir& folder, const Report& report);

// A student's text as the tables show it: without the writer's guard and the outer blanks.
QString shown_text(QStringView text);

// An attempt's date and time as the tables and the page show them: "2026-12-22" (ISO),
// "22.12.2026" and "09:30:05"; made for every attempt, so without Qt's general formatter.
QString iso_date(QDate date);
QString shown_date(QDate date);
QString iso_time(QTime time);

// A file of the report, written beside its place under a new name and renamed over it once
// whole, so that a failed write leaves the old file. What stands at its place must be a regular
// file or nothing: a link there is refused, never written through.
class Output_File {
public:
    Output_File(const QDir& folder, const QString& name);
    ~Output_File(); // without commit(): the new file goes, the old one stays
    Output_File(const Output_File&) = delete;
    Output_File& operator=(const Output_File&) = delete;

    Result<> open();
    QIODevice& device() { return file_; }
    // Syncs the new file and puts it in its place.
    Result<> commit();

private:
    QString path_;
    QString name_;
    QDir folder_;
    QString temporary_;
    QFile file_;
};

} // namespace kvizbor
