#pragma once
// The embedded test: numbered lists of text items and two picture sets, loaded from a bank
// folder (the compiled-in ":/bank" or a real folder) and the test metadata made from them.
// Reading an item that a list lacks gives the empty text; only the argument items change during
// a run, in memory. Nothing here writes to storage, decodes a picture or touches a widget.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kvizbor {

enum class List_Family { List_awtori, Text_wyp, Distrak, Text_Opis, Otgowori, Rev_Graf };
enum class Picture_Set { Test_GraW, Test_GraO };

class Question_Bank {
public:
    QString item(List_Family family, int entry, int item) const;
    // The number of items the list really has; 0 for a list the bank lacks.
    int item_count(List_Family family, int entry) const;

    // Replaces item 7 of Distrak(q), the question's Answer_Slot; a shorter list grows to 8 items.
    void set_argument(int q, const QString& text);

    // The number that item e of the set's Grafika_Spi(0) holds, rounded to a whole number (a
    // positive fraction still gives 1); 0 when the item is missing or not a number.
    int picture_kind(Picture_Set set, int entry) const;
    // The encoded picture file (JPEG or PNG) of entry e of the set; empty when there is none.
    QByteArray picture(Picture_Set set, int entry) const;

    // Building, for the loader.
    void set_list(List_Family family, int entry, QStringList items);
    void set_picture_kinds(Picture_Set set, QStringList items);
    void set_picture(Picture_Set set, int entry, QByteArray encoded);

private:
    std::map<std::pair<List_Family, int>, QStringList> lists_;
    std::map<Picture_Set, QStringList> picture_kinds_;
    std::map<std::pair<Picture_Set, int>, QByteArray> pictures_;
};

struct Bank_Error {
    QString file; // path of the faulty file
    int line = 0; // 1-based, 0 when the fault is not on one line (a missing or unreadable file)
    QString text; // what is wrong, for a teacher, in Bulgarian
};

// "FILE:LINE: text", or "FILE: text" when the fault is not on one line.
QString error_text(const Bank_Error& error);

// The files of a bank read into memory, from a folder or from a packed program: the .txt files
// of the top folder and every file of pictures/, by their names inside the bank ("test.txt",
// "pictures/W00.jpg").
struct Bank_Files {
    QString root;       // the folder or the packed program, for messages
    bool found = false; // false: the folder does not exist
    std::map<QString, QByteArray> files;
    std::map<QString, QString> unreadable; // name and the reason it could not be read

    // The names of the files (readable or not) directly in folder ("" for the top), sorted.
    QStringList names(const QString& folder) const;
};

Bank_Files read_bank_folder(const QString& folder);
std::optional<Question_Bank> load_bank(const Bank_Files& files, Bank_Error* error);
std::vector<Bank_Error> check_bank(const Bank_Files& files);

// Loads and validates a bank folder: a real folder or the compiled-in ":/bank".
// Returns nothing and fills error (when given) with the first fault when the bank is faulty.
std::optional<Question_Bank> load_bank(const QString& folder, Bank_Error* error);

// Every fault of a bank folder, in file and line order; empty for a sound bank.
std::vector<Bank_Error> check_bank(const QString& folder);

// The folder of the bank compiled into the program.
inline const QString compiled_bank_folder = QStringLiteral(":/bank");

// A question's weight as a bank holds it: a whole number of up to nine digits, or two joined by
// a point.
bool is_weight(QStringView text);

// A test code names the test's files: up to 30 Latin letters, digits, "_" and "-".
bool is_valid_test_id(const QString& id);

// Metadata item 0 to 5 of List_awtori(0), with the counts clamped.
struct Test_Info {
    QString subject;
    QString topic;
    QString author;
    QString Test_Id;                 // upper-cased identifier that names every file
    std::uint8_t Question_Count = 5; // 5 to 70
    std::uint8_t Answer_Count = 2;   // 2 to 6
};

// Counts: the leading number of the item, rounded half to even, then clamped.
Test_Info make_test_info(const Question_Bank& bank);

} // namespace kvizbor
