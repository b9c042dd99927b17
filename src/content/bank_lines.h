#pragma once
// The line reader of the bank format: cuts one bank file into its sections of list items and
// named fields, with the line of each, and names every line it cannot read. What the sections
// must hold is the bank checks' business (bank_loader.cpp), not this reader's.

#include "content/question_bank.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace kvizbor::bank_text {

constexpr int Most_Effects = 30;

inline const QString Test_File = QStringLiteral("test.txt");
inline const QString Effects_File = QStringLiteral("effects.txt");

enum class File_Kind { Test, Question, Effects };
enum class Section_Kind { List, Fields };

// One kind of section: a list of items or a set of named fields. A numbered section names its
// list, [List_awtori(1)]; an unnumbered one belongs to the file's entry (0 in test.txt, q in qNN).
struct Section_Rule {
    const char16_t* name;
    Section_Kind kind;
    int highest_number; // -1: written without a number
    std::array<const char16_t*, 2> fields;
    bool in_test, in_question, in_effects;
};

struct Located {
    QString text;
    int line = 0;
};

struct Section {
    const Section_Rule* rule = nullptr;
    int number = -1;
    int line = 0;
    std::vector<Located> items;
    std::map<QString, Located> fields;

    QStringList texts() const
    {
        QStringList result;
        result.reserve(static_cast<qsizetype>(items.size())); // the bank keeps the lists
        for (const Located& item : items)
            result.append(item.text);
        return result;
    }
    const Located* field(const QString& name) const
    {
        const auto found = fields.find(name);
        return found == fields.end() ? nullptr : &found->second;
    }
};

struct Parsed_File {
    QString path;
    std::vector<Section> sections;

    const Section* find(QStringView name, int number = -1) const
    {
        for (const Section& section : sections)
            if (name == section.rule->name && section.number == number)
                return &section;
        return nullptr;
    }
};

// "[Name]" or "[Name(n)]".
QString section_title(QStringView name, int number);

bool is_digit(QChar c);

// The value of one to nine digits and nothing else; none for any other text.
std::optional<int> whole_number(QStringView text);
bool is_whole_number(QStringView text);

// The sections of one file's bytes (UTF-8, a byte order mark and CR LF allowed); every line that
// cannot be read is a fault at its line, and reading goes on after it.
Parsed_File read_bank_text(QByteArrayView content, const QString& path, File_Kind kind,
                           std::vector<Bank_Error>& faults);

} // namespace kvizbor::bank_text
