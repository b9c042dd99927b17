#include "platform/files.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvizbor;

namespace {

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The file's modification time, to the nanosecond.
timespec modified(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

// The journal of a batch that goes into the results file at path (which must exist) at start.
QByteArray journal_for(const QString& path, qint64 start, QByteArrayView batch)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return journal_bytes({quint64(status.st_dev), quint64(status.st_ino), start}, batch);
}

// A journal as the program's earlier version wrote it: no results file named, only the start.
QByteArray unbound_journal(qint64 start, QByteArrayView batch)
{
    QByteArray bytes("KVZJRNL1");
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out << start << qint64(batch.size());
    bytes.append(batch);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

using Journal_Maker = std::function<QByteArray(const QString& results_path)>;

bool operator==(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

TEST(platform_files, names_match_without_regard_to_letter_case_and_new_ones_are_upper_case)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("zx_tema5.cfg")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The existing file is returned with the lower-case name it has on disk. The next name has no
    // match in any letter case, so it comes back in upper case.
    EXPECT_EQ(file_in_folder(folder.path(), QStringLiteral("ZX_TEMA5.CFG")), existing.fileName());
    EXPECT_EQ(file_in_folder(folder.path(), QStringLiteral("zx_tema5.0as")),
              folder.filePath(QStringLiteral("ZX_TEMA5.0AS")));
}

TEST(platform_files, appends_keep_what_the_file_held)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    EXPECT_TRUE(Results_Batch(path, "a,b\r\n").append());
    EXPECT_TRUE(Results_Batch(path, "c\r\n").append());
    EXPECT_EQ(content(path), QByteArray("a,b\r\nc\r\n"));
    EXPECT_FALSE(QFileInfo::exists(journal_path(path)));
    EXPECT_FALSE(Results_Batch(folder.filePath(QStringLiteral("missing/R.CSV")), "x").append());
}

TEST(platform_files, a_failed_append_leaves_the_file_as_it_was)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    ASSERT_TRUE(Results_Batch(path, "earlier line\r\n").append());

    // A file-size limit stands in for a full disk: the write stops part way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<> appended = Results_Batch(path, QByteArray(100, 'x')).append();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(appended);
    EXPECT_EQ(content(path), QByteArray("earlier line\r\n"));
}

TEST(platform_files, the_lock_stays_empty_during_the_run_and_holds_a_line_after_an_orderly_end)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZX_TEMA5.0AS"));
    {
        QFile three_bytes(path);
        ASSERT_TRUE(three_bytes.open(QIODevice::WriteOnly));
        three_bytes.write(" \r\n");
    }
    Lock_File lock;
    ASSERT_EQ(lock.create(path), Lock_File::Outcome::Taken);
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // Another copy cannot take the lock while this one holds it.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    EXPECT_TRUE(lock.finish());
    EXPECT_EQ(content(path), QByteArray(" \r\n"));
}

TEST(platform_files, the_exit_command_removes_the_lock_and_a_kill_leaves_it_empty)
{
    QTemporaryDir folder;
    const QString removed = folder.filePath(QStringLiteral("A.0AS"));
    const QString killed = folder.filePath(QStringLiteral("B.0AS"));
    {
        Lock_File lock;
        ASSERT_EQ(lock.create(removed), Lock_File::Outcome::Taken);
        EXPECT_TRUE(lock.remove());
        EXPECT_FALSE(QFileInfo::exists(removed));
    }
    {
        Lock_File lock;
        ASSERT_EQ(lock.create(killed), Lock_File::Outcome::Taken);
    } // destroyed without an orderly end, as by a kill
    EXPECT_EQ(QFileInfo(killed).size(), 0);
}

TEST(platform_files, a_lock_in_a_missing_folder_fails_with_a_reason)
{
    QTemporaryDir folder;
    Lock_File lock;
    // Failed is distinct from Run_In_Progress: here nothing could be created, so there is a reason
    // to show and no open file.
    ASSERT_EQ(lock.create(folder.filePath(QStringLiteral("no/such/X.0AS"))),
              Lock_File::Outcome::Failed);
    EXPECT_FALSE(lock.failure_reason().isEmpty());
    EXPECT_FALSE(lock.is_open());
}

TEST(platform_files, a_retry_after_a_written_batch_does_not_write_it_twice)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    ASSERT_TRUE(Results_Batch(path, "header\r\n").append());
    Results_Batch batch(path, "records\r\n");
    ASSERT_TRUE(batch.append());
    EXPECT_TRUE(batch.append()); // as after a failure that came once the bytes were in
    EXPECT_EQ(content(path), QByteArray("header\r\nrecords\r\n"));
}

// A repair finishes a whole journal, from wherever the append stopped, and drops any other. A
// journal of the earlier format is finished only where the file holds the start of its batch.
TEST(platform_files, a_repair_finishes_a_whole_journal_and_drops_a_damaged_one)
{
    const QByteArray earlier("earlier\r\n");
    const QByteArray batch("records\r\n");
    const Journal_Maker whole = [&](const QString& path) {
        return journal_for(path, earlier.size(), batch);
    };
    const Journal_Maker flipped = [&](const QString& path) {
        QByteArray bytes = journal_for(path, earlier.size(), batch);
        bytes[45] = char(bytes[45] ^ 1); // a byte of the batch
        return bytes;
    };
    const Journal_Maker unbound = [&](const QString&) {
        return unbound_journal(earlier.size(), batch);
    };
    struct Case {
        const char* name;
        Journal_Maker journal;
        QByteArray file_before;
        QByteArray file_after;
    };
    const Case cases[] = {
        {"a torn head", [](const QString&) { return QByteArray("KVZJRNL2"); }, earlier, earlier},
        {"no journal at all", [](const QString&) { return QByteArray(200, 'x'); }, earlier,
         earlier},
        {"a batch byte changed", flipped, earlier, earlier},
        {"whole, nothing appended yet", whole, earlier, earlier + batch},
        {"whole, the batch cut short", whole, earlier + "rec", earlier + batch},
        {"whole, the batch all in", whole, earlier + batch, earlier + batch},
        {"earlier format, the batch cut short", unbound, earlier + "rec", earlier + batch},
        {"earlier format, the batch all in", unbound, earlier + batch, earlier + batch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("R.CSV"));
        write_file(path, c.file_before);
        write_file(journal_path(path), c.journal(path));
        const Result<QString> repaired = repair_results(path);
        ASSERT_TRUE(repaired);
        EXPECT_EQ(*repaired, QString());
        EXPECT_FALSE(QFileInfo::exists(journal_path(path)));
        EXPECT_EQ(content(path), c.file_after);
        EXPECT_TRUE(repair_results(path)); // a second repair changes nothing
        EXPECT_EQ(content(path), c.file_after);
    }
}

TEST(platform_files, results_that_are_no_regular_file_are_refused_by_name)
{
    QTemporaryDir folder;
    QFile outside(folder.filePath(QStringLiteral("outside.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QString link = folder.filePath(QStringLiteral("R.CSV"));
    ASSERT_TRUE(QFile::link(outside.fileName(), link));
    const QString fifo = folder.filePath(QStringLiteral("F.CSV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    const Result<> refused = Results_Batch(link, "x\r\n").append();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.reason().contains(QStringLiteral("символна връзка")));
    EXPECT_EQ(QFileInfo(outside.fileName()).size(), 0);
    const Result<> fifo_refused = Results_Batch(fifo, "x\r\n").append(); // does not block
    ASSERT_FALSE(fifo_refused);
    EXPECT_TRUE(fifo_refused.reason().contains(QStringLiteral("FIFO")));

    Lock_File lock;
    EXPECT_EQ(lock.create(link), Lock_File::Outcome::Failed);
    EXPECT_TRUE(lock.failure_reason().contains(QStringLiteral("символна връзка")));
}

TEST(platform_files, a_second_lock_meets_a_run_in_progress_and_a_finished_line_is_replaced)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZX_TEMA5.0AS"));
    Lock_File first;
    ASSERT_EQ(first.create(path), Lock_File::Outcome::Taken);
    Lock_File second;
    EXPECT_EQ(second.create(path), Lock_File::Outcome::Run_In_Progress);
    EXPECT_FALSE(second.is_open());
    ASSERT_TRUE(first.finish());
    ASSERT_EQ(second.create(path), Lock_File::Outcome::Taken);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(second.remove());

    {
        Lock_File killed;
        ASSERT_EQ(killed.create(path), Lock_File::Outcome::Taken);
    } // closed without an orderly end: a broken run
    EXPECT_EQ(Lock_File().create(path), Lock_File::Outcome::Run_In_Progress);
}

// A repair writes what the batch lacks and nothing else, and leaves the file the time of its last
// write by a run: the interval between two attempts must not count from a repair.
TEST(platform_files, a_repair_keeps_the_time_of_the_last_write_and_writes_nothing_when_whole)
{
    const QByteArray earlier("earlier\r\n");
    const QByteArray batch("records\r\n");
    const QByteArray befores[] = {earlier, earlier + "rec", earlier + batch};
    for (const QByteArray& before : befores) {
        SCOPED_TRACE(before.toStdString());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("R.CSV"));
        write_file(path, before);
        write_file(journal_path(path), journal_for(path, earlier.size(), batch));
        const std::array<timespec, 2> hour_ago = {timespec{0, UTIME_OMIT},
                                                  timespec{::time(nullptr) - 3600, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), hour_ago.data(), 0),
                  0);
        struct stat status_before {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status_before), 0);

        ASSERT_TRUE(repair_results(path));
        EXPECT_EQ(content(path), earlier + batch);
        EXPECT_TRUE(modified(path) == hour_ago[1]);
        struct stat status_after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status_after), 0);
        if (before == earlier + batch) { // whole already: not even the change time moves
            EXPECT_TRUE(status_after.st_ctim == status_before.st_ctim);
        }
    }
}

// A journal whose batch does not fit what the file holds, or that names another file, is no
// journal of this file's last append: it is kept aside under a name no repair reads, and the
// file stays as it was.
TEST(platform_files, a_journal_that_does_not_fit_the_file_is_kept_aside)
{
    const QByteArray earlier("earlier\r\n");
    const QByteArray batch("records\r\n");
    const auto at = [&](qint64 start) {
        return [=](const QString& path) { return journal_for(path, start, batch); };
    };
    const Journal_Maker other_file = [&](const QString& path) {
        const QString other = path + QStringLiteral(".other");
        write_file(other, earlier);
        return journal_for(other, earlier.size(), batch);
    };
    struct Case {
        const char* name;
        Journal_Maker journal;
        QByteArray file;
    };
    const Case cases[] = {
        {"copied from another file with the same length", other_file, earlier},
        {"other bytes where the batch would be", at(3), earlier},
        {"the file is shorter than the recorded length", at(earlier.size() + 5), earlier},
        {"the file is longer than the length and the batch", at(earlier.size()),
         earlier + batch + "more\r\n"},
        {"the batch cut short holds other bytes", at(earlier.size()), earlier + "xyz"},
        {"earlier format, nothing of the batch in the file",
         [&](const QString&) { return unbound_journal(earlier.size(), batch); }, earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("R.CSV"));
        write_file(path, c.file);
        const QByteArray journal = c.journal(path);
        write_file(journal_path(path), journal);
        const Result<QString> repaired = repair_results(path);
        ASSERT_TRUE(repaired);
        EXPECT_EQ(*repaired, journal_path(path) + QStringLiteral(".1"));
        EXPECT_EQ(content(path), c.file);
        EXPECT_FALSE(QFileInfo::exists(journal_path(path)));
        EXPECT_EQ(content(*repaired), journal);

        // An append after it is not held up, and a second journal aside keeps the first.
        ASSERT_TRUE(Results_Batch(path, "next\r\n").append());
        EXPECT_EQ(content(path), c.file + "next\r\n");
        write_file(journal_path(path), journal);
        const Result<QString> again = repair_results(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, journal_path(path) + QStringLiteral(".2"));
    }
}

// Zeros where the batch was going are what a power cut leaves in blocks the file had been given:
// the batch is written over them.
TEST(platform_files, a_journal_is_applied_over_the_zeros_of_a_power_cut)
{
    const QByteArray earlier("earlier\r\n");
    const QByteArray batch("records\r\n");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    write_file(path, earlier + QByteArray(4, '\0'));
    write_file(journal_path(path), journal_for(path, earlier.size(), batch));
    const Result<QString> repaired = repair_results(path);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(*repaired, QString());
    EXPECT_EQ(content(path), earlier + batch);
}

// A journal far larger than any batch the program writes is kept aside without being read: a
// sparse file of that size costs no memory to refuse.
TEST(platform_files, a_journal_larger_than_any_batch_is_kept_aside_unread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    write_file(path, "earlier\r\n");
    write_file(journal_path(path), journal_for(path, 9, "records\r\n"));
    ASSERT_EQ(::truncate(QFile::encodeName(journal_path(path)).constData(), qint64(1) << 34), 0);
    const Result<QString> repaired = repair_results(path);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(*repaired, journal_path(path) + QStringLiteral(".1"));
    EXPECT_EQ(content(path), QByteArray("earlier\r\n"));
}
