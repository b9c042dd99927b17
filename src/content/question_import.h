#pragma once
// Reading a question file that a teacher already has: Moodle's GIFT format or Aiken. Only what
// the program can run is taken (multiple choice with one or several right answers, true/false);
// everything else is a fault that names its line, and a file with a fault gives no test.

#include "common/outcome.h"
#include "content/authored_test.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kvizbor {

enum class Question_Format { Gift, Aiken };

// The format a file name asks for: .gift is GIFT, .txt is Aiken; none for another ending.
std::optional<Question_Format> format_of(const QString& file_name);

// The test's data as the teacher gives it; what is missing gets a default made from the file
// name (the test code, the topic) or the GIFT file's last category (the topic).
struct Test_Options {
    std::optional<QString> subject, topic, author, Test_Id;
    std::optional<QStringList> instructions;
};

struct Import_Result {
    Authored_Test test;
    std::vector<Bank_Error> faults; // in line order; the test is only good when there is none
};

// source is the file's bytes (UTF-8 with or without a byte order mark, LF or CR LF); path
// names the file in the faults and gives the defaults.
Import_Result import_questions(const QByteArray& source, const QString& path,
                               Question_Format format, const Test_Options& options);

// The lines of a text file that comes with a question file (the instructions), read as the
// question file is: UTF-8 with any line ends, and the same fault for another encoding, as
// "FILE:LINE: text". Blank lines at its end are left out.
Result<QStringList> instruction_lines(const QByteArray& source, const QString& path);

// Whether a GIFT text starts with a format marker, [plain], [moodle], [html] or [markdown] in any
// case, blanks before it allowed: the import reads it as the text's format, not as its text.
bool starts_with_format_marker(QStringView text);

// The test code made from a name: Bulgarian letters transliterated, upper case, every other
// character "_", at most 30 characters; "TEST" when nothing is left.
QString test_id_from_name(const QString& name);

} // namespace kvizbor
