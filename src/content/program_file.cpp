// Packing a checked bank into a program file.

#include "content/program_file.h"

#include "content/authored_test.h"
#include "content/bank_pack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kvizbor {
namespace {

// Joins a program and a checked bank into one file. pack_program_file checks the bank, looks at
// what already lies at the destination, reads the program through read_whole, packs both in memory
// and reads the result back before it writes. The first step that fails ends the work and its
// faults are returned, so an empty list means the file was written.
std::optional<QByteArray> read_whole(const QString& path, QString& reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

// /proc/self/exe is Linux's link to the running binary, so the working directory doesn't matter.
// Whether kvizbor exists there is not checked here; pack_program_file reports it when the read
// fails.
QString program_beside_this_one()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
        .dir()
        .filePath(QStringLiteral("kvizbor"));
}

std::vector<Bank_Error> pack_program_file(const Bank_Files& bank, const QString& program,
                                          const QString& path)
{
    if (std::vector<Bank_Error> faults = check_bank(bank); !faults.empty())
        return faults;
    const auto fail = [](const QString& file, const QString& text) {
        return std::vector<Bank_Error>{Bank_Error{file, 0, text}};
    };
    QString reason;
    // Only a program that an earlier pack made is replaced, even when its bank is damaged: never
    // the program the pack is made from, an unpacked kvizbor or this tool, nor a file of another
    // kind.
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> old = read_whole(path, reason);
        // Canonical paths resolve links and relative parts, so the program is recognised under
        // another spelling too. An old file that cannot be read is refused like a foreign one.
        if (QFileInfo(path).canonicalFilePath() == QFileInfo(program).canonicalFilePath() || !old ||
            !is_packed_program(*old))
            return fail(path, QStringLiteral("файлът вече съществува и не е програма с тест от "
                                             "kvizbor-bank pack: изберете ново име"));
    }
    const std::optional<QByteArray> bytes = read_whole(program, reason);
    if (!bytes)
        return fail(program,
                    QStringLiteral("програмата kvizbor не може да се прочете (%1): посочете я с "
                                   "--program ПЪТ")
                        .arg(reason));
    const std::optional<QByteArray> packed = make_packed_program(*bytes, bank, &reason);
    if (!packed)
        return fail(program, reason);
    // Reading the bytes back while they are only in memory keeps a result the reader rejects from
    // replacing an earlier file.
    if (!read_packed_program(*packed, path, &reason))
        return fail(path, reason);
    if (!write_file(path, *packed, reason,
                    QFile::permissions(program) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                        QFileDevice::ExeOwner))
        return fail(path, QStringLiteral("файлът не може да се запише: ") + reason);
    return {};
}

QString packed_program_text(const QString& path, const Test_Info& info)
{
    return QStringLiteral("%1: програмата носи теста %2 (%3 въпроса); сложете я в папката TEST "
                          "заедно с файла %2.CFG")
        .arg(path, info.Test_Id)
        .arg(info.Question_Count);
}

} // namespace kvizbor
