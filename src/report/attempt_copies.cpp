// Which attempts are one attempt read more than once: from copies of one file, or while it ran
// and again once it ended; and the test of an attempt that has only its header.

#include "report/results_reader.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace kvizbor {
namespace {

// What the header line tells of the attempt: its moment and its answer order.
QString header_text(const Read_Attempt& attempt)
{
    return attempt.date.toString(Qt::ISODate) + u'|' + attempt.time.toString(Qt::ISODate) + u'|' +
           attempt.answer_order;
}

} // namespace

void group_attempts(std::vector<Read_Attempt>& attempts)
{
    std::map<QString, std::set<QString>> tests_of_file;
    std::set<QString> known_tests;
    for (const Read_Attempt& a : attempts) {
        if (!a.test.isEmpty()) {
            tests_of_file[a.file].insert(a.test);
            known_tests.insert(a.test);
        }
    }
    for (Read_Attempt& a : attempts) {
        if (!a.test.isEmpty())
            continue;
        const auto same_file = tests_of_file.find(a.file);
        if (same_file != tests_of_file.end() && same_file->second.size() == 1) {
            a.test = *same_file->second.begin();
            continue;
        }
        // The file's name: Test_Id, the file number ("00", "012", "-3") and the extension.
        const QString name = a.file.mid(a.file.lastIndexOf(u'/') + 1).section(u'.', 0, 0);
        for (const QString& test : known_tests) {
            const QStringView number = QStringView(name).mid(test.size());
            const bool file_number =
                number.size() >= 2 &&
                std::all_of(number.begin() + (number[0] == u'-' ? 1 : 0), number.end(),
                            [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            if (file_number && name.startsWith(test, Qt::CaseInsensitive) &&
                test.size() > a.test.size())
                a.test = test;
        }
    }
}

QByteArray header_key(const Read_Attempt& attempt)
{
    return QCryptographicHash::hash(header_text(attempt).toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

bool part_of(const Read_Attempt& part, const Read_Attempt& whole)
{
    return part.date == whole.date && part.time == whole.time &&
           part.answer_order == whole.answer_order &&
           (part.responses.empty() ||
            (part.test == whole.test && part.class_name == whole.class_name &&
             part.number == whole.number && part.name == whole.name));
}

void drop_repeated_attempts(std::vector<Read_Attempt>& attempts,
                            std::vector<Read_Problem>& problems)
{
    // The attempts read from copies of one file, each group the most complete first.
    std::map<QByteArray, std::vector<std::size_t>> of_prefix;
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const Read_Attempt& a = attempts[i];
        of_prefix[a.copy_key.isEmpty() ? "header " + header_text(a).toUtf8() : a.copy_key]
            .push_back(i);
    }
    const auto more_read = [&](std::size_t x, std::size_t y) {
        const Read_Attempt& a = attempts[x];
        const Read_Attempt& b = attempts[y];
        return std::tuple(a.finished, a.responses.size(), a.has_summary) >
               std::tuple(b.finished, b.responses.size(), b.has_summary);
    };
    // A copy shows the same student and, where both have one, the same result. Files that were
    // alike up to the header line (two machines' first attempts in the same second) may still
    // hold two attempts.
    const auto same_attempt = [](const Read_Attempt& part, const Read_Attempt& whole) {
        return part_of(part, whole) &&
               (!part.has_summary || !whole.has_summary ||
                (part.percent == whole.percent && part.grade == whole.grade));
    };
    std::vector<std::size_t> same_as(attempts.size());
    for (std::size_t i = 0; i < attempts.size(); ++i)
        same_as[i] = i;
    for (auto& [prefix, group] : of_prefix) {
        if (group.size() < 2)
            continue;
        std::stable_sort(group.begin(), group.end(), more_read);
        std::vector<std::size_t> kept;
        for (const std::size_t i : group) {
            const auto whole = std::find_if(kept.begin(), kept.end(), [&](std::size_t k) {
                return same_attempt(attempts[i], attempts[k]);
            });
            if (whole == kept.end())
                kept.push_back(i);
            else
                same_as[i] = *whole;
        }
    }

    // The notes before the attempts are moved: the attempt kept may come after its copies.
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        if (same_as[i] != i) {
            const Read_Attempt& same = attempts[same_as[i]];
            problems.push_back({attempts[i].file, attempts[i].line,
                                QStringLiteral("същият опит е прочетен и от %1:%2; пропуснат е")
                                    .arg(same.file, QString::number(same.line)),
                                Read_Problem::Kind::copy});
        }
    }
    std::vector<Read_Attempt> kept;
    kept.reserve(attempts.size());
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        if (same_as[i] == i)
            kept.push_back(std::move(attempts[i]));
    }
    attempts = std::move(kept);
}

} // namespace kvizbor
