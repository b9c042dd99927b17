/*
 * Checks the reading of the kernel's lock table on a fixed text, whose fields can be compared
 * exactly, and on the live table, where the test's own flock must turn up.
 */
#include "platform/proc_locks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kvizbor;

TEST(platform_proc_locks, lists_held_locks_only_and_skips_what_it_cannot_read)
{
    const std::vector<Held_Lock> locks =
        parse_proc_locks("1: FLOCK  ADVISORY  WRITE 15653 00:1f:24 0 EOF\n"
                         "1: -> FLOCK  ADVISORY  WRITE 15654 00:1f:24 0 EOF\n"
                         "2: OFDLCK ADVISORY  READ  -1 fe:01:77 0 EOF\n"
                         "3: POSIX  ADVISORY  WRITE 9 103:a:5 0 EOF\n"
                         "4: POSIX  ADVISORY  WRITE x 08:01 0 EOF\n"
                         "garbage\n");
    // The arrow marks a waiter, not a holder; it drops out with the pid x and the garbage, leaving
    // three of six lines.
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[0].kind, QByteArray("FLOCK"));
    EXPECT_EQ(locks[0].pid, 15653);
    EXPECT_EQ(locks[0].device, makedev(0, 0x1f));
    // Device numbers are hexadecimal but the inode is decimal: 00:1f:24 gives minor 31, inode 24.
    EXPECT_EQ(locks[0].inode, ino_t(24));
    // An open file description lock has no owning process, so -1 must be accepted as a pid.
    EXPECT_EQ(locks[1].pid, -1);
    EXPECT_EQ(locks[1].device, makedev(0xfe, 1));
    EXPECT_EQ(locks[2].device, makedev(0x103, 0xa));
}

TEST(platform_proc_locks, finds_a_real_flock_by_its_file)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("L.0AS")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    // The descriptor stays open until after this read, as closing it would release the lock.
    const auto locks = held_locks();
    const bool found = std::any_of(locks.begin(), locks.end(), [&](const Held_Lock& lock) {
        return lock.kind == "FLOCK" && lock.pid == ::getpid() && lock.device == status.st_dev &&
               lock.inode == status.st_ino;
    });
    EXPECT_TRUE(found);
    ::close(fd);
}
