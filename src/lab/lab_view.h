#pragma once
// The live view of a lesson: what the archive holds of every machine of the lab, made into one
// row a machine (its student, when they registered, how far they are, when its collector was
// last heard from) and the list of tampering events. Pure: the rows come from the streams the
// archive rebuilds, read with the results reader, and from the collectors' reports; nothing here
// opens the archive or shows a window.

#include "archive/archive.h"
#include "common/outcome.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <span>
#include <vector>

namespace kvizbor {

// A collector not heard from for longer than this is marked in the view: its machine's row may
// be out of date.
inline constexpr std::chrono::seconds lab_silent_after{30};

struct Lab_Row {
    enum class State {
        no_attempt, // nothing registered on it during the lesson
        registered, // a header and nothing more, and its collector does not say how the run is
        working,    // a header, and the program holds its lock file
        broken_off, // a header, no records, and the lock file is left empty with no program
        finished,   // the summary and every question line
        damaged,    // records that the results reader cannot read whole
    };
    QString machine;
    State state = State::no_attempt;
    // Of the machine's latest attempt of the lesson: the student is known from its records only
    // (the header line names no one).
    QString class_name;
    QString number;
    QString name;
    QDateTime registered_at; // the moment its header line gives, the machine's local time
    int percent = 0;         // finished only
    QString grade;
    int attempts = 0;    // registered on the machine during the lesson
    int tampering = 0;   // the machine's tampering events of the lesson
    QDateTime heard_at;  // its collector's latest report; invalid when it never reported
    bool silent = false; // not heard from within lab_silent_after
};

struct Lab_View {
    std::vector<Lab_Row> rows;              // by machine name, numbers in names by value
    std::vector<Tampering_Event> tampering; // of the lesson, newest first
};

// The view of the lesson that began at lesson_start, as it stands at now. Streams without a
// machine (files the teacher read) belong to no machine of the lab and are left out.
Lab_View lab_view(std::span<const Archived_Stream> streams,
                  std::span<const Machine_Status> machines, std::span<const Tampering_Event> events,
                  const QDateTime& lesson_start, const QDateTime& now);

// The texts of a row's cells, as the window shows them.
QString lab_state_text(const Lab_Row& row);
QString lab_result_text(const Lab_Row& row); // "85 % Добър (4.00)" when finished
QString lab_moment_text(const QDateTime& moment, const QDateTime& now); // the date when not today
QString lab_heard_text(const Lab_Row& row, const QDateTime& now);

// The start of the lesson from the command line: "HH:MM[:SS]" today, or a date and a time
// ("YYYY-MM-DD HH:MM[:SS]", also with "T" between them); the empty text is the start of today.
Result<QDateTime> parse_lesson_start(const QString& text, const QDateTime& now);

} // namespace kvizbor
