#pragma once
// The drive of the current folder and the folder \TEST\ on it, for a system without drive
// letters: the drive is the mounted file system that holds the folder.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace kvizbor {

// Drive-type codes: 0 undetermined, 1 removable, 2 fixed, 3 network, 4 CD-ROM, 5 RAM disk.
enum Drive_Code : std::uint8_t {
    Undetermined = 0,
    Removable = 1,
    Fixed = 2,
    Network = 3,
    Cd_Rom = 4,
    Ram_Disk = 5
};

struct Mount_Entry {
    QString mount_point;
    QString fs_type;
    int major = 0;
    int minor = 0;
    QString source; // what was mounted: a device such as /dev/sda2, a server path, a name
};

std::vector<Mount_Entry> parse_mountinfo(QStringView text);

// The mount that holds an absolute, canonical path: the longest mount point, the last mounted
// winning among equal ones.
std::optional<Mount_Entry> mount_of(const std::vector<Mount_Entry>& mounts, QStringView path);

// What a folder's file system is told by: the magic number statfs gives and, where the mount
// table has the file system, its type name, which tells the FUSE file systems apart
// ("fuse.sshfs", "fuseblk").
struct File_System {
    std::uint64_t magic = 0;
    QString type_name;
};

struct Drive_Kind {
    std::uint8_t code = Undetermined;
    QString doubt; // why the kind could not be told, so that the folder counts as a fixed disk
};

// The drive-type code of a file system. removable is the removable flag of its block device,
// nullopt when no block device answers. A file system whose kind cannot be told counts as a
// fixed disk, with the reason in doubt: an unknown disk must never cost a student's results.
Drive_Kind drive_kind_of(const File_System& file_system, std::optional<bool> removable);

// The removable flag of block device major:minor under sys_dev_block (/sys/dev/block); a
// partition answers with its whole disk's flag. nullopt when the device is not there.
std::optional<bool> block_device_removable(const QString& sys_dev_block, unsigned major,
                                           unsigned minor);

struct Drive {
    std::uint8_t type = Undetermined;
    QString test_folder; // absolute path of \TEST\, which need not exist
    QString doubt;       // why the type is a guess; empty when it was told
};

// The nearest of folder and its ancestors that is named TEST (any letter case), else TEST at
// the mount point of the file system that holds folder.
QString find_test_folder(const QString& folder, const std::vector<Mount_Entry>& mounts);

// Check_Drive's look-up for an absolute, canonical folder: its \TEST\ folder and the type of
// the drive that holds it, told by the test folder itself (the folder when there is no test
// folder yet) with statfs and /sys/dev/block. The mount table only helps: it names FUSE file
// systems, gives the device of file systems such as btrfs and places \TEST\ when no ancestor
// is called so; in a container or chroot it may lack the mount that holds the folder.
Drive drive_of(const QString& folder, const std::vector<Mount_Entry>& mounts);

// drive_of for the real current folder and /proc/self/mountinfo.
Drive current_drive();

} // namespace kvizbor
