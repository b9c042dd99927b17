/*
 * Checks the files a run leaves on disk: the results, which grow by whole batches, and the lock,
 * whose content tells how the run ended. An append works with a journal next to the results file;
 * the journal is gone after success, and repair_results uses one left behind to complete the
 * batch. A lock is taken with create and then ended by finish, which leaves a line, or by remove,
 * which deletes the file; destroyed without either, it stays empty and the next create reports a
 * run in progress. Functions that can fail return an optional reason, so EXPECT_FALSE on them
 * means success.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
    EXPECT_FALSE(Results_Batch(path, "a,b\r\n").append());
    EXPECT_FALSE(Results_Batch(path, "c\r\n").append());
    EXPECT_EQ(content(path), QByteArray("a,b\r\nc\r\n"));
    // The journal must not outlive a successful append, or a later repair would find it.
    EXPECT_FALSE(QFileInfo::exists(journal_path(path)));
    EXPECT_TRUE(
        Results_Batch(folder.filePath(QStringLiteral("missing/R.CSV")), "x").append().has_value());
}

TEST(platform_files, a_failed_append_leaves_the_file_as_it_was)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("R.CSV"));
    ASSERT_FALSE(Results_Batch(path, "earlier line\r\n").append());

    // A file-size limit stands in for a full disk: the write stops part way.
    rlimit saved{};
    // The old limit is kept because it holds for the whole process, including the tests that run
    // after this one.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that append can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The file already holds 14 bytes, so at most 6 more fit under 20 and the batch of 100 cannot
    // go in whole. Only the soft limit is lowered, which lets the process raise it again without
    // privileges.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto reason = Results_Batch(path, QByteArray(100, 'x')).append();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are restored before the first ASSERT, since a failure there leaves the test
    // at once.
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(content(path), QByteArray("earlier line\r\n"));
}

TEST(platform_files, the_lock_stays_empty_during_the_run_and_holds_a_line_after_an_orderly_end)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZX_TEMA5.0AS"));
    {
        // The three bytes are what finish writes, so this is the file of a run that ended in
        // order. The block closes it before the lock is taken.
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

    lock.finish();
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
        lock.remove();
        EXPECT_FALSE(QFileInfo::exists(removed));
    }
    {
        Lock_File lock;
        ASSERT_EQ(lock.create(killed), Lock_File::Outcome::Taken);
    } // destroyed without an orderly end, as by a kill
    // The file is still there and empty: the destructor neither writes the closing line nor
    // deletes it.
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
    ASSERT_FALSE(Results_Batch(path, "header\r\n").append());
    Results_Batch batch(path, "records\r\n");
    // The retry has to go through this same object, and its second append reports success although
    // it adds nothing.
    ASSERT_FALSE(batch.append());
    EXPECT_FALSE(batch.append()); // as after a failure that came once the bytes were in
    EXPECT_EQ(content(path), QByteArray("header\r\nrecords\r\n"));
}

// A repair finishes a whole journal, from wherever the append stopped, and drops any other.
TEST(platform_files, a_repair_finishes_a_whole_journal_and_drops_a_damaged_one)
{
    const QByteArray earlier("earlier\r\n");
    const QByteArray batch("records\r\n");
    // journal_bytes takes the size of the results file before the append, here 9, and the batch to
    // add.
    QByteArray flipped = journal_bytes(earlier.size(), batch);
    // One changed bit leaves the journal's length as it was, so only a check of the content can
    // tell that it is damaged.
    flipped[30] = flipped[30] ^ 1; // a byte of the batch
    struct Case {
        const char* name;
        QByteArray journal;
        QByteArray file_before;
        QByteArray file_after;
    };
    // A whole journal leads to the same 18 bytes from each starting point. With "rec" already in,
    // the file has 12 bytes, and the batch must still begin at byte 9, not after the fragment.
    // With a journal that is not whole, the file keeps its 9 bytes.
    const Case cases[] = {
        {"a torn head", QByteArray("KVZJRNL1"), earlier, earlier},
        {"no journal at all", QByteArray(200, 'x'), earlier, earlier},
        {"a batch byte changed", flipped, earlier, earlier},
        {"whole, nothing appended yet", journal_bytes(earlier.size(), batch), earlier,
         earlier + batch},
        {"whole, the batch cut short", journal_bytes(earlier.size(), batch), earlier + "rec",
         earlier + batch},
        {"whole, the batch all in", journal_bytes(earlier.size(), batch), earlier + batch,
         earlier + batch},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("R.CSV"));
        // Writes the results file and its journal in turn; each is closed at the end of its pass,
        // so the bytes are on file before the repair reads them.
        for (const auto& [name, bytes] :
             {std::pair{path, c.file_before}, std::pair{journal_path(path), c.journal}}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // Dropping a damaged journal counts as success as well: no reason comes back, and the
        // journal is gone in all six cases.
        EXPECT_FALSE(repair_results(path)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(journal_path(path))) << c.name;
        EXPECT_EQ(content(path), c.file_after) << c.name;
        EXPECT_FALSE(repair_results(path)) << c.name; // a second repair changes nothing
        EXPECT_EQ(content(path), c.file_after) << c.name;
    }
}

TEST(platform_files, results_that_are_no_regular_file_are_refused_by_name)
{
    QTemporaryDir folder;
    QFile outside(folder.filePath(QStringLiteral("outside.txt")));
    // Opening creates the target, so the link points to a real file whose size can show whether
    // anything was written through it.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    const QString link = folder.filePath(QStringLiteral("R.CSV"));
    ASSERT_TRUE(QFile::link(outside.fileName(), link));
    const QString fifo = folder.filePath(QStringLiteral("F.CSV"));
    // Nothing reads from this FIFO, so an ordinary open for writing would wait without end; the
    // append has to come back with a reason instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    const auto refused = Results_Batch(link, "x\r\n").append();
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("символна връзка")));
    EXPECT_EQ(QFileInfo(outside.fileName()).size(), 0);
    const auto fifo_refused = Results_Batch(fifo, "x\r\n").append(); // does not block
    ASSERT_TRUE(fifo_refused.has_value());
    EXPECT_TRUE(fifo_refused->contains(QStringLiteral("FIFO")));

    Lock_File lock;
    // The lock refuses a link just as the results do, though it points to an empty regular file.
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
    // The refusal leaves the first lock in force, and the second object can be used again once
    // first has finished.
    EXPECT_EQ(second.create(path), Lock_File::Outcome::Run_In_Progress);
    EXPECT_FALSE(second.is_open());
    first.finish();
    ASSERT_EQ(second.create(path), Lock_File::Outcome::Taken);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // Removes the file, so the lock below starts from nothing and what it leaves is its own.
    second.remove();

    {
        Lock_File killed;
        ASSERT_EQ(killed.create(path), Lock_File::Outcome::Taken);
    } // closed without an orderly end: a broken run
    // No one holds the lock any more; the empty file alone gives this outcome. After finish the
    // same path could be taken, because the file then held a line.
    EXPECT_EQ(Lock_File().create(path), Lock_File::Outcome::Run_In_Progress);
}
