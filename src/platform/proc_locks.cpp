/*
 * Turns the kernel's lock table into records that name a file by device and inode, not by path.
 * The reading is kept apart from the parsing, which works on any text and drops lines it cannot
 * read in full.
 */
#include "platform/proc_locks.h"

#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

namespace kvizbor {

std::vector<Held_Lock> parse_proc_locks(QByteArrayView text)
{
    // "1: FLOCK  ADVISORY  WRITE 15653 00:1f:24 0 EOF": the device's major and minor numbers in
    // hexadecimal, then the inode.
    std::vector<Held_Lock> locks;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The empty piece after the last newline has too few fields and is dropped here too.
        if (fields.size() < 6 || fields[1] == "->")
            continue;
        const QList<QByteArray> place = fields[5].split(':');
        bool pid_ok = false;
        bool major_ok = false;
        bool minor_ok = false;
        bool inode_ok = false;
        if (place.size() != 3)
            continue;
        // "00:1f:24" gives major 0, minor 31 and inode 24: only the device numbers are
        // hexadecimal.
        Held_Lock lock{fields[1], fields[4].toLongLong(&pid_ok),
                       makedev(place[0].toUInt(&major_ok, 16), place[1].toUInt(&minor_ok, 16)),
                       static_cast<ino_t>(place[2].toULongLong(&inode_ok))};
        if (pid_ok && major_ok && minor_ok && inode_ok)
            locks.push_back(std::move(lock));
    }
    return locks;
}

std::vector<Held_Lock> held_locks()
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    return parse_proc_locks(locks.readAll());
}

} // namespace kvizbor
