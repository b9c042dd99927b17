// Results files of a large school for the report benchmark, written by the program's own writer:
// ATTEMPTS attempts of a 70-question test spread over FILES results files (the three separators
// in turn), each question answered at random, and with ARGUMENT characters of argument after every
// question when ARGUMENT is above 0.
//   kvizbor-bench-report-files FOLDER ATTEMPTS FILES ARGUMENT

#include "grading/results.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: kvizbor-bench-report-files FOLDER ATTEMPTS FILES ARGUMENT\n");
        return 2;
    }
    using namespace kvizbor;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int attempts = std::atoi(argv[2]);
    const int files = std::atoi(argv[3]);
    const int argument = std::atoi(argv[4]);
    constexpr int questions = 70;
    // The seed is fixed and the standard specifies the sequence of mt19937, so the same arguments
    // draw the same keys, skills and answers in each run and two measurements read equal data.
    std::mt19937 random(2026);
    std::vector<QString> keys;
    // One mark among the first four of seven characters, to match the four answers of each
    // question; a draw of 2 gives "0010000".
    for (int q = 0; q < questions; ++q)
        keys.push_back(QStringLiteral("0000000").replace(int(random() % 4), 1, QChar(u'1')));
    const QChar separators[] = {u',', u'\t', u'\0'};
    for (int f = 0; f < files; ++f) {
        // File 0 gets commas and the ending .CSV, file 1 tabs and file 2 the null character, both
        // as .TXT; file 3 starts over with commas.
        const QChar separator = separators[f % 3];
        QFile file(folder.filePath(
            QStringLiteral("ZX_BIG%1%2")
                .arg(f, 2, 10, QChar(u'0'))
                .arg(separator == u',' ? QStringLiteral(".CSV") : QStringLiteral(".TXT"))));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
            return 1;
        }
        // Attempts are dealt out in turn, so each lands in exactly one file: with 10 attempts and
        // 3 files, file 0 holds 0, 3, 6 and 9. A file whose number is not below ATTEMPTS stays
        // empty.
        for (int a = f; a < attempts; a += files) {
            const double skill = 0.3 + 0.6 * (random() % 1000) / 1000.0;
            Results_Records records;
            records.Test_Id = QStringLiteral("ZX_BIG");
            // The class letter goes round four consecutive code points and the number round 1 to
            // 30: attempt 5 is in class 10б with number 6.
            records.student = {QStringLiteral("Ученик %1").arg(a),
                               QStringLiteral("10%1").arg(QChar(char16_t(u'а' + a % 4))),
                               QString::number(a % 30 + 1)};
            records.Answer_Count = 4;
            records.grade = QStringLiteral("Добър (4.00)");
            int right = 0;
            for (int q = 0; q < questions; ++q) {
                QString answer = QStringLiteral("000000");
                if ((random() % 1000) / 1000.0 < skill) {
                    // A key has seven characters and an answer six; the mark is among the first
                    // four, so the cut drops only a zero.
                    answer = keys[std::size_t(q)].left(6);
                    ++right;
                } else {
                    answer[int(random() % 4)] = u'1';
                }
                records.questions.push_back(
                    {{answer, keys[std::size_t(q)], QStringLiteral("1"),
                      static_cast<std::int16_t>(random() % 60), 1, QStringLiteral("10000")},
                     argument > 0 ? std::optional(QString(argument, u'д')) : std::nullopt});
            }
            records.Percent_Correct = static_cast<std::int16_t>(100 * right / questions);
            // Each attempt brings its own header, so a file is a run of header and records pairs,
            // not one header over all of them.
            const QByteArray bytes = results_header_bytes(separator, QDate(2026, 12, 22),
                                                          QTime(8, a % 60, a % 60), u"1234") +
                                     results_records_bytes(separator, records);
            // A short write counts as a failure too; files finished before it stay in the folder.
            if (file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
                return 1;
            }
        }
    }
    return 0;
}
