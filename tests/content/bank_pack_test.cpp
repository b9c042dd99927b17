// Packing a bank behind a program and finding it again: the bank comes back file for file, and
// any changed byte or cut of what lies behind the program is refused, never read in part.

#include "support/qstring_printer.h"

#include "content/bank_pack.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

// A stand-in for the program: some bytes, the empty slot a real program holds, more bytes.
QByteArray program_with_slot()
{
    return QByteArray("\x7F"
                      "ELF and code ") +
           QByteArray("kvizbor:packed-bank:slot") + QByteArray(8, '\0') + QByteArray("no bank.") +
           QByteArray(" and the rest of the program");
}

Bank_Files sample_bank()
{
    Bank_Files files{QStringLiteral("bank"), true, {}, {}};
    files.files[QStringLiteral("test.txt")] = "[List_awtori(0)]\n|Предмет\n";
    files.files[QStringLiteral("q01.txt")] = "[Text_wyp]\n|\n|Въпрос\n";
    files.files[QStringLiteral("pictures/W01.png")] = QByteArray("\x89PNG\r\n\x1A\n\0\1\2", 11);
    return files;
}

QString write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("packed"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

TEST(content_bank_pack, the_bank_comes_back_file_for_file)
{
    QString reason;
    const std::optional<QByteArray> packed =
        make_packed_program(program_with_slot(), sample_bank(), &reason);
    ASSERT_TRUE(packed) << reason.toStdString();
    EXPECT_TRUE(packed->startsWith(program_with_slot().left(13)));

    QTemporaryDir dir;
    const QString path = write(dir, *packed);
    const std::optional<Bank_Files> files = read_packed_program(path, &reason);
    ASSERT_TRUE(files) << reason.toStdString();
    EXPECT_EQ(files->files, sample_bank().files);
    EXPECT_EQ(files->root, path);
    // The same bytes in memory, checked before anything is written.
    const std::optional<Bank_Files> in_memory =
        read_packed_program(*packed, QStringLiteral("drobi"), &reason);
    ASSERT_TRUE(in_memory) << reason.toStdString();
    EXPECT_EQ(in_memory->files, sample_bank().files);
    EXPECT_EQ(in_memory->root, QStringLiteral("drobi"));

    // Packing a packed program again replaces its bank instead of stacking a second one.
    Bank_Files other = sample_bank();
    other.files.erase(QStringLiteral("pictures/W01.png"));
    const std::optional<QByteArray> repacked = make_packed_program(*packed, other, &reason);
    ASSERT_TRUE(repacked);
    EXPECT_EQ(*repacked, *make_packed_program(program_with_slot(), other, &reason));
}

TEST(content_bank_pack, a_file_without_one_slot_is_no_program)
{
    QString reason;
    EXPECT_FALSE(make_packed_program("just some bytes", sample_bank(), &reason));
    EXPECT_TRUE(reason.contains(u"не е програмата kvizbor")) << reason.toStdString();
    EXPECT_FALSE(
        make_packed_program(program_with_slot() + program_with_slot(), sample_bank(), &reason));

    // The slot alone, empty, is in every program built with it: none of them is a pack.
    EXPECT_FALSE(is_packed_program(program_with_slot()));
    EXPECT_FALSE(is_packed_program("just some bytes"));
    EXPECT_TRUE(
        is_packed_program(*make_packed_program(program_with_slot(), sample_bank(), &reason)));

    QTemporaryDir dir;
    EXPECT_FALSE(read_packed_program(write(dir, program_with_slot()), &reason));
    EXPECT_TRUE(reason.contains(u"не е програма, която носи тест")) << reason.toStdString();
}

TEST(content_bank_pack, a_changed_byte_or_a_cut_is_refused)
{
    QString reason;
    const QByteArray packed = *make_packed_program(program_with_slot(), sample_bank(), &reason);
    const qsizetype behind = program_with_slot().size();
    QTemporaryDir dir;
    // The envelope's mark, length and checksum, the archive's first and last byte.
    for (const qsizetype at : {behind, behind + 9, behind + 20, behind + 48, packed.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray damaged = packed;
        damaged[at] = char(damaged[at] ^ 0x01);
        EXPECT_FALSE(read_packed_program(write(dir, damaged), &reason));
        EXPECT_TRUE(reason.contains(u"повреден или непълен")) << reason.toStdString();
        EXPECT_TRUE(is_packed_program(damaged)); // so a new pack may replace it
    }
    for (const qsizetype cut :
         {qsizetype(1), packed.size() - behind - 10, packed.size() - behind}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(read_packed_program(write(dir, packed.chopped(cut)), &reason));
        EXPECT_TRUE(reason.contains(u"повреден или непълен")) << reason.toStdString();
        EXPECT_FALSE(read_packed_program(packed.chopped(cut), QStringLiteral("x"), &reason));
    }
    EXPECT_FALSE(read_packed_program(write(dir, packed + "x"), &reason));
}

// The slot behind its marker tells where the bank begins and carries the seal of a pack: a damage
// there never makes the bytes a program without a bank, nor sends it to other bytes.
TEST(content_bank_pack, a_damaged_slot_is_a_damaged_pack_and_a_new_pack_replaces_it)
{
    QString reason;
    const QByteArray packed = *make_packed_program(program_with_slot(), sample_bank(), &reason);
    const qsizetype fields = packed.indexOf("kvizbor:packed-bank:slot") + 24;
    struct Case {
        const char* name;
        qsizetype at;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"the place set to 0", fields, QByteArray(8, '\0')},
        {"the place one byte on", fields, QByteArray(1, char(packed[fields] + 1))},
        {"the seal set to 0", fields + 8, QByteArray(8, '\0')},
        {"place and seal set to 0", fields, QByteArray(16, '\0')},
        {"a byte of the seal changed", fields + 9, QByteArray(1, char(packed[fields + 9] ^ 0x10))},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = packed;
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_TRUE(is_packed_program(damaged));
        EXPECT_FALSE(read_packed_program(write(dir, damaged), &reason));
        EXPECT_TRUE(reason.contains(u"повреден или непълен")) << reason.toStdString();
        const auto repacked = make_packed_program(damaged, sample_bank(), &reason);
        ASSERT_TRUE(repacked) << reason.toStdString();
        EXPECT_EQ(*repacked, packed);
    }
}

TEST(content_bank_pack, a_malformed_archive_is_refused)
{
    const QByteArray archive = bank_archive(sample_bank());
    EXPECT_TRUE(read_bank_archive(archive, QStringLiteral("x")));
    EXPECT_FALSE(read_bank_archive(archive.chopped(1), QStringLiteral("x")));
    EXPECT_FALSE(read_bank_archive(archive + '\0', QStringLiteral("x")));
    Bank_Files escaping{QStringLiteral("x"), true, {{QStringLiteral("../q01.txt"), "x"}}, {}};
    EXPECT_FALSE(read_bank_archive(bank_archive(escaping), QStringLiteral("x")));
}

} // namespace
