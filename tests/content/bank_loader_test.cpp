// The bank folder format: what a teacher writes is what the program reads, item for item, and
// every fault names its file and line. Each test writes a small bank into a temporary folder.

#include "support/qstring_printer.h"

#include "content/question_bank.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace kvizbor;

namespace {

// Line numbers in the fault table below refer to these texts.
const QByteArray sound_test = "[List_awtori(0)]\n" // 1
                              "\"Предмет \"\n"     // 2
                              "|Тема\n"            // 3
                              "|Автор\n"           // 4
                              "|proba_1\n"         // 5
                              "|5\n"               // 6
                              "|4\n"               // 7
                              "[List_awtori(1)]\n" // 8
                              "|Указание\n";       // 9

// The first item under [Text_wyp] and [Distrak] is left empty, so the item number equals the
// answer number: "|а" is item 1 and "|г" item 4. The key has 7 characters and marks answer 1. A
// line added or removed here shifts the line numbers in the fault table.
const QByteArray sound_question = "# Въпрос\n"          // 1
                                  "[Text_wyp]\n"        // 2
                                  "|\n"                 // 3
                                  "|Въпрос?\n"          // 4
                                  "[Distrak]\n"         // 5
                                  "|\n"                 // 6
                                  "|а\n"                // 7
                                  "|б\n"                // 8
                                  "|в\n"                // 9
                                  "|г\n"                // 10
                                  "[Otgowori]\n"        // 11
                                  "key = \"1000000\"\n" // 12
                                  "weight = \"1\"\n";   // 13

// Entry 0 alone is enough while no question has a Test_GraO picture. Once one does, the loader
// also asks for [Rev_Graf(1)], as a case in the fault table shows.
const QByteArray sound_effects = "[Rev_Graf(0)]\n" // 1
                                 "|30\n";          // 2

// The 8-byte PNG signature followed by plain text. The loader accepts this as a picture, so the
// tests need no real image.
const QByteArray png_bytes = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray("rest of a picture");

// An effect list: ten grid lines (steps 1 to 100 in the order given) and a description.
QByteArray effect(int number, std::vector<int> steps, const QByteArray& description)
{
    // Ten full rows put the header on the first line of the returned text, the grid on the next
    // ten and the description on the twelfth.
    QByteArray text = "[Rev_Graf(" + QByteArray::number(number) + ")]\n";
    // A last row may be short: 99 steps give nine rows of ten and one of nine, and std::min keeps
    // the inner loop within the vector.
    for (std::size_t row = 0; row < steps.size(); row += 10) {
        // A line that starts with ':' holds several items parted by blanks, so a row of ten
        // numbers becomes ten list items.
        text += ':';
        for (std::size_t i = row; i < std::min(row + 10, steps.size()); ++i)
            text += ' ' + QByteArray::number(steps[i]);
        text += '\n';
    }
    // The description must bring its own item mark, as in "|описание". A bare "|" adds an empty
    // item. With 100 steps the list then has 101 items.
    return text + description + '\n';
}

// Counts down, so that tile i gets step 100 - i: tile 0 has step 100, tile 12 has step 88 and tile
// 99 has step 1. Each step from 1 to 100 occurs once.
std::vector<int> steps_in_order()
{
    std::vector<int> steps;
    for (int step = 100; step >= 1; --step)
        steps.push_back(step);
    return steps;
}

// A sound bank in a temporary folder of its own. Tests spoil or extend it with write() and
// remove(), then load it. The folder goes away with the object, so the object must outlive each
// use of path().
class Bank_Folder {
public:
    Bank_Folder()
    {
        write(QStringLiteral("test.txt"), sound_test);
        // Five question files, because the fifth item of sound_test says 5. A different number in
        // one place alone makes a faulty bank.
        for (int q = 1; q <= 5; ++q)
            write(QStringLiteral("q0%1.txt").arg(q), sound_question);
        write(QStringLiteral("effects.txt"), sound_effects);
    }

    QString path() const { return dir_.path(); }
    // Gives empty bytes when the file cannot be opened. In apply() the search for "from" then
    // fails, which shows up as a test failure.
    QByteArray read(const QString& name) const
    {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& content) const
    {
        // Makes the subfolder for names such as "pictures/W04.png", as QFile does not create
        // folders. For a name without a folder the path already exists and nothing changes.
        QDir(dir_.path()).mkpath(QFileInfo(dir_.filePath(name)).path());
        QFile file(dir_.filePath(name));
        // A gtest ASSERT needs a function that returns void, and it leaves only write(), not the
        // calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed and flushed when it goes out of scope, so a load after write()
        // returns finds the whole content.
        file.write(content);
    }
    void remove(const QString& name) const { QFile::remove(dir_.filePath(name)); }

    // For banks that ought to be sound. On a fault it records a failure with the fault's text and
    // returns an empty bank, so the caller's own checks still run. Tests that expect a fault call
    // check_bank() or load_bank() themselves.
    Question_Bank load() const
    {
        Bank_Error error;
        const std::optional<Question_Bank> bank = load_bank(path(), &error);
        EXPECT_TRUE(bank) << error_text(error).toStdString();
        return bank.value_or(Question_Bank());
    }

private:
    QTemporaryDir dir_;
};

// One change to the sound bank: replace the first "from" in the file by "to"; with no "from"
// the file gets "to" as its whole text; with no "to" it is deleted.
struct Edit {
    const char* file;
    std::optional<QByteArray> from;
    // Empty text and no text differ: "" cuts "from" out and keeps the file, while std::nullopt
    // deletes the file.
    std::optional<QByteArray> to;
};

void apply(const Bank_Folder& bank, const Edit& edit)
{
    const QString name = QString::fromUtf8(edit.file);
    // Tested before "from", so an edit with neither text deletes the file and never reaches
    // *edit.to.
    if (!edit.to)
        return bank.remove(name);
    if (!edit.from)
        return bank.write(name, *edit.to);
    QByteArray text = bank.read(name);
    const qsizetype at = text.indexOf(*edit.from);
    // Without this check a mistyped "from" would leave the bank sound, and the case would fail
    // with no hint of the reason.
    ASSERT_GE(at, 0) << edit.from->constData();
    bank.write(name, text.replace(at, edit.from->size(), *edit.to));
}

// One way to spoil the sound bank and the fault that must be reported for it. The edits are
// applied in order to a fresh folder.
struct Fault_Case {
    std::vector<Edit> edits;
    const char* file; // the faulty file, relative to the bank folder
    // Counted in the file as it is after the edits; 0 means the fault concerns the file as a
    // whole, such as a missing file or section.
    int line;
    const char* message_part;
};

} // namespace

TEST(content_loader, sound_bank_loads_without_faults)
{
    const Bank_Folder folder;
    EXPECT_TRUE(check_bank(folder.path()).empty());
    const Question_Bank bank = folder.load();
    // The trailing blank survives because the item is written in quotes.
    EXPECT_EQ(bank.item(List_Family::List_awtori, 0, 0), u"Предмет ");
    // For the lists of a question file the second argument is the question number, so this reads
    // q03.txt.
    EXPECT_EQ(bank.item(List_Family::Distrak, 3, 4), u"г");
}

TEST(content_loader, items_come_back_exactly_as_written)
{
    const Bank_Folder folder;
    // Covers the three ways to write an item: '|' takes the rest of the line, quotes protect
    // blanks at the end, and ':' splits at blanks. The [Distrak] list thus has six items: "", "а",
    // "б  ", "в", "5" and "6", since the note does not count.
    folder.write(QStringLiteral("q01.txt"), "[Text_wyp]\n"
                                            "|\n"
                                            "|  Въпрос с два интервала отпред\n"
                                            "[Distrak]\n"
                                            "# a note inside a list is no item\n"
                                            "|\n"
                                            "|а\n"
                                            "\"б  \"\n"
                                            "|в\n"
                                            ": 5   6\n"
                                            "[Text_Opis]\n"
                                            "\" \"\n"
                                            "|Верен отговор: а\n"
                                            "|\t|таб и черта\n"
                                            "[Otgowori]\n"
                                            "key = \"100000 \"\n"
                                            "weight = \"0.5\"\n");
    // The copy is needed because replace() changes the array in place and sound_question is const.
    folder.write(QStringLiteral("q02.txt"),
                 "\xEF\xBB\xBF" + QByteArray(sound_question).replace("\n", "\r\n"));
    folder.write(QStringLiteral("q04.txt"), sound_question + "[Grafika_Spi]\nTest_GraW = \"1\"\n");
    folder.write(QStringLiteral("pictures/W04.png"), png_bytes);
    const Question_Bank bank = folder.load();

    EXPECT_EQ(bank.item(List_Family::Text_wyp, 1, 1), u"  Въпрос с два интервала отпред");
    const QStringList answers = {u""_qs, u"а"_qs, u"б  "_qs, u"в"_qs, u"5"_qs, u"6"_qs};
    ASSERT_EQ(bank.item_count(List_Family::Distrak, 1), answers.size());
    for (int i = 0; i < answers.size(); ++i)
        EXPECT_EQ(bank.item(List_Family::Distrak, 1, i), answers[i]) << i;
    // Reading past either end of a list gives an empty string, so callers need not check
    // item_count() first.
    EXPECT_EQ(bank.item(List_Family::Distrak, 1, 7), u"") << "beyond a short list";
    EXPECT_EQ(bank.item(List_Family::Distrak, 1, -1), u"");
    EXPECT_EQ(bank.item(List_Family::Text_Opis, 1, 0), u" ");
    // Only the first '|' is the item mark; the tab and the second '|' belong to the text.
    EXPECT_EQ(bank.item(List_Family::Text_Opis, 1, 2), u"\t|таб и черта");
    // Otgowori turns the question files around: list 0 gathers the keys and list 1 the weights,
    // with the question number as item number.
    EXPECT_EQ(bank.item(List_Family::Otgowori, 0, 1), u"100000 ")
        << "a blank 7th character is kept";
    EXPECT_EQ(bank.item(List_Family::Otgowori, 1, 1), u"0.5");

    EXPECT_EQ(bank.item(List_Family::Text_wyp, 2, 1), u"Въпрос?") << "BOM and CR LF are not text";
    EXPECT_EQ(bank.item_count(List_Family::Distrak, 2), 5);
    EXPECT_EQ(bank.item_count(List_Family::Text_Opis, 3), 0) << "a list the file does not have";
    // Item 0 is present though no question has that number, so five questions give six items.
    EXPECT_EQ(bank.item_count(List_Family::Otgowori, 0), 6) << "entries 0 to 5";
    EXPECT_EQ(bank.item(List_Family::Otgowori, 0, 0), u"") << "test.txt wrote no note";
    EXPECT_EQ(bank.item_count(List_Family::Rev_Graf, 0), 1);

    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraW, 4), 1);
    EXPECT_EQ(bank.picture(Picture_Set::Test_GraW, 4), png_bytes);
    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraW, 3), 0) << "no [Grafika_Spi]";
    EXPECT_TRUE(bank.picture(Picture_Set::Test_GraO, 4).isEmpty());
}

// The blanks the reader allows: space, tab, vertical tab, form feed and carriage return, and
// nothing else (a no-break space is text).
TEST(content_loader, headers_fields_and_values_allow_blanks_where_the_format_does)
{
    const Bank_Folder folder;
    // The literals are split after \x0B and \x0C because a hex escape swallows every hex digit
    // that follows: "\x0B2" would be a single escape, not a vertical tab and a 2. The second
    // header also has a byte order mark in front of it, in the middle of the file.
    folder.write(QStringLiteral("q01.txt"), "[Text_wyp]\t \r\n"
                                            "|\n"
                                            "|Въпрос?\n"
                                            "\xEF\xBB\xBF[Distrak]\n"
                                            "|\n"
                                            ":\t1\x0B"
                                            "2\x0C"
                                            "3\r\r\n"
                                            ": а\xC2\xA0б  \n"
                                            "[Otgowori]\n"
                                            "key=\"1000000\"\n"
                                            "weight\t=\t\"0.5\" \t\n");
    const Question_Bank bank = folder.load();
    // The no-break space does not split the last item, so "а" and "б" stay together, while the two
    // ordinary blanks behind them are dropped.
    const QStringList answers = {u""_qs, u"1"_qs, u"2"_qs, u"3"_qs, u"а\u00A0б"_qs};
    ASSERT_EQ(bank.item_count(List_Family::Distrak, 1), answers.size());
    for (int i = 0; i < answers.size(); ++i)
        EXPECT_EQ(bank.item(List_Family::Distrak, 1, i), answers[i]) << i;
    EXPECT_EQ(bank.item(List_Family::Otgowori, 0, 1), u"1000000");
    EXPECT_EQ(bank.item(List_Family::Otgowori, 1, 1), u"0.5");
}

TEST(content_loader, argument_replaces_item_7_even_of_a_short_list)
{
    const Bank_Folder folder;
    Question_Bank bank = folder.load();
    ASSERT_EQ(bank.item_count(List_Family::Distrak, 1), 5);
    // The list has items 0 to 4, so storing item 7 makes it grow to 8 items; 5 and 6 are filled
    // with empty strings and the earlier items stay.
    bank.set_argument(1, QStringLiteral("защото"));
    EXPECT_EQ(bank.item_count(List_Family::Distrak, 1), 8);
    EXPECT_EQ(bank.item(List_Family::Distrak, 1, 4), u"г");
    EXPECT_EQ(bank.item(List_Family::Distrak, 1, 6), u"");
    EXPECT_EQ(bank.item(List_Family::Distrak, 1, 7), u"защото");
}

TEST(content_loader, a_complete_effect_list_is_accepted)
{
    const Bank_Folder folder;
    // Entry 0 starts with the number of effect lists, here 1, and may carry a further item as a
    // note.
    folder.write(QStringLiteral("effects.txt"),
                 "[Rev_Graf(0)]\n|1\n|бележка\n" + effect(1, steps_in_order(), "|отдолу нагоре"));
    folder.write(QStringLiteral("q02.txt"), sound_question + "[Grafika_Spi]\nTest_GraO = \"1\"\n");
    // Starts with the bytes of a JPEG file. The blank after \xE0 ends the escape; without it the
    // letter a would be read as one more hex digit.
    folder.write(QStringLiteral("pictures/O02.jpg"), "\xFF\xD8\xFF\xE0 a JPEG");
    const Question_Bank bank = folder.load();
    // 100 steps and the description, which is item 100.
    ASSERT_EQ(bank.item_count(List_Family::Rev_Graf, 1), 101);
    EXPECT_EQ(bank.item(List_Family::Rev_Graf, 1, 0), u"100");
    EXPECT_EQ(bank.item(List_Family::Rev_Graf, 1, 99), u"1");
    EXPECT_EQ(bank.item(List_Family::Rev_Graf, 1, 100), u"отдолу нагоре");
    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraO, 2), 1);
}

TEST(content_loader, faults_name_file_and_line)
{
    std::vector<int> repeated = steps_in_order();
    repeated[13] = repeated[12]; // tile 13, on the second grid line, repeats step 88 of tile 12
    const QByteArray twice = "[Rev_Graf(0)]\n|30\n" + effect(1, repeated, "|описание");
    std::vector<int> short_grid = steps_in_order();
    short_grid.pop_back();
    const QByteArray ninety_nine = "[Rev_Graf(0)]\n|30\n" + effect(1, short_grid, "|описание");
    const QByteArray undescribed = "[Rev_Graf(0)]\n|30\n" + effect(1, steps_in_order(), "|");
    // Entry 0 announces one effect list, so list 2 lies past the last.
    const QByteArray beyond = "[Rev_Graf(0)]\n|1\n" + effect(2, steps_in_order(), "|описание");
    const QByteArray with_picture = sound_question + "[Grafika_Spi]\nTest_GraO = \"1\"\n";

    const std::vector<Fault_Case> cases = {
        {{{"q01.txt", "[Distrak]", "[Frage]"}}, "q01.txt", 5, "непознат раздел [Frage]"},
        {{{"q01.txt", "# Въпрос", "|x"}}, "q01.txt", 1, "ред извън раздел"},
        {{{"test.txt", "[List_awtori(1)]", "[List_awtori(2)]"}}, "test.txt", 8, "номер от 0 до 1"},
        {{{"test.txt", "[List_awtori(1)]", "[List_awtori]"}}, "test.txt", 8, "номер от 0 до 1"},
        {{{"q01.txt", "[Text_wyp]", "[Text_wyp(1)]"}}, "q01.txt", 2, "без номер"},
        {{{"q01.txt", "[Text_wyp]", "[Text wyp]"}}, "q01.txt", 2, "в квадратни скоби"},
        {{{"q01.txt", "[Text_wyp]", "[Text_wyp] x"}}, "q01.txt", 2, "в квадратни скоби"},
        {{{"test.txt", "[List_awtori(1)]", "[List_awtori(1) ]"}},
         "test.txt",
         8,
         "в квадратни скоби"},
        {{{"test.txt", "[List_awtori(1)]", "[List_awtori(0001)]"}},
         "test.txt",
         8,
         "в квадратни скоби"},
        {{{"test.txt", "[List_awtori(1)]", "[List_awtori()]"}}, "test.txt", 8, "в квадратни скоби"},
        {{{"q01.txt", "[Otgowori]", "[Rev_Graf(1)]"}}, "q01.txt", 11, "мястото му е в effects.txt"},
        {{{"q01.txt", "[Otgowori]", "[Distrak]\n|x\n[Otgowori]"}},
         "q01.txt",
         11,
         "разделът [Distrak] се повтаря: вече е започнат на ред 5"},
        {{{"effects.txt", "|30", "|30\n[Rev_Graf(31)]"}}, "effects.txt", 3, "номер от 0 до 30"},
        {{{"q01.txt", "\"1000000\"", "\"100000\""}}, "q01.txt", 12, "точно 7 знака"},
        {{{"q01.txt", "\"1000000\"", "\"10000000\""}}, "q01.txt", 12, "точно 7 знака"},
        {{{"q01.txt", "\"1000000\"", "\"1200000\""}}, "q01.txt", 12, "точно 7 знака"},
        {{{"q01.txt", "\"1000000\"", "\"0000100\""}}, "q01.txt", 12, "след 4-ия"},
        {{{"q01.txt", "\"1000000\"", "\"0000000\""}}, "q01.txt", 12, "нито един верен отговор"},
        {{{"q01.txt", "weight = \"1\"", "weight = \"1,5\""}}, "q01.txt", 13, "тежестта"},
        {{{"q01.txt", "weight = \"1\"", ""}}, "q01.txt", 11, "липсва ключът или тежестта"},
        {{{"q01.txt", "weight = \"1\"", "weight = \"1\"\nweight = \"2\""}},
         "q01.txt",
         14,
         "полето weight се повтаря"},
        {{{"q01.txt", "weight = \"1\"", "weight = \"1\"\nnote = \"x\""}},
         "q01.txt",
         14,
         "непознато поле note"},
        {{{"q01.txt", "key = \"1000000\"", "key: 1000000"}}, "q01.txt", 12, "полета от вида"},
        {{{"q01.txt", "weight = \"1\"", "weight = \"1\" x"}}, "q01.txt", 13, "полета от вида"},
        {{{"q01.txt", "weight = \"1\"", "weight = \""}}, "q01.txt", 13, "полета от вида"},
        {{{"q01.txt", "weight = \"1\"", "weight \"1\""}}, "q01.txt", 13, "полета от вида"},
        {{{"q01.txt", "|а", "\"а"}}, "q01.txt", 7, "затварящата кавичка"},
        {{{"q01.txt", "|а", "а"}}, "q01.txt", 7, "елемент на списък започва с |"},
        {{{"q01.txt", "|б", "|\xC3\x28"}}, "q01.txt", 8, "UTF-8"},
        {{{"q01.txt", "|Въпрос?", "|"}}, "q01.txt", 2, "текстът на въпроса"},
        {{{"q01.txt", "[Distrak]", "[Text_Opis]"}}, "q01.txt", 0, "липсва разделът [Distrak]"},
        {{{"q01.txt", "|в", "|  "}}, "q01.txt", 9, "отговор 3 е празен"},
        {{{"q01.txt", "|г", "|"}}, "q01.txt", 10, "отговор 4 е празен"},
        {{{"test.txt", "|4\n", ""}}, "test.txt", 1, "точно 6 елемента"},
        {{{"test.txt", "|proba_1", "|проба 1"}}, "test.txt", 5, "кодът на теста"},
        {{{"q01.txt", "|г\n", "|г\n|5\n|6\n|π е около 3.14\n"}},
         "q01.txt",
         13,
         "знакът „π“ (U+03C0) не може да се запише в кодировка windows-1251"},
        {{{"test.txt", "|5", "|5 въпроса"}}, "test.txt", 6, "от 5 до 70"},
        {{{"test.txt", "|5", "|71"}}, "test.txt", 6, "от 5 до 70"},
        {{{"test.txt", "|5", "|4"}}, "test.txt", 6, "от 5 до 70"},
        {{{"test.txt", "|4", "|7"}}, "test.txt", 7, "от 2 до 6"},
        {{{"test.txt", "|4", "|1"}}, "test.txt", 7, "от 2 до 6"},
        {{{"test.txt", "|5", "|6"}}, "test.txt", 6, "липсва файлът q06.txt"},
        {{{"q06.txt", std::nullopt, sound_question}}, "test.txt", 6, "а има и файл q06.txt"},
        {{{"q03.txt", std::nullopt, std::nullopt}}, "test.txt", 6, "липсва файлът q03.txt"},
        {{{"q3.txt", std::nullopt, sound_question}}, "q3.txt", 0, "непознат файл"},
        {{{"test.txt", std::nullopt, std::nullopt}}, "test.txt", 0, "липсва файлът"},
        {{{"effects.txt", std::nullopt, std::nullopt}}, "effects.txt", 0, "липсва файлът"},
        {{{"q02.txt", std::nullopt, sound_question + "[Grafika_Spi]\nTest_GraW = \"1\"\n"}},
         "q02.txt",
         15,
         "липсва файлът pictures/W02.jpg"},
        {{{"q02.txt", std::nullopt, sound_question + "[Grafika_Spi]\nTest_GraW = \"да\"\n"}},
         "q02.txt",
         15,
         "цяло число"},
        {{{"q02.txt", std::nullopt, sound_question + "[Grafika_Spi]\nTest_GraW = \"1\"\n"},
          {"pictures/W02.jpg", std::nullopt, "BM a bitmap"}},
         "pictures/W02.jpg",
         0,
         "не е картина във формат JPEG или PNG"},
        {{{"pictures/W2.jpg", std::nullopt, "\xFF\xD8\xFF"}},
         "pictures/W2.jpg",
         0,
         "непознат файл"},
        {{{"q02.txt", std::nullopt, with_picture}, {"pictures/O02.png", std::nullopt, png_bytes}},
         "effects.txt",
         2,
         "липсва ефектът [Rev_Graf(1)]"},
        {{{"effects.txt", "|30", "|31"}}, "effects.txt", 2, "от 1 до 30"},
        {{{"effects.txt", std::nullopt, twice}}, "effects.txt", 5, "стъпка 88 се среща втори път"},
        {{{"effects.txt", std::nullopt, ninety_nine}}, "effects.txt", 3, "точно 101 елемента"},
        {{{"effects.txt", std::nullopt, undescribed}}, "effects.txt", 14, "описанието"},
        {{{"effects.txt", std::nullopt, beyond}}, "effects.txt", 3, "след последния"},
    };
    for (const Fault_Case& fault : cases) {
        // A new folder for each case, so no edit leaks into the next one.
        const Bank_Folder folder;
        for (const Edit& edit : fault.edits)
            apply(folder, edit);
        const QString file = QDir(folder.path()).filePath(QString::fromUtf8(fault.file));
        const QString message = QString::fromUtf8(fault.message_part);
        // One edit can cause several faults, so the expected one is searched for in the whole list
        // instead of being compared with the first.
        const std::vector<Bank_Error> faults = check_bank(folder.path());
        // File, line and text must match in the same fault; a right message on a wrong line does
        // not count.
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const Bank_Error& e) {
            return e.file == file && e.line == fault.line && e.text.contains(message);
        });
        // Gathers what was reported, so that a failing case shows the actual faults beside the
        // expected one.
        QString all;
        for (const Bank_Error& e : faults)
            all += error_text(e) + u'\n';
        EXPECT_TRUE(found) << fault.file << ':' << fault.line << ": " << fault.message_part
                           << "\nreported:\n"
                           << all.toStdString();
        // Loading must refuse each bank the check finds faulty. Which fault it hands back is left
        // open; only its text must not be empty.
        Bank_Error first;
        EXPECT_FALSE(load_bank(folder.path(), &first)) << fault.message_part;
        EXPECT_FALSE(first.text.isEmpty());
    }
}

TEST(content_loader, missing_folder_is_a_fault_not_an_empty_bank)
{
    Bank_Error error;
    EXPECT_FALSE(load_bank(QStringLiteral("/nonexistent/bank"), &error));
    EXPECT_EQ(error.file, u"/nonexistent/bank");
    EXPECT_EQ(error.line, 0);
    // error_text() puts the line after the file name, but leaves it out when it is 0.
    EXPECT_EQ(error_text(Bank_Error{u"a/q01.txt"_qs, 12, u"текст"_qs}), u"a/q01.txt:12: текст");
    EXPECT_EQ(error_text(Bank_Error{u"a/test.txt"_qs, 0, u"текст"_qs}), u"a/test.txt: текст");
}

TEST(content_loader, check_tool_reports_faults_and_fails)
{
    const Bank_Folder folder;
    folder.write(QStringLiteral("q01.txt"),
                 QByteArray(sound_question).replace("[Distrak]", "[Frage]"));
    QProcess tool;
    // The macro must expand to a string literal, since QStringLiteral takes nothing else.
    tool.start(QStringLiteral(KVIZBOR_BANK_TOOL), {QStringLiteral("check"), folder.path()});
    // Waits up to 30 seconds. It also returns false when the tool could not start, and the test
    // stops before reading an exit code that would mean nothing.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    const QString output = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(
        output.contains(QDir(folder.path()).filePath(u"q01.txt"_qs) + u":5: непознат раздел"_qs))
        << output.toStdString();

    const Bank_Folder sound;
    // The same QProcess can be started again because its first run has finished.
    tool.start(QStringLiteral(KVIZBOR_BANK_TOOL), {QStringLiteral("check"), sound.path()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST(content_loader, test_info_clamps_the_counts)
{
    struct Row {
        const char16_t* questions;
        const char16_t* answers;
        int question_count;
        int answer_count;
    };
    // Counts are held to 5 to 70 questions and 2 to 6 answers. A number at the start is enough, so
    // " 21 въпроса" gives 21, and text without one gives the lower bound. Halves go to the even
    // neighbour: 20.5 becomes 20, 4.5 becomes 4, but 5.5 becomes 6.
    const std::vector<Row> rows = {
        {u"21", u"4", 21, 4},
        {u"3", u"1", 5, 2},
        {u"120", u"8", 70, 6},
        {u"двадесет", u"", 5, 2},
        {u" 21 въпроса", u"4.5", 21, 4},
        {u"20.5", u"5.5", 20, 6},
        {u"-3", u"-1", 5, 2},
        {u"99999999999999999999999", u"6", 70, 6},
    };
    for (const Row& row : rows) {
        Question_Bank bank;
        // Sets the list directly, past the folder check, which would refuse counts such as "3" or
        // "120". Item 3 is the test code and items 4 and 5 are the two counts.
        bank.set_list(List_Family::List_awtori, 0,
                      {u"Предмет "_qs, u"Тема"_qs, u"Автор"_qs, u"zx_tema5"_qs,
                       QString::fromUtf16(row.questions), QString::fromUtf16(row.answers)});
        const Test_Info info = make_test_info(bank);
        EXPECT_EQ(info.Question_Count, row.question_count)
            << QString::fromUtf16(row.questions).toStdString();
        EXPECT_EQ(info.Answer_Count, row.answer_count)
            << QString::fromUtf16(row.answers).toStdString();
        // The code is turned into capitals, while the subject below keeps its trailing blank.
        EXPECT_EQ(info.Test_Id, u"ZX_TEMA5");
        EXPECT_EQ(info.subject, u"Предмет ");
    }
    // A bank without any lists still gives usable counts, the two lower bounds.
    const Test_Info empty = make_test_info(Question_Bank());
    EXPECT_EQ(empty.Question_Count, 5);
    EXPECT_EQ(empty.Answer_Count, 2);
}

TEST(content_loader, picture_kind_is_the_number_the_whole_item_holds)
{
    struct Row {
        const char16_t* item;
        int kind;
    };
    // Here the whole item must be a number: " 2 " gives 2, but "1а" gives 0, unlike the counts
    // above, which accept text after the number. 0.3 becomes 1, not 0, and 1e99 stops at the
    // largest int.
    const std::vector<Row> rows = {
        {u"0", 0},  {u"1", 1}, {u" 2 ", 2}, {u"0.3", 1}, {u"да", 0},
        {u"1а", 0}, {u"", 0},  {u"-1", -1}, {u"inf", 0}, {u"1e99", 2147483647}};
    Question_Bank bank;
    QStringList items;
    for (const Row& row : rows)
        items.append(QString::fromUtf16(row.item));
    // The place of a row in the table becomes its item number, so picture_kind() with 2 reads " 2
    // ".
    bank.set_picture_kinds(Picture_Set::Test_GraO, items);
    for (int e = 0; e < int(rows.size()); ++e)
        EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraO, e), rows[e].kind) << e;
    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraO, int(rows.size())), 0) << "missing item";
    // Only Test_GraO was filled; the other set has no list and answers 0, as for a question
    // without a picture.
    EXPECT_EQ(bank.picture_kind(Picture_Set::Test_GraW, 1), 0) << "missing list";
}
