// Fuzz target: any bytes as a teacher's question file; the first byte chooses GIFT (even) or
// Aiken (odd), the rest is the file. The import must neither crash nor accept what the program
// cannot run, and a test it accepts must come back unchanged, data and questions, through the
// GIFT export.

#include "fuzz_check.h"

#include "content/authored_test.h"
#include "content/question_import.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using namespace kvizbor;

// What the test window shows: no control character but the tab, no code point Unicode leaves
// unassigned.
bool shown(const QString& text)
{
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.begin(), codes.end(), [](uint code) {
        const QChar::Category category = QChar::category(char32_t(code));
        return (category != QChar::Other_Control || code == u'\t') &&
               category != QChar::Other_Surrogate && category != QChar::Other_NotAssigned;
    });
}

void check_runnable(const Authored_Test& test)
{
    FUZZ_REQUIRE(test.questions.size() >= 5 && test.questions.size() <= 70);
    const qsizetype answers = test.questions.front().answers.size();
    FUZZ_REQUIRE(answers >= 2 && answers <= 6);
    for (const Authored_Question& q : test.questions) {
        FUZZ_REQUIRE(q.answers.size() == answers);
        FUZZ_REQUIRE(q.right.size() == std::size_t(answers));
        FUZZ_REQUIRE(std::find(q.right.begin(), q.right.end(), true) != q.right.end());
        FUZZ_REQUIRE(!q.text.isEmpty() && !q.text.contains(u'\n'));
        FUZZ_REQUIRE(shown(q.text));
        for (const QString& answer : q.answers)
            FUZZ_REQUIRE(!answer.isEmpty() && !answer.contains(u'\n') && shown(answer));
        for (const QString& line : q.explanation)
            FUZZ_REQUIRE(!line.contains(u'\n') && shown(line));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Question_Format format =
        data[0] % 2 == 0 ? Question_Format::Gift : Question_Format::Aiken;
    const QByteArray source(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Import_Result result = import_questions(source, QStringLiteral("fuzz"), format, {});
    // A line ends with LF, CR LF or CR alone.
    const qsizetype lines = source.count('\n') + source.count('\r') - source.count("\r\n") + 1;
    for (const Bank_Error& fault : result.faults)
        FUZZ_REQUIRE(fault.line >= 1 && fault.line <= lines && !fault.text.isEmpty());
    if (!result.faults.empty())
        return 0;
    check_runnable(result.test);

    const Import_Result again = import_questions(
        gift_text(result.test).toUtf8(), QStringLiteral("fuzz.gift"), Question_Format::Gift, {});
    FUZZ_REQUIRE(again.faults.empty());
    const Authored_Test& first = result.test;
    const Authored_Test& back = again.test;
    FUZZ_REQUIRE(first.subject == back.subject && first.topic == back.topic &&
                 first.author == back.author);
    FUZZ_REQUIRE(first.Test_Id == back.Test_Id && first.instructions == back.instructions);
    FUZZ_REQUIRE(again.test.questions.size() == result.test.questions.size());
    for (std::size_t i = 0; i < again.test.questions.size(); ++i) {
        const Authored_Question& a = result.test.questions[i];
        const Authored_Question& b = again.test.questions[i];
        FUZZ_REQUIRE(a.answers == b.answers && a.right == b.right && a.weight == b.weight);
        FUZZ_REQUIRE(a.text == b.text && a.explanation == b.explanation);
    }
    return 0;
}
