#pragma once
// Reads results files back as the program writes them: the header of each attempt, its summary
// and question lines, the argument lines after them. Tolerant of what a classroom leaves behind
// (attempts broken off, files cut short, foreign files beside them): whatever cannot be read is
// reported with its line and skipped, and nothing is guessed. Reads from a device, line by line,
// so memory grows with the attempts kept, never with the size of a file.

#include <QDate>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kvizbor {

// One question line of an attempt; the report keeps one for every question of every attempt, so
// its members stand in the order that leaves no padding (24 bytes).
struct Read_Response {
    std::uint8_t answer = 0;    // bit k - 1 set: bank answer k marked
    std::uint8_t key = 0;       // the right answers, the same way
    std::int8_t validity = 0;   // 1 right, -1 wrong, 0 no answer
    std::array<char, 5> help{}; // the five help status digits
    std::int32_t seconds = 0;   // 0 to 32767: the program counts them in 16 bits, and stops there
    std::int32_t tries = 0;     // 0 to 255
    double weight = 0.0;        // 0 or more

    // The "?" aid removed a wrong answer of this question.
    bool aid_used() const { return help[0] == '2'; }
};

// An attempt: a header line, and after it, once the test ended, a summary and question lines.
struct Read_Attempt {
    QString file;
    qint64 line = 0; // of the header
    QString test;    // Test_Id of its question lines; for a header alone see group_attempts
    QDate date;
    QTime time;
    QString answer_order;

    // Copies of one results file give their attempts the same key, files that differ anywhere
    // before an attempt different keys: a hash of every byte of the file from its start to the
    // end of the attempt's header line. Empty when not known (an archive that did not keep it).
    QByteArray copy_key;

    bool has_summary = false;
    QString damage; // the first line of its records that was cut short or could not be read
    // The question lines after its summary, read or damaged.
    int question_count = 0;
    // Told from the attempt alone, as the program writes the records in one whole batch: its
    // summary line and question lines are all there and read. Its question_count is then the
    // number of questions of its test.
    bool finished = false;
    // As the file holds them: cleaned and guarded by the writer (see unguarded).
    QString class_name;
    QString number;
    QString name;
    int percent = 0;
    QString grade;
    int answer_count = 0;                 // answer digits of the question lines
    std::vector<Read_Response> responses; // questions 1, 2, ... in order
    // The argument lines after each response, when kept: "\n" between them, nothing when none.
    std::vector<std::optional<QString>> arguments;

    bool damaged() const { return !damage.isEmpty(); }
    qint64 seconds() const;
    int aid_count() const;
};

struct Read_Problem {
    enum class Kind : std::uint8_t {
        lines, // lines that could not be read and were skipped
        file,  // the file as a whole: it does not open, or it is no results file
        copy,  // an attempt read again from another copy and left out: nothing is wrong
    };
    QString file;
    qint64 line = 0; // 0: the file as a whole
    QString text;
    Kind kind = Kind::lines;
    int lines = 1; // of Kind::lines: the lines it stands for (the last entry of a long list: many)
};

// The lines of every file that could not be read.
qint64 unreadable_lines(std::span<const Read_Problem> problems);

struct Reader_Options {
    bool keep_arguments = false;
    int problems_per_file = 50; // further problems of a file are counted in one last entry
};

// Appends the attempts and problems of one results file, in the order of the file.
void read_results(QIODevice& device, const QString& file, const Reader_Options& options,
                  std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems);

// Whether the attempt's records are whole: a summary, and question lines all read.
bool whole_records(const Read_Attempt& attempt);

// After every file is read: the test of each header left alone (the test of the other attempts
// of its file, or the test whose results file name the file bears).
void group_attempts(std::vector<Read_Attempt>& attempts);

// The key of its header line alone: the same for the attempt while it ran and once it ended.
QByteArray header_key(const Read_Attempt& attempt);

// Whether the attempt `part` can be a piece of the attempt `whole` (the attempt while it ran, or
// cut short): the same header line and, once it has question lines, the same student.
bool part_of(const Read_Attempt& part, const Read_Attempt& whole);

// After group_attempts: keeps each attempt once, as the most of it that was read, where it was
// read from copies of one file (the same copy key): whole, cut short, or while it ran, as its
// header alone. Attempts of files that differ before them are never taken for one another. An
// attempt without a copy key has only its header line to go by. Each left out is noted among
// the problems.
void drop_repeated_attempts(std::vector<Read_Attempt>& attempts,
                            std::vector<Read_Problem>& problems);

// A student's text of a question line without the apostrophes the writer put before each
// cell that a spreadsheet would run as a formula (see unguard_cells).
QString unguarded(QStringView text);

// A code of answer bits as the file's digits in bank answer order ("0100").
QString code_digits(std::uint8_t code, int answer_count);
// The code of answer bits that the digits stand for: the inverse of code_digits.
std::uint8_t code_of_digits(QStringView digits);

} // namespace kvizbor
