#include "lab/lab_view.h"

#include "report/results_reader.h"

#include <QBuffer>
#include <QCollator>

#include <algorithm>
#include <map>
#include <set>

namespace kvizbor {
namespace {

// The attempts of the lab's streams, each with the machine whose stream holds it.
struct Machine_Attempts {
    std::vector<Read_Attempt> attempts;
    std::vector<QString> machine_of; // parallel to attempts
};

QDateTime registered_at(const Read_Attempt& attempt)
{
    return QDateTime(attempt.date, attempt.time);
}

void read_bytes(QByteArrayView bytes, const QString& file, std::vector<Read_Attempt>& attempts)
{
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Read_Problem> problems; // the view shows a damaged attempt by its state alone
    read_results(buffer, file, Reader_Options{}, attempts, problems);
}

// The end of a stream that holds the lesson's attempts: from the last header registered before
// the lesson began. A file is appended to in the order of its machine's clock, so the attempts
// before that header are older still, and a year's archive costs a refresh no more than a lesson.
// A stream rebuilt from the batches of the last hours alone may begin inside an older attempt,
// whose lines the reader leaves out with no header to belong to.
QByteArrayView lesson_part(QByteArrayView bytes, const QString& file, const QDateTime& lesson_start)
{
    const std::vector<Batch_Span> spans = split_batches(bytes);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span->kind != Batch_Span::Kind::header)
            continue;
        std::vector<Read_Attempt> header;
        read_bytes(bytes.sliced(span->offset, span->size), file, header);
        if (header.size() == 1 && registered_at(header.front()) < lesson_start)
            return bytes.sliced(span->offset);
    }
    return bytes;
}

Machine_Attempts read_streams(std::span<const Archived_Stream> streams,
                              const QDateTime& lesson_start)
{
    Machine_Attempts read;
    for (const Archived_Stream& stream : streams) {
        if (stream.machine.isEmpty())
            continue;
        read_bytes(lesson_part(stream.bytes, stream.file, lesson_start), stream.file,
                   read.attempts);
        read.machine_of.resize(read.attempts.size(), stream.machine);
    }
    // Only marks the attempts in place, so machine_of stays parallel.
    group_attempts(read.attempts);
    return read;
}

// Records came after its header, whole or not.
bool has_records(const Read_Attempt& attempt)
{
    return attempt.has_summary || attempt.damaged();
}

// How complete an attempt is: of two readings of one attempt (a file and a branch of it) the
// more complete one tells how far the student got.
int completeness(const Read_Attempt& attempt)
{
    return attempt.finished ? 2 : has_records(attempt) ? 1 : 0;
}

Lab_Row::State header_only_state(const Read_Attempt& attempt, const Machine_Status* status)
{
    if (status) {
        for (const Watched_File& file : status->files) {
            if (file.file != attempt.file)
                continue;
            if (file.state == Watched_File::State::running)
                return Lab_Row::State::working;
            if (file.state == Watched_File::State::broken_off)
                return Lab_Row::State::broken_off;
        }
    }
    return Lab_Row::State::registered;
}

void describe_attempt(Lab_Row& row, const Read_Attempt& attempt, const Machine_Status* status)
{
    row.registered_at = registered_at(attempt);
    row.class_name = unguarded(attempt.class_name);
    row.number = unguarded(attempt.number);
    row.name = unguarded(attempt.name);
    if (attempt.finished) {
        row.state = Lab_Row::State::finished;
        row.percent = attempt.percent;
        row.grade = attempt.grade;
    } else if (has_records(attempt)) {
        row.state = Lab_Row::State::damaged;
    } else {
        row.state = header_only_state(attempt, status);
    }
}

} // namespace

Lab_View lab_view(std::span<const Archived_Stream> streams,
                  std::span<const Machine_Status> machines, std::span<const Tampering_Event> events,
                  const QDateTime& lesson_start, const QDateTime& now)
{
    std::map<QString, Lab_Row> rows;
    const auto row_of = [&](const QString& machine) -> Lab_Row& {
        Lab_Row& row = rows[machine];
        row.machine = machine;
        return row;
    };
    std::map<QString, const Machine_Status*> status_of;
    for (const Machine_Status& status : machines) {
        Lab_Row& row = row_of(status.machine);
        if (!row.heard_at.isValid() || row.heard_at < status.heard_at) {
            row.heard_at = status.heard_at;
            status_of[status.machine] = &status;
        }
    }

    const Machine_Attempts read = read_streams(streams, lesson_start);
    std::map<QString, const Read_Attempt*> latest;
    std::map<QString, std::set<QByteArray>> headers; // one attempt read from two branches is one
    for (std::size_t i = 0; i < read.attempts.size(); ++i) {
        const Read_Attempt& attempt = read.attempts[i];
        const QString& machine = read.machine_of[i];
        row_of(machine);
        if (registered_at(attempt) < lesson_start)
            continue;
        headers[machine].insert(header_key(attempt));
        const Read_Attempt*& last = latest[machine];
        if (!last || registered_at(*last) < registered_at(attempt) ||
            (registered_at(*last) == registered_at(attempt) &&
             completeness(*last) < completeness(attempt)))
            last = &attempt;
    }
    for (const auto& [machine, attempt] : latest) {
        Lab_Row& row = rows[machine];
        row.attempts = int(headers[machine].size());
        const auto status = status_of.find(machine);
        describe_attempt(row, *attempt, status == status_of.end() ? nullptr : status->second);
    }

    Lab_View view;
    for (const Tampering_Event& event : events) {
        if (event.time < lesson_start)
            continue;
        view.tampering.push_back(event);
        ++row_of(event.machine).tampering;
    }
    std::stable_sort(
        view.tampering.begin(), view.tampering.end(),
        [](const Tampering_Event& a, const Tampering_Event& b) { return a.time > b.time; });

    for (auto& [machine, row] : rows) {
        row.silent = !row.heard_at.isValid() || row.heard_at.secsTo(now) > lab_silent_after.count();
        view.rows.push_back(std::move(row));
    }
    QCollator collator(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    collator.setNumericMode(true);
    std::stable_sort(view.rows.begin(), view.rows.end(), [&](const Lab_Row& a, const Lab_Row& b) {
        return collator.compare(a.machine, b.machine) < 0;
    });
    return view;
}

QString lab_state_text(const Lab_Row& row)
{
    switch (row.state) {
    case Lab_Row::State::no_attempt: return QStringLiteral("няма опит");
    case Lab_Row::State::registered: return QStringLiteral("регистриран");
    case Lab_Row::State::working: return QStringLiteral("работи");
    case Lab_Row::State::broken_off: return QStringLiteral("прекъснат");
    case Lab_Row::State::finished: return QStringLiteral("завършил");
    case Lab_Row::State::damaged: return QStringLiteral("повредени записи");
    }
    return {};
}

QString lab_result_text(const Lab_Row& row)
{
    if (row.state != Lab_Row::State::finished)
        return {};
    return QStringLiteral("%1 % %2").arg(row.percent).arg(row.grade.trimmed());
}

QString lab_moment_text(const QDateTime& moment, const QDateTime& now)
{
    if (!moment.isValid())
        return {};
    const QDateTime local = moment.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm:ss"));
    return local.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString lab_heard_text(const Lab_Row& row, const QDateTime& now)
{
    if (!row.heard_at.isValid())
        return QStringLiteral("няма връзка");
    const QString moment = lab_moment_text(row.heard_at, now);
    return row.silent ? QStringLiteral("няма връзка от %1").arg(moment) : moment;
}

Result<QDateTime> parse_lesson_start(const QString& text, const QDateTime& now)
{
    const QString given = text.trimmed();
    const QDate today = now.toLocalTime().date();
    if (given.isEmpty())
        return QDateTime(today, QTime(0, 0));
    for (const QString& format : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime time = QTime::fromString(given, format);
        if (time.isValid())
            return QDateTime(today, time);
    }
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd H:mm"), QStringLiteral("yyyy-MM-dd H:mm:ss"),
          QStringLiteral("yyyy-MM-ddTH:mm"), QStringLiteral("yyyy-MM-ddTH:mm:ss")}) {
        const QDateTime moment = QDateTime::fromString(given, format);
        if (moment.isValid())
            return moment;
    }
    return Failure{QStringLiteral("началото на урока «%1» не се разбира: очаква се ЧЧ:ММ или "
                                  "ГГГГ-ММ-ДД ЧЧ:ММ")
                       .arg(given)};
}

} // namespace kvizbor
