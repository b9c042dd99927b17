/*
 * Builds results files in memory with the program's own writer functions and reads them back, so
 * that a test states questions and expectations instead of raw lines. header_bytes gives the
 * header line and records_bytes the summary and question lines after it; a test joins them in that
 * order, with one separator, into an attempt. read_files puts the attempts and problems of its
 * files into one Read, then groups the attempts.
 */
#pragma once
// Results files made by the program's own writer, and what the reader makes of them, for the
// tests of the report.

#include "grading/results.h"
#include "report/results_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace kvizbor::test {

struct Fixture_Question {
    const char* answer; // bank order, Answer_Count digits
    const char* key;
    const char* weight = "1";
    int seconds = 0;
    const char* help = "00000";
};

// The date and the answer order are fixed, so two headers with the default time stand for the same
// moment; the tests of copied files rely on that.
inline QByteArray header_bytes(QChar separator, QTime time = QTime(9, 30, 5))
{
    return results_header_bytes(separator, QDate(2026, 12, 22), time, u"3142");
}

inline QByteArray records_bytes(QChar separator, const Registered_Student& student, int percent,
                                const std::vector<Fixture_Question>& questions,
                                const std::vector<std::optional<QString>>& arguments = {},
                                const QString& Test_Id = QStringLiteral("ZX_TEMA5"),
                                const QString& grade = QStringLiteral("Добър (4.00)"))
{
    Results_Records records;
    records.Test_Id = Test_Id;
    records.student = student;
    records.Answer_Count = 4;
    records.Percent_Correct = static_cast<std::int16_t>(percent);
    records.grade = grade;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Fixture_Question& q = questions[i];
        // The four digits are padded to six, so "0100" goes in as "010000". A question past the
        // end of arguments gets no argument at all, which is not the same as an empty one.
        records.questions.push_back(
            {{QString::fromLatin1(q.answer) + QStringLiteral("00"),
              QString::fromLatin1(q.key) + QStringLiteral("00"), QString::fromLatin1(q.weight),
              static_cast<std::int16_t>(q.seconds), 1, QString::fromLatin1(q.help)},
             i < arguments.size() ? arguments[i] : std::nullopt});
    }
    return results_records_bytes(separator, records);
}

struct Read {
    std::vector<Read_Attempt> attempts;
    std::vector<Read_Problem> problems;

    QString problem_lines() const
    {
        QStringList lines;
        for (const Read_Problem& p : problems)
            lines.append(QStringLiteral("%1:%2: %3").arg(p.file, QString::number(p.line), p.text));
        return lines.join(u'\n');
    }
};

inline Read read_files(const std::vector<std::pair<QString, QByteArray>>& files,
                       bool arguments = true)
{
    Read read;
    for (const auto& [name, bytes] : files) {
        // QBuffer wants a pointer to a byte array it may change, so it gets a copy of the const
        // bytes, declared first to outlive it.
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        read_results(buffer, name, Reader_Options{.keep_arguments = arguments}, read.attempts,
                     read.problems);
    }
    group_attempts(read.attempts);
    return read;
}

inline Read read_bytes(const QByteArray& bytes,
                       const QString& name = QStringLiteral("ZX_TEMA500.CSV"))
{
    return read_files({{name, bytes}});
}

} // namespace kvizbor::test
