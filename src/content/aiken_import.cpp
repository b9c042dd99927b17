// The Aiken reader: a question's lines, its options A. to F. (or A) to F)) and one ANSWER line.

#include "content/import_reading.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace kvizbor::import_reading {

// Turns the lines of an Aiken file into questions in one pass, holding one unfinished question in
// open and its text lines in text. Text opens a question, options add to it and an ANSWER line
// closes it. Option and ANSWER lines count as such only while a question is open; otherwise they
// become question text. Blank lines separate nothing. A fault goes to the importer and reading
// goes on, so a faulty question still ends up in the result.
std::vector<Read_Question> read_aiken(Importer& importer, const std::vector<Source_Line>& lines)
{
    // The letter's mark needs a blank after it unless the line ends there: "B. Text" and "B)" are
    // options, the second an empty one, but "B.Text" is read as question text.
    static const QRegularExpression option(QStringLiteral("^([A-Za-z])[.)](?:\\s+(.*)|$)"));
    static const QRegularExpression answer_line(QStringLiteral("^ANSWER\\s*:\\s*(.*)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    std::vector<Read_Question> questions;
    std::optional<Read_Question> open;
    QStringList text;
    // The ANSWER line is the question's only right answer: a missing or a wrong letter is
    // the one fault about it.
    const auto close = [&](bool answered) {
        Authored_Question& q = open->question;
        q.text = text.join(u' ');
        // A question closed without ANSWER has no entries in right yet; it needs one for each
        // answer, all false.
        if (!answered)
            q.right.assign(q.answers.size(), false);
        check_answers(importer, *open, false);
        if (std::find(q.right.begin(), q.right.end(), true) != q.right.end())
            q.explanation.append(restatement(q));
        questions.push_back(*open);
        open.reset();
        text.clear();
    };
    for (const Source_Line& line : lines) {
        const QString trimmed = line.text.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QRegularExpressionMatch is_option = option.match(trimmed);
        const QRegularExpressionMatch is_answer = answer_line.match(trimmed);
        if (open && is_answer.hasMatch()) {
            Authored_Question& q = open->question;
            const QString letter = is_answer.captured(1).trimmed().toUpper();
            // "c" becomes "C" and gives 2; "B." or nothing has the wrong length and gives -1; a
            // digit comes out negative.
            const qsizetype chosen = letter.size() == 1 ? letter[0].unicode() - u'A' : -1;
            q.right.assign(q.answers.size(), false);
            // The message names the last option's letter, D for four answers; max keeps it at A
            // when there are none.
            if (chosen >= 0 && chosen < q.answers.size())
                q.right[chosen] = true;
            else
                importer.fault(
                    line.number,
                    QStringLiteral("след ANSWER: стои буквата на верния отговор, от "
                                   "A до %1")
                        .arg(QChar(char16_t(u'A' + std::max<qsizetype>(q.answers.size(), 1) - 1))));
            open->last_line = line.number;
            close(true);
            continue;
        }
        if (open && is_option.hasMatch()) {
            Authored_Question& q = open->question;
            const QChar expected(char16_t(u'A' + q.answers.size()));
            if (is_option.captured(1).toUpper() != expected) {
                importer.fault(line.number,
                               QStringLiteral("очаква се отговор %1 (отговорите са A., B., C. ... "
                                              "или A), B), C) ... подред)")
                                   .arg(expected));
                open->runnable = false;
            }
            // Added even when its letter was wrong, because the expected letter goes by the count:
            // after A and C the next one expected is C.
            q.answers.append(is_option.captured(2).trimmed());
            open->last_line = line.number;
            if (q.answers.size() == 1)
                open->block_line = line.number; // faults about the answers name the first
            continue;
        }
        if (open && !open->question.answers.isEmpty()) {
            // A new question starts before the last one got its ANSWER line.
            importer.fault(open->question.line,
                           QStringLiteral("въпросът няма ред ANSWER: с буквата на верния "
                                          "отговор"));
            // There is no continue after this: the current line goes on to open the next question.
            close(false);
        }
        if (!open) {
            open = Read_Question{};
            open->question.line = line.number;
            open->block_line = line.number;
        }
        text.append(trimmed);
        open->last_line = line.number;
    }
    if (open) {
        importer.fault(open->question.line,
                       QStringLiteral("въпросът няма ред ANSWER: с буквата на верния отговор"));
        close(false);
    }
    return questions;
}

} // namespace kvizbor::import_reading
