#pragma once
// A test as a teacher writes it in a question file (GIFT or Aiken): what kvizbor-bank import
// reads, writes as a bank folder and exports back. Only what both sides hold: the test's data,
// and for every question its text, answers, right answers, weight and explanation lines.

#include "content/question_bank.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kvizbor {

struct Authored_Question {
    int line = 0; // where the question starts in its source file; 0 for a bank's question
    QString text; // one line
    QStringList answers;
    std::vector<bool> right;              // one for each answer
    QString weight = QStringLiteral("1"); // digits, with a point for a fraction
    QStringList explanation;              // item 1 onward of the question's Text_Opis
    QByteArray picture;                   // the question's picture file (JPEG or PNG); empty: none
};

struct Authored_Test {
    QString subject; // ends with a blank: the window caption goes on with "Версия 1.36"
    QString topic;
    QString author;
    QString Test_Id;
    QStringList instructions;
    std::vector<Authored_Question> questions;
};

// The instructions a test gets when its author gives none.
QStringList default_instructions();

// The key of the bank format: one "1" or "0" for each answer up to six, then "0" (an argument
// only when the configuration asks for it).
QString answer_key(const std::vector<bool>& right);

// Writes bytes as the file at path, whole or not at all, with the permissions when given; gives
// false with the reason when it cannot.
bool write_file(const QString& path, const QByteArray& bytes, QString& reason,
                std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Writes test as a new bank folder, which must not exist yet or be empty. The bank is written
// beside it first and checked; only a bank that check_bank accepts takes the folder's name.
// effects is the reveal-effects file the bank gets. Gives the faults; empty when written.
std::vector<Bank_Error> write_bank_folder(const Authored_Test& test, const QByteArray& effects,
                                          const QString& folder);

// The test a loaded bank holds, to write it as a question file.
Authored_Test authored_from_bank(const Question_Bank& bank);

// The test as GIFT text that import reads back to the same test: its data and instructions (as
// "// kvizbor-topic: ..." comment lines, which other GIFT readers pass over), and the same texts,
// keys, weights and explanations (UTF-8, LF line ends). Question titles name the questions by
// their number.
QString gift_text(const Authored_Test& test);

} // namespace kvizbor
