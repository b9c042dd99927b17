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
enum Drive_Code : std::uint8_t { Undetermined = 0, Removable = 1, Fixed = 2, Network = 3, Cd_Rom = 4, Ram_Disk = 5 };

struct Mount_Entry {
    QString mount_point;
    QString fs_type;
    int major = 0;
    int minor = 0;
};

std::vector<Mount_Entry> parse_mountinfo(QStringView text);

// The mount that holds an absolute, canonical path: the longest mount point, the last mounted
// winning among equal ones.
std::optional<Mount_Entry> mount_of(const std::vector<Mount_Entry>& mounts, QStringView path);

// The code of a mount; removable tells whether its block device is marked removable.
std::uint8_t drive_code_of(const Mount_Entry& mount, bool removable);

struct Drive {
    std::uint8_t type = Undetermined;
    QString test_folder;  // absolute path of \TEST\, which need not exist
};

// The nearest of folder and its ancestors that is named TEST (any letter case), else TEST at
// the mount point of the file system that holds folder.
QString find_test_folder(const QString& folder, const std::vector<Mount_Entry>& mounts);

// Check_Drive's look-up for the real current folder, from /proc/self/mountinfo and /sys.
Drive current_drive();

}  // namespace kvizbor
