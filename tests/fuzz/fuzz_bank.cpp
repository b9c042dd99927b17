// Fuzz target: any bytes as a bank folder. The input is cut into files, written into a fresh
// folder and loaded. The loader must neither crash nor accept a bank that the run cannot use,
// and a bank, loaded or not, answers every question about any entry and item.
//
// The input format (tests/fuzz/pack_bank.py writes a real bank folder in it):
//   - the files are separated by the byte 0x00;
//   - a file that starts with 0x01 names itself: the name runs to the first line break and the
//     content follows; names are NAME or pictures/NAME, NAME of letters, digits, ".", "_", "-";
//   - the other files take the names test.txt, effects.txt, q01.txt, q02.txt ... q70.txt in order;
//     a file with an empty name ("\x01\n") leaves the next of these out of the folder;
//   - a later file of a name replaces an earlier one.

#include "fuzz_check.h"

#include "common/test_limits.h"
#include "content/question_bank.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>

namespace {

using namespace kvizbor;

constexpr char Name_Mark = '\x01';
constexpr char File_Separator = '\0';

// Entries and items a caller may ask for: the edges of the format and far beyond them.
constexpr std::array<int, 14> probes = {INT_MIN, -70, -1, 0,  1,   7,   8,
                                        21,      69,  70, 71, 100, 101, INT_MAX};
constexpr std::array<List_Family, 6> families = {List_Family::List_awtori, List_Family::Text_wyp,
                                                 List_Family::Distrak,     List_Family::Text_Opis,
                                                 List_Family::Otgowori,    List_Family::Rev_Graf};
constexpr std::array<Picture_Set, 2> picture_sets = {Picture_Set::Test_GraW,
                                                     Picture_Set::Test_GraO};

QString positional_name(int position)
{
    if (position == 0)
        return QStringLiteral("test.txt");
    if (position == 1)
        return QStringLiteral("effects.txt");
    return QStringLiteral("q%1.txt").arg(position - 1, 2, 10, QChar(u'0'));
}

bool usable_name(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^(pictures/)?[A-Za-z0-9._-]+$"));
    const QString last = name.section(u'/', -1);
    return form.match(name).hasMatch() && last != u"." && last != u"..";
}

// The files of an input by name, in the input's format above.
std::map<QString, QByteArray> split_input(QByteArrayView input)
{
    std::map<QString, QByteArray> files;
    int position = 0;
    for (const QByteArray& part : input.toByteArray().split(File_Separator)) {
        if (part.startsWith(Name_Mark)) {
            const qsizetype end = part.indexOf('\n');
            const QString name = QString::fromUtf8(part.mid(1, end < 0 ? -1 : end - 1));
            if (name.isEmpty())
                ++position;
            else if (usable_name(name))
                files[name] = end < 0 ? QByteArray() : part.mid(end + 1);
        } else if (position < Most_Questions + 2) {
            files[positional_name(position++)] = part;
        }
    }
    return files;
}

// A fresh folder holding the files; one that cannot be written (a name taken by a folder or
// a file) is left out, as a teacher's copy may lack a file.
QString write_folder(const std::map<QString, QByteArray>& files)
{
    static const QTemporaryDir root;
    FUZZ_REQUIRE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("bank"));
    QDir(folder).removeRecursively();
    FUZZ_REQUIRE(QDir().mkpath(folder));
    const QDir dir(folder);
    for (const auto& [name, content] : files) {
        if (name.contains(u'/'))
            dir.mkpath(name.section(u'/', 0, -2));
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    return folder;
}

// Any entry and item, far outside the lists too, gives an answer and leaves the bank as it was.
void check_lookups(const Question_Bank& bank)
{
    for (const List_Family family : families)
        for (const int entry : probes) {
            const int count = bank.item_count(family, entry);
            FUZZ_REQUIRE(count >= 0);
            for (const int item : probes) {
                const QString text = bank.item(family, entry, item);
                if (item < 0 || item >= count)
                    FUZZ_REQUIRE(text.isEmpty());
            }
        }
    for (const Picture_Set set : picture_sets)
        for (const int entry : probes) {
            (void)bank.picture_kind(set, entry);
            (void)bank.picture(set, entry);
        }

    const Test_Info info = make_test_info(bank);
    FUZZ_REQUIRE(info.Question_Count >= 5 && info.Question_Count <= Most_Questions);
    FUZZ_REQUIRE(info.Answer_Count >= 2 && info.Answer_Count <= 6);

    for (const int q : probes) {
        Question_Bank changed = bank;
        const QString argument = QStringLiteral("аргумент %1").arg(q);
        changed.set_argument(q, argument);
        FUZZ_REQUIRE(changed.item(List_Family::Distrak, q, 7) == argument);
        FUZZ_REQUIRE(changed.item_count(List_Family::Distrak, q) >= 8);
    }
}

// What the run relies on in a bank that loaded: its counts as written, a key and a weight for
// every question, a correct answer among those shown, and a picture wherever a kind asks for one.
void check_loaded(const Question_Bank& bank)
{
    const Test_Info info = make_test_info(bank);
    const int questions = info.Question_Count;
    FUZZ_REQUIRE(bank.item(List_Family::List_awtori, 0, 4).toInt() == questions);
    FUZZ_REQUIRE(bank.item(List_Family::List_awtori, 0, 5).toInt() == info.Answer_Count);
    FUZZ_REQUIRE(!info.Test_Id.isEmpty());
    FUZZ_REQUIRE(bank.item_count(List_Family::Otgowori, 0) == questions + 1);
    FUZZ_REQUIRE(bank.item_count(List_Family::Otgowori, 1) == questions + 1);

    for (int q = 1; q <= questions; ++q) {
        FUZZ_REQUIRE(!bank.item(List_Family::Text_wyp, q, 1).trimmed().isEmpty());
        const QString key = bank.item(List_Family::Otgowori, 0, q);
        FUZZ_REQUIRE(key.size() == 7);
        FUZZ_REQUIRE(key.left(info.Answer_Count).contains(u'1'));
        FUZZ_REQUIRE(!key.mid(info.Answer_Count, 6 - info.Answer_Count).contains(u'1'));
        FUZZ_REQUIRE(!bank.item(List_Family::Otgowori, 1, q).isEmpty());
    }
    for (const Picture_Set set : picture_sets)
        for (int entry = 0; entry <= questions; ++entry) {
            // Item 0 of Test_GraO is the author's note, never a picture kind.
            if (set == Picture_Set::Test_GraO && entry == 0)
                continue;
            if (bank.picture_kind(set, entry) > 0)
                FUZZ_REQUIRE(!bank.picture(set, entry).isEmpty());
        }
}

// The bank's lookups on lists no loader has checked: the first file's lines as they are.
void check_unchecked(const QByteArray& first_file)
{
    const QStringList lines = QString::fromUtf8(first_file).split(u'\n');
    Question_Bank bank;
    bank.set_list(List_Family::List_awtori, 0, lines.mid(0, 6));
    bank.set_list(List_Family::Otgowori, 0, lines);
    bank.set_picture_kinds(Picture_Set::Test_GraW, lines);
    bank.set_picture_kinds(Picture_Set::Test_GraO, lines.mid(1));
    for (int entry = 0; entry < lines.size(); ++entry)
        (void)bank.picture_kind(Picture_Set::Test_GraW, entry);
    check_lookups(bank);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArrayView input(bytes, static_cast<qsizetype>(size));
    const std::map<QString, QByteArray> files = split_input(input);
    const QString folder = write_folder(files);

    Bank_Error error;
    const std::optional<Question_Bank> bank = load_bank(folder, &error);
    if (bank) {
        check_loaded(*bank);
        check_lookups(*bank);
    } else {
        FUZZ_REQUIRE(error.file.startsWith(folder));
        FUZZ_REQUIRE(error.line >= 0);
        FUZZ_REQUIRE(!error.text.isEmpty());
    }

    const auto first = files.find(QStringLiteral("test.txt"));
    check_unchecked(first == files.end() ? QByteArray() : first->second);
    return 0;
}
