#pragma once
// A test as a teacher writes it, made into the files of a bank folder in memory: what
// write_bank_folder writes and what check_bank checks without a folder. Each line of the files
// remembers which part of the test it came from, so that a fault that names a file and a line
// can be shown beside the field it concerns.

#include "content/authored_test.h"
#include "content/question_bank.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace kvizbor {

// The parts of a test that a bank line can come from.
enum class Authored_Field {
    Subject,
    Topic,
    Author,
    Test_Id,
    Question_Count,
    Answer_Count,
    Instructions,
    Text,
    Answers, // the question's answers as a whole (index is 0)
    Answer,  // one answer, index from 0
    Right,   // which answers are right
    Weight,
    Explanation,
    Picture,
    Other,
};

struct Authored_Place {
    int question = 0; // from 1; 0 for the test as a whole
    Authored_Field field = Authored_Field::Other;
    int index = 0; // the answer, from 0
    friend bool operator==(const Authored_Place&, const Authored_Place&) = default;
};

struct Written_Bank {
    Bank_Files files;                                        // named under root
    std::map<QString, std::map<int, Authored_Place>> places; // file name, line: its part
};

// The bank files of test, with effects as its effects.txt; root names the folder in faults.
Written_Bank written_bank(const Authored_Test& test, const QByteArray& effects,
                          const QString& root);

// Where a fault of check_bank on written.files lies in the test: by its file and line, else by
// its file (a question's file or picture), else the test as a whole.
Authored_Place place_of(const Written_Bank& written, const Bank_Error& fault);

// The file name a question's picture gets in the bank: pictures/W07.png or pictures/W07.jpg
// (any bytes that are no PNG are named as JPEG, and check_bank says what they are).
QString picture_file_name(int question, const QByteArray& picture);

} // namespace kvizbor
