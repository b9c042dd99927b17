// A test as GIFT text. Everything is written so that the import reads it back unchanged: the
// test's data and instructions as data lines in comments, the texts escaped, the explanation as the
// general feedback (its first line restates the right answer, so the import adds none), the weight
// as a comment line before its question.

#include "content/authored_test.h"
#include "content/question_import.h"

#include <QRegularExpression>

#include <algorithm>

namespace kvizbor {
namespace {

QString escaped(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        // A colon only needs its escape where two of them would open a title.
        const bool colons =
            c == u':' && (text.mid(at - 1, 1) == u":" || text.mid(at + 1, 1) == u":");
        if (QStringView(u"~=#{}\\").contains(c) || colons)
            result += u'\\';
        result += c;
    }
    return result;
}

// A text that starts like a format marker gets [plain] before it, so that the marker is read as
// text.
QString as_text(const QString& text)
{
    return starts_with_format_marker(text) ? QStringLiteral("[plain]") + text : text;
}

// The percentages that make the right answers together worth 100 % and any wrong mark cost
// the question: the program grades a multiple-answer question as all or nothing.
QString percentage(int right_count)
{
    return QString::number(100.0 / right_count, 'f', 5)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

bool is_true_false(const Authored_Question& question)
{
    return question.answers == QStringList{QStringLiteral("Вярно"), QStringLiteral("Невярно")} &&
           question.right.size() == 2 && question.right[0] != question.right[1];
}

QString answers_block(const Authored_Question& question)
{
    QString block = QStringLiteral(" {\n");
    if (is_true_false(question)) {
        block += question.right[0] ? QStringLiteral("TRUE\n") : QStringLiteral("FALSE\n");
    } else {
        const auto right_count =
            int(std::count(question.right.begin(), question.right.end(), true));
        for (qsizetype i = 0; i < question.answers.size(); ++i) {
            const bool right = question.right[std::size_t(i)];
            const QString& answer = question.answers[i];
            // "=a -> b" would read as matching and "=%x" as a percentage: such answers carry
            // their percentage.
            const bool plain_mark =
                !answer.startsWith(u'%') && !answer.contains(QLatin1StringView("->"));
            QString mark;
            if (right_count == 1 && plain_mark)
                mark = right ? QStringLiteral("=") : QStringLiteral("~");
            else if (right_count == 1)
                mark = right ? QStringLiteral("~%100%") : QStringLiteral("~%0%");
            else
                mark = right ? QStringLiteral("~%") + percentage(right_count) + u'%'
                             : QStringLiteral("~%-100%");
            block += QStringLiteral("  ") + mark + as_text(escaped(answer)) + u'\n';
        }
    }
    if (!question.explanation.isEmpty()) {
        QStringList lines;
        for (const QString& line : question.explanation)
            lines.append(escaped(line));
        block += QStringLiteral("  ####") + as_text(lines.join(QStringLiteral("\\n"))) + u'\n';
    }
    return block + QStringLiteral("}\n");
}

} // namespace

QString gift_text(const Authored_Test& test)
{
    // The test's data as comment lines, which every GIFT reader passes over and the import reads.
    // The import adds the blank before "Версия" to a subject without one; a subject that ends
    // with more than one keeps them all.
    QString subject = test.subject;
    if (subject.endsWith(u' ') && !subject.chopped(1).endsWith(u' '))
        subject.chop(1);
    QString text = QStringLiteral("// Тест на kvizbor: редовете // kvizbor-...: са данните му.\n"
                                  "// kvizbor-subject: %1\n// kvizbor-topic: %2\n"
                                  "// kvizbor-author: %3\n// kvizbor-code: %4\n")
                       .arg(subject, test.topic, test.author, test.Test_Id);
    for (const QString& instruction : test.instructions)
        text += QStringLiteral("// kvizbor-instruction: ") + instruction + u'\n';
    for (std::size_t i = 0; i < test.questions.size(); ++i) {
        const Authored_Question& question = test.questions[i];
        text += u'\n';
        if (question.weight != u"1")
            text += QStringLiteral("// weight: ") + question.weight + u'\n';
        text += QStringLiteral("::Въпрос %1::[plain]").arg(i + 1) + escaped(question.text) +
                answers_block(question);
    }
    return text;
}

} // namespace kvizbor
