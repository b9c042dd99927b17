/*
 * Carries results between files on disk and the archive. store_files cuts files into batches and
 * stores them; load_archive takes batches and tampering events back out. Batches can then go to
 * read_streams, which replays them as files to get attempts, or to compare_with_archive, which
 * sets them against files on disk; both have for_each_stream join the batches into streams first.
 * Making a PostgreSQL archive stands apart: it creates schema and roles, then writes down the new
 * passwords. Archive errors return as a Failure, while results files that cannot be opened are
 * passed over.
 */
#include "archive_step.h"

#include "archive/archive_init.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kvizbor {

Result<qsizetype> store_files(Archive& archive, const QStringList& files)
{
    // A file at a time, so that memory holds one file's batches; each store is idempotent, so a
    // run cut off between files is completed by the next.
    qsizetype attempts = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // the report names it among the files it could not read
        const QByteArray bytes = file.readAll();
        std::vector<Archived_Batch> batches = batches_of(QString(), QString(), bytes);
        // With no machine and no file name, this path is all that stream_name has to name the
        // stream by later.
        for (Archived_Batch& b : batches)
            b.read_from = path;
        const Result<std::vector<bool>> added = archive.store(batches);
        if (!added)
            return Failure{QStringLiteral("%1: опитите от %2 не се записаха: %3")
                               .arg(archive.address().shown(), path, added.reason())};
        // An attempt is new when its header is, or when its records are and its header was
        // there already (stored while it ran).
        const std::vector<Batch_Span> spans = split_batches(bytes);
        // Carries the header's answer to the summary of the same attempt, so that the attempt
        // counts once. Both new: 1 for the header, 0 for the summary. Header stored earlier,
        // summary new: 0, then 1. Both known: 0.
        bool header_new = false;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].kind == Batch_Span::Kind::header) {
                // One index serves both lists, so split_batches must cut the bytes into the same
                // batches, in the same order, as batches_of did for store().
                header_new = (*added)[i];
                attempts += header_new ? 1 : 0;
            } else if (spans[i].kind == Batch_Span::Kind::summary) {
                attempts += (*added)[i] && !header_new ? 1 : 0;
                // Cleared so that a later summary with no header before it is judged by its own
                // flag.
                header_new = false;
            }
        }
    }
    return attempts;
}

// All or nothing: if either the batches or the events cannot be read, the caller gets only the
// reason, with the archive's address before it.
Result<From_Archive> load_archive(Archive& archive, bool collected_only)
{
    const auto failed = [&](const QString& reason) {
        return Failure{QStringLiteral("%1: %2").arg(archive.address().shown(), reason)};
    };
    From_Archive loaded;
    Result<std::vector<Archived_Batch>> batches =
        collected_only ? archive.collected_batches() : archive.batches();
    if (!batches)
        return failed(batches.reason());
    loaded.batches = std::move(batches).value();
    Result<std::vector<Tampering_Event>> events = archive.tampering_events();
    if (!events)
        return failed(events.reason());
    loaded.tampering = std::move(events).value();
    return loaded;
}

namespace {

// Machine and file both empty mark a stream that store_files put in; it goes by its path. A
// collector's reads like "pc-07:results.txt".
QString stream_name(const Archived_Stream& stream)
{
    return stream.machine.isEmpty() && stream.file.isEmpty()
               ? stream.read_from
               : QStringLiteral("%1:%2").arg(stream.machine, stream.file);
}

} // namespace

void read_streams(std::span<const Archived_Batch> batches, const Reader_Options& options,
                  std::vector<Read_Attempt>& attempts, std::vector<Read_Problem>& problems)
{
    for_each_stream(batches, [&](Archived_Stream&& stream) {
        // The buffer reads stream.bytes in place, so the stream must stay alive and unchanged
        // until read_results returns.
        QBuffer buffer(&stream.bytes);
        buffer.open(QIODevice::ReadOnly);
        // Attempts from this index on belong to this stream; those before it came from earlier
        // streams or from the caller and must keep their keys.
        const std::size_t first = attempts.size();
        read_results(buffer, stream_name(stream), options, attempts, problems);
        // Streams stored from files keep the key they were read with, so the same attempt in two
        // copied files can still be matched.
        if (stream.machine.isEmpty() && stream.file.isEmpty())
            return;
        // Two machines' files may begin with the same bytes (the same second, the same order):
        // their attempts are copies of one only within one machine's file.
        for (std::size_t i = first; i < attempts.size(); ++i) {
            Read_Attempt& a = attempts[i];
            // An empty key stays empty: hashed, it would look like a real one, and the same one
            // for every such attempt of the stream.
            if (a.copy_key.isEmpty())
                continue;
            QCryptographicHash key(QCryptographicHash::Sha256);
            for (const QByteArray& part :
                 {stream.machine.toUtf8(), stream.file.toUtf8(), a.copy_key}) {
                // The length before each part keeps the borders apart: machine "ab" with file "c"
                // gives "2:ab1:c", machine "a" with file "bc" gives "1:a2:bc". Joined bare, both
                // would be "abc" and share a key.
                key.addData(QByteArray::number(part.size()) + ':');
                key.addData(part);
            }
            a.copy_key = key.result().toHex();
        }
    });
    // Done once, after the last stream, because repeats may lie in different streams.
    group_attempts(attempts);
    drop_repeated_attempts(attempts, problems);
}

std::vector<File_Difference> compare_with_archive(const QStringList& files,
                                                  std::span<const Archived_Batch> batches)
{
    // Kept whole in memory, as every file may have to be compared with several of them. Nothing is
    // added after this loop, so the pointer closest below stays valid.
    std::vector<Archived_Stream> streams; // the collectors'
    for_each_stream(batches, [&](Archived_Stream&& s) {
        if (!s.machine.isEmpty())
            streams.push_back(std::move(s));
    });
    std::vector<File_Difference> differences;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const Archived_Stream* closest = nullptr;
        std::vector<Line_Difference> fewest;
        for (const Archived_Stream& stream : streams) {
            // Folders and letter case are ignored: "Results.txt" here matches "results.txt" from
            // any machine.
            if (QFileInfo(stream.file).fileName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            std::vector<Line_Difference> found = differing_lines(stream.bytes, bytes);
            // For a stream of 10 lines and a file of 8, 10 differences mean nothing in common and
            // the stream is skipped; with 3 it stays a candidate.
            const qsizetype longer = std::max(stream.bytes.count('\n'), bytes.count('\n'));
            // A stream with no line in common is another machine's or another lesson's.
            if (qsizetype(found.size()) >= longer)
                continue;
            // Strictly fewer, so on a tie the earlier stream stays. The sizes are compared before
            // found is moved from.
            if (!closest || found.size() < fewest.size()) {
                closest = &stream;
                fewest = std::move(found);
            }
        }
        if (!closest)
            continue;
        // A file equal to its closest stream has an empty list here and adds nothing.
        for (Line_Difference& d : fewest)
            differences.push_back({path, stream_name(*closest), std::move(d)});
    }
    return differences;
}

namespace {

// A file only its owner may read, written whole.
Result<> write_private(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    // The permissions given to open() apply only to a file it creates; setPermissions covers one
    // that was there already, and comes before the write so that the secret never enters a file
    // others can read. The flush makes a full disk fail here, where it can still be reported, and
    // not unseen at closing.
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.flush())
        return Failure{QStringLiteral("%1: %2").arg(path, file.errorString())};
    return {};
}

// A field of a ~/.pgpass line, with ":" and "\" escaped as libpq reads them.
QByteArray pgpass_field(const QString& value)
{
    QByteArray field = value.toUtf8();
    // The backslash goes first: "a:b" becomes "a\:b". The other way round, the backslash added for
    // the colon would itself be doubled, and libpq would read an escaped backslash followed by the
    // end of the field.
    field.replace("\\", "\\\\").replace(":", "\\:");
    return field;
}

} // namespace

Result<> initialise_lab_archive(const Archive_Address& superuser, QTextStream& out)
{
    // Where the passwords go is made sure of first: a role made with a password that could not
    // be kept would be locked until someone sets another.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/kvizbor");
    // The permissions are set even on a folder that already existed, so that only its owner can
    // enter it.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner))
        return Failure{QStringLiteral("%1: папката не може да се създаде").arg(folder)};
    const QString pgpass =
        qEnvironmentVariable("PGPASSFILE", QDir::homePath() + QStringLiteral("/.pgpass"));
    // An existing file must itself be writable; a missing one needs a writable folder to be
    // created in, as no folder is made for it here.
    if (const QFileInfo where(pgpass);
        where.exists() ? !where.isWritable() : !QFileInfo(where.absolutePath()).isWritable())
        return Failure{QStringLiteral("%1: не може да се пише").arg(pgpass)};
    const Result<Archive_Init> init = initialise_postgresql(superuser);
    if (!init)
        return Failure{init.reason()};
    // The host may be a socket's folder, and its slashes would read as subfolders:
    // "/var/run/postgresql" becomes "_var_run_postgresql" in the name.
    const QString password_file =
        QStringLiteral("%1/%2@%3-%4.password")
            .arg(folder, collect_role, QString(superuser.host).replace(u'/', u'_'),
                 superuser.database);
    out << (init->schema_created ? QStringLiteral("Архивът е създаден в %1.\n")
                                 : QStringLiteral("Архивът в %1 вече е създаден; нищо не е "
                                                  "променено в него.\n"))
               .arg(superuser.shown());
    // An empty password means that the role was there before. Its password is then not known here,
    // so the file is left alone and only mentioned if it exists.
    if (!init->collect_password.isEmpty()) {
        if (Result<> written = write_private(password_file, init->collect_password.toUtf8() + '\n',
                                             QIODevice::WriteOnly | QIODevice::Truncate);
            !written)
            return written;
        out << QStringLiteral("Паролата на ролята %1 е записана в %2 (четлив само за вас).\n")
                   .arg(collect_role, password_file);
    } else {
        out << QStringLiteral("Ролята %1 вече съществува; паролата ѝ не е променена%2.\n")
                   .arg(collect_role, QFileInfo::exists(password_file)
                                          ? QStringLiteral(" (във файла %1)").arg(password_file)
                                          : QString());
    }
    if (!init->teacher_password.isEmpty()) {
        // The order libpq expects: host, port, database, user, password. The colons between the
        // fields stay bare; those inside a field are escaped.
        const QByteArray line =
            pgpass_field(superuser.host) + ':' + QByteArray::number(superuser.port) + ':' +
            pgpass_field(superuser.database) + ':' + pgpass_field(teacher_role) + ':' +
            pgpass_field(init->teacher_password) + '\n';
        // Appended, so entries for other servers stay. libpq ignores this file when group or
        // others have access to it, which write_private rules out.
        if (Result<> written =
                write_private(pgpass, line, QIODevice::WriteOnly | QIODevice::Append);
            !written)
            return written;
        out << QStringLiteral("Паролата на ролята %1 е добавена в %2; с нея отчетът чете "
                              "архива:\n  kvizbor-report --db %3 -o ПАПКА\n")
                   .arg(teacher_role, pgpass, [&] {
                       // A copy with the role swapped in and the password cleared, so the
                       // superuser's is not printed; the report finds the teacher's in the file
                       // just written.
                       Archive_Address teacher = superuser;
                       teacher.user = teacher_role;
                       teacher.password.clear();
                       return teacher.shown();
                   }());
    }
    // Cleared here too, since the address is meant for a configuration file; the machines take the
    // password from password_file. These lines are printed on a repeated run as well.
    Archive_Address collector = superuser;
    collector.user = collect_role;
    collector.password.clear();
    out << QStringLiteral("\nРедове за /etc/kvizbor/collect.conf на всяка ученическа машина "
                          "(с адреса на сървъра, както машините го виждат):\n"
                          "[collect]\narchive = %1\npassword_file = /etc/kvizbor/collect.password\n"
                          "\nФайлът с паролата се копира на всяка машина, четлив само за "
                          "услугата:\n  sudo install -m 0600 -o kvizbor -g kvizbor %2 "
                          "/etc/kvizbor/collect.password\n")
               .arg(collector.shown(), password_file);
    return {};
}

} // namespace kvizbor
