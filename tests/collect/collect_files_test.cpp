// The collector's dealings with the file system: the cursor replaced atomically and kept whole
// when the disk fills, a results file read only between appends, the lock file looked at
// without being locked.
#include "collect/collect_config.h"
#include "collect/cursor.h"
#include "collect/lock_state.h"
#include "collect/stable_read.h"

#include "platform/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvizbor;

namespace {

// Opening for writing truncates, so a second call replaces the old bytes, and the file is closed
// when the QFile goes out of scope. A failed assertion returns from this helper only; the calling
// test goes on.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(collect_cursor_file, is_replaced_whole_and_survives_a_full_disk)
{
    QTemporaryDir state;
    const Cursor first{QStringLiteral("/TEST/A.CSV"), {1, 2}, "line\r\n"};
    const Cursor second{QStringLiteral("/TEST/B.CSV"), {1, 3}, "other\r\n"};
    ASSERT_TRUE(save_cursor(state.path(), first).ok());
    ASSERT_TRUE(save_cursor(state.path(), second).ok());

    // A file-size limit stands in for a full disk: the new cursor cannot be written whole.
    Cursor grown = first;
    // The grown cursor has the same file as the first one, so saving it would replace that cursor.
    // Its extra 4096 bytes put it well over the 1024 bytes allowed below.
    grown.shadow += QByteArray(4096, 'x');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error that save_cursor can report, so this must come before
    // the limit is lowered.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The hard limit stays as it was: a process without privileges may raise its soft limit back
    // up to it, but could not undo a lowered hard limit.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Result<> refused = save_cursor(state.path(), grown);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(refused.ok());

    Stored_Cursors stored = load_cursors(state.path());
    EXPECT_TRUE(stored.damaged.isEmpty());
    ASSERT_EQ(stored.cursors.size(), 2u);
    // The order of the loaded cursors is left open, so either place will do. The folder must hold
    // exactly two files: a half-written one left by the refused save would make a third.
    EXPECT_TRUE(stored.cursors[0] == first || stored.cursors[1] == first);
    EXPECT_EQ(QDir(state.filePath(QStringLiteral("cursors"))).entryList(QDir::Files).size(), 2);

    ASSERT_TRUE(save_cursor(state.path(), grown).ok());
    ASSERT_TRUE(forget_cursor(state.path(), second.file).ok());
    stored = load_cursors(state.path());
    ASSERT_EQ(stored.cursors.size(), 1u);
    EXPECT_EQ(stored.cursors[0], grown);

    write_file(cursor_path(state.path(), second.file), "no cursor");
    EXPECT_EQ(load_cursors(state.path()).damaged.size(), 1);
}

TEST(collect_state_folder, belongs_to_one_service_at_a_time)
{
    QTemporaryDir state;
    const Result<int> first = hold_state_folder(state.path());
    ASSERT_TRUE(first.ok()) << first.reason().toStdString();
    // The same process asks twice, so the refusal must not depend on the holder being another
    // process. The value held is a descriptor, and closing it gives the folder up.
    EXPECT_FALSE(hold_state_folder(state.path()).ok());
    ::close(first.value()); // the first service ends
    const Result<int> next = hold_state_folder(state.path());
    ASSERT_TRUE(next.ok());
    ::close(next.value());
}

TEST(collect_machine_name, is_the_first_line_of_the_machine_id_without_a_setting)
{
    QTemporaryDir folder;
    const QString id = folder.filePath(QStringLiteral("machine-id"));
    write_file(id, "4c4c4544004a3510804bb4c04f4d3332\nignored\n");
    EXPECT_EQ(machine_name({}, id).value(), QStringLiteral("4c4c4544004a3510804bb4c04f4d3332"));
    write_file(id, "\n");
    EXPECT_FALSE(machine_name({}, id).ok());
}

TEST(collect_stable_read, waits_while_an_append_is_journaled_and_refuses_links)
{
    QTemporaryDir folder;
    const QString results = folder.filePath(QStringLiteral("R.CSV"));
    // A missing file is a successful read with present false, not a failure.
    ASSERT_TRUE(read_stable(results).ok());
    EXPECT_FALSE(read_stable(results).value().present);

    ASSERT_TRUE(Results_Batch(results, "a,b\r\n").append().ok());
    const Result<Stable_Read> whole = read_stable(results);
    ASSERT_TRUE(whole.ok());
    EXPECT_FALSE(whole->busy);
    EXPECT_EQ(whole->snapshot.bytes, QByteArray("a,b\r\n"));

    // A journal names its results file by device and inode and gives the size before the append.
    // Here that is 5, the length of "a,b\r\n"; the repair then adds the 3 journaled bytes and the
    // file has 8.
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(results).constData(), &written), 0);
    write_file(journal_path(results),
               journal_bytes({quint64(written.st_dev), quint64(written.st_ino), 5}, "c\r\n"));
    EXPECT_TRUE(read_stable(results).value().busy);
    ASSERT_TRUE(repair_results(results).ok()); // the program's next append or start finishes it
    EXPECT_EQ(read_stable(results).value().snapshot.bytes, QByteArray("a,b\r\nc\r\n"));
    // The second argument bounds the size: a file of 8 bytes against a bound of 7 is refused, not
    // returned in part.
    EXPECT_FALSE(read_stable(results, 7).ok());

    // A journal planted beside the file: not read whole, but its start is still seen.
    write_file(journal_path(results), "KVZJRNL2 planted");
    EXPECT_TRUE(read_stable(results).value().busy);
    const auto prefix = read_prefix(results, 5);
    ASSERT_TRUE(prefix.ok());
    ASSERT_TRUE(prefix->has_value());
    EXPECT_EQ((*prefix)->bytes, QByteArray("a,b\r\n"));
    EXPECT_EQ((*prefix)->identity.inode, quint64(written.st_ino));
    EXPECT_EQ(read_prefix(results, 100).value()->bytes, QByteArray("a,b\r\nc\r\n"));
    EXPECT_FALSE(read_prefix(folder.filePath(QStringLiteral("none")), 5).value().has_value());

    const QString secret = folder.filePath(QStringLiteral("secret"));
    write_file(secret, "password\r\n");
    const QString link = folder.filePath(QStringLiteral("L.CSV"));
    ASSERT_TRUE(QFile::link(secret, link));
    EXPECT_FALSE(read_stable(link).ok());
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("F.CSV"))).constData(), 0600), 0);
    // A plain open of a FIFO for reading waits until somebody writes, so read_stable has to refuse
    // it without blocking.
    EXPECT_FALSE(read_stable(folder.filePath(QStringLiteral("F.CSV"))).ok());
}

TEST(collect_lock_file, is_told_apart_without_taking_the_lock)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ZX_TEMA5.0AS"));
    EXPECT_EQ(observe_lock(path), Watched_File::State::idle);
    {
        Lock_File lock;
        ASSERT_EQ(lock.create(path), Lock_File::Outcome::Taken);
        EXPECT_EQ(observe_lock(path), Watched_File::State::running);
        // Looking did not disturb it: a second copy still finds the run in progress.
        Lock_File second;
        EXPECT_EQ(second.create(path), Lock_File::Outcome::Run_In_Progress);
        EXPECT_EQ(observe_lock(path), Watched_File::State::running);
    } // a killed run leaves the empty file behind
    // A fresh empty file without a lock counts as running for a short while, so the file is aged
    // by a minute to be seen as broken off.
    const QDateTime long_ago = QDateTime::currentDateTime().addSecs(-60);
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(long_ago, QFileDevice::FileModificationTime));
    lock.close();
    EXPECT_EQ(observe_lock(path), Watched_File::State::broken_off);
    // Three bytes and no lock mean a finished run, even though the file has only just been
    // written.
    write_file(path, " \r\n");
    EXPECT_EQ(observe_lock(path), Watched_File::State::finished);
}

} // namespace
