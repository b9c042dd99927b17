#pragma once
// The file locks the kernel lists in /proc/locks: who holds a lock on a file can be told from
// there without taking or even trying the lock, which would disturb the program that decides
// by it.

#include <QByteArray>
#include <QByteArrayView>

#include <sys/types.h>
#include <vector>

namespace kvizbor {

struct Held_Lock {
    QByteArray kind; // "FLOCK", "POSIX", "OFDLCK", ...
    qint64 pid = 0;  // -1 for an open file description lock, which has no owner process
    dev_t device = 0;
    ino_t inode = 0;
};

// The locks held in the text of /proc/locks; the lines of waiters ("->") are left out.
std::vector<Held_Lock> parse_proc_locks(QByteArrayView text);

// The locks held now; none when /proc/locks cannot be read.
std::vector<Held_Lock> held_locks();

} // namespace kvizbor
