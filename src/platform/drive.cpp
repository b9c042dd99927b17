/*
 * Finds the TEST folder that belongs to the current folder and classifies the drive holding it.
 * current_drive reads the mount table and passes it to drive_of, which locates the folder, takes
 * the magic number from statfs and the device number from stat, and looks up the matching mount.
 * drive_kind_of decides from the magic number or, for FUSE, the type name, and for block devices
 * from the removable flag in sysfs. Whatever cannot be determined ends as Fixed together with a
 * doubt text that gives the reason.
 */
#include "platform/drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace kvizbor {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as octal \ooo.
QString unescape_mount_path(QStringView field)
{
    QString path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" becomes a blank. A backslash without three octal digits after it is copied as it
        // stands.
        if (field[i] == u'\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                path.append(QChar(code));
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    return path;
}

// The character after the prefix must be a slash, so "/media/usb" holds "/media/usb/TEST" but not
// "/media/usb2". The root needs its own case because it already ends in that slash.
bool under(QStringView path, QStringView mount_point)
{
    if (mount_point == u"/")
        return path.startsWith(u'/');
    return path == mount_point ||
           (path.startsWith(mount_point) && path.size() > mount_point.size() &&
            path[mount_point.size()] == u'/');
}

// What a file system is, as far as the drive type goes.
enum class Storage {
    ram,     // tmpfs, ramfs
    network, // NFS, SMB, 9p and the like
    cd_rom,  // ISO 9660, UDF
    local,   // local, but not one block device of its own: overlay, ZFS
    block,   // on a block device, whose removable flag decides
};

// Magic numbers that <linux/magic.h> does not hold.
constexpr std::uint64_t Ntfs_Magic = 0x5346544e;
constexpr std::uint64_t Ntfs3_Magic = 0x7366746e;
constexpr std::uint64_t Hfs_Plus_Magic = 0x482b;
constexpr std::uint64_t Jfs_Magic = 0x3153464a;
constexpr std::uint64_t Zfs_Magic = 0x2fc12fc1;
constexpr std::uint64_t Bcachefs_Magic = 0xca451a4e;

// A file system other than FUSE by its magic number; nullopt when the number is not known.
std::optional<Storage> magic_storage(std::uint64_t magic)
{
    // The keys are unsigned 32-bit values, so the caller must cut a sign-extended f_type down to
    // 32 bits first; a number with its top bit set, such as Bcachefs_Magic, would otherwise match
    // nothing.
    static const std::map<std::uint64_t, Storage> storage{
        {TMPFS_MAGIC, Storage::ram},
        {RAMFS_MAGIC, Storage::ram},
        {NFS_SUPER_MAGIC, Storage::network},
        {SMB_SUPER_MAGIC, Storage::network},
        {CIFS_SUPER_MAGIC, Storage::network},
        {SMB2_SUPER_MAGIC, Storage::network},
        {V9FS_MAGIC, Storage::network},
        {AFS_SUPER_MAGIC, Storage::network},
        {AFS_FS_MAGIC, Storage::network},
        {CEPH_SUPER_MAGIC, Storage::network},
        {CODA_SUPER_MAGIC, Storage::network},
        {ISOFS_SUPER_MAGIC, Storage::cd_rom},
        {UDF_SUPER_MAGIC, Storage::cd_rom},
        {OVERLAYFS_SUPER_MAGIC, Storage::local},
        {Zfs_Magic, Storage::local},
        {EXT4_SUPER_MAGIC, Storage::block},
        {XFS_SUPER_MAGIC, Storage::block},
        {BTRFS_SUPER_MAGIC, Storage::block},
        {F2FS_SUPER_MAGIC, Storage::block},
        {MSDOS_SUPER_MAGIC, Storage::block},
        {EXFAT_SUPER_MAGIC, Storage::block},
        {Ntfs_Magic, Storage::block},
        {Ntfs3_Magic, Storage::block},
        {Hfs_Plus_Magic, Storage::block},
        {Jfs_Magic, Storage::block},
        {REISERFS_SUPER_MAGIC, Storage::block},
        {NILFS_SUPER_MAGIC, Storage::block},
        {SQUASHFS_MAGIC, Storage::block},
        {EROFS_SUPER_MAGIC_V1, Storage::block},
        {Bcachefs_Magic, Storage::block},
    };
    const auto found = storage.find(magic);
    return found == storage.end() ? std::nullopt : std::optional(found->second);
}

// A FUSE file system by its mount-table type name; nullopt when the name is not known.
std::optional<Storage> fuse_storage(QStringView type_name)
{
    // FUSE file systems share one magic number, so the type name has to tell them apart. The match
    // is exact: a bare "fuse" is not in the table and counts as unknown.
    static const std::map<QString, Storage> storage{
        {QStringLiteral("fuseblk"), Storage::block}, // NTFS-3G and others on a block device
        {QStringLiteral("fuse.fuse-overlayfs"), Storage::local},
        {QStringLiteral("fuse.sshfs"), Storage::network},
        {QStringLiteral("fuse.rclone"), Storage::network},
        {QStringLiteral("fuse.s3fs"), Storage::network},
        {QStringLiteral("fuse.gcsfuse"), Storage::network},
        {QStringLiteral("fuse.glusterfs"), Storage::network},
        {QStringLiteral("fuse.ceph-fuse"), Storage::network},
        {QStringLiteral("fuse.curlftpfs"), Storage::network},
        {QStringLiteral("fuse.smbnetfs"), Storage::network},
    };
    const auto found = storage.find(type_name.toString());
    return found == storage.end() ? std::nullopt : std::optional(found->second);
}

QString file_system_name(const File_System& file_system)
{
    // The type name is empty when no mount was found; the hexadecimal number then stands alone.
    const QString magic = QStringLiteral("0x%1").arg(file_system.magic, 0, 16);
    return file_system.type_name.isEmpty()
               ? magic
               : file_system.type_name + QStringLiteral(" (") + magic + u')';
}

// The mount of a device number: bind mounts of one file system share it, and the last wins.
std::optional<Mount_Entry> mount_of_device(const std::vector<Mount_Entry>& mounts, dev_t device)
{
    std::optional<Mount_Entry> found;
    for (const Mount_Entry& mount : mounts) {
        // major and minor followed by a parenthesis are the macros of <sys/sysmacros.h>; without
        // one they are the members of the mount, which the preprocessor leaves alone.
        if (static_cast<unsigned>(mount.major) == major(device) &&
            static_cast<unsigned>(mount.minor) == minor(device))
            found = mount;
    }
    return found;
}

// The removable flag of the block device a mount names as its source (/dev/sda2): for file
// systems such as btrfs, whose files carry a device number of their own.
std::optional<bool> source_removable(const QString& sys_dev_block, const Mount_Entry& mount)
{
    // Sources such as "tmpfs" or "server:/share" do not start with a slash and are turned away
    // before stat is tried.
    struct stat source {};
    if (!mount.source.startsWith(u'/') ||
        ::stat(QFile::encodeName(mount.source).constData(), &source) != 0 ||
        !S_ISBLK(source.st_mode))
        return std::nullopt;
    // st_rdev is the device the node stands for; st_dev would be the file system on which the node
    // itself lies.
    return block_device_removable(sys_dev_block, major(source.st_rdev), minor(source.st_rdev));
}

} // namespace

std::vector<Mount_Entry> parse_mountinfo(QStringView text)
{
    std::vector<Mount_Entry> mounts;
    for (QStringView line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const auto fields = line.split(u' ');
        // In "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" the device is field 2 and the mount
        // point field 4. The number of optional fields before the "-" varies, so the type and the
        // source are counted from it. Six fields always precede it, hence the lower limit.
        const qsizetype separator = fields.indexOf(u"-");
        if (fields.size() < 5 || separator < 6 || separator + 1 >= fields.size())
            continue;
        const auto device = fields[2].split(u':');
        if (device.size() != 2)
            continue;
        // The source may be absent: the line is kept with an empty one, which source_removable
        // later turns away.
        const QString source =
            separator + 2 < fields.size() ? unescape_mount_path(fields[separator + 2]) : QString();
        mounts.push_back({unescape_mount_path(fields[4]), fields[separator + 1].toString(),
                          device[0].toInt(), device[1].toInt(), source});
    }
    return mounts;
}

std::optional<Mount_Entry> mount_of(const std::vector<Mount_Entry>& mounts, QStringView path)
{
    std::optional<Mount_Entry> best;
    for (const Mount_Entry& mount : mounts) {
        // The longest mount point wins, so "/media/usb/TEST" belongs to "/media/usb" rather than
        // to "/". Between equal ones the later entry is taken, since a later mount on the same
        // point hides the earlier.
        if (under(path, mount.mount_point) &&
            (!best || mount.mount_point.size() >= best->mount_point.size()))
            best = mount;
    }
    return best;
}

Drive_Kind drive_kind_of(const File_System& file_system, std::optional<bool> removable)
{
    const bool fuse = file_system.magic == FUSE_SUPER_MAGIC;
    const std::optional<Storage> storage =
        fuse ? fuse_storage(file_system.type_name) : magic_storage(file_system.magic);
    // An unknown file system is still given a usable type. The doubt text alone tells this guess
    // from a settled answer, whose doubt is empty.
    if (!storage) {
        const QString unknown = fuse ? QStringLiteral("файловата система FUSE %1 не е позната")
                                     : QStringLiteral("непозната файлова система %1");
        return {Fixed, unknown.arg(file_system_name(file_system))};
    }
    // Every kind except block is settled here without looking at the removable flag, so a missing
    // flag raises a doubt only for block devices.
    switch (*storage) {
    case Storage::ram: return {Ram_Disk, {}};
    case Storage::network: return {Network, {}};
    case Storage::cd_rom: return {Cd_Rom, {}};
    case Storage::local: return {Fixed, {}};
    case Storage::block: break;
    }
    if (!removable)
        return {Fixed, QStringLiteral("за блоковото устройство на файловата система %1 "
                                      "/sys/dev/block не казва дали е сменяемо")
                           .arg(file_system_name(file_system))};
    return {*removable ? Removable : Fixed, {}};
}

std::optional<bool> block_device_removable(const QString& sys_dev_block, unsigned major,
                                           unsigned minor)
{
    // The entry, for example /sys/dev/block/8:2, is a link to the device's own folder. It must be
    // resolved first, because going up from the link would lead to /sys/dev/block and not to the
    // whole disk. The path is empty when the entry does not exist.
    const QString path =
        QFileInfo(QStringLiteral("%1/%2:%3").arg(sys_dev_block).arg(major).arg(minor))
            .canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    QDir device(path);
    if (device.exists(QStringLiteral("partition")))
        device.cdUp(); // a partition's flag is its whole disk's
    QFile flag(device.filePath(QStringLiteral("removable")));
    if (!flag.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The flag ends with a newline, which has to go before the comparison.
    return flag.readAll().trimmed() == "1";
}

QString find_test_folder(const QString& folder, const std::vector<Mount_Entry>& mounts)
{
    QDir dir(folder);
    // The starting folder itself is tested first and then each parent, so the nearest TEST wins,
    // in whatever letter case it is written.
    do {
        if (dir.dirName().compare(QStringLiteral("TEST"), Qt::CaseInsensitive) == 0)
            return dir.absolutePath();
    } while (dir.cdUp());
    // With no such folder on the way up, the answer is TEST at the root of the mount, or "/TEST"
    // when no mount matches. That folder need not exist.
    const auto mount = mount_of(mounts, folder);
    const QString root = mount ? mount->mount_point : QStringLiteral("/");
    return QDir(root).absoluteFilePath(QStringLiteral("TEST"));
}

Drive drive_of(const QString& folder, const std::vector<Mount_Entry>& mounts)
{
    Drive drive;
    drive.test_folder = find_test_folder(folder, mounts);
    // statfs and stat fail on a missing path, so the starting folder stands in for a TEST folder
    // that is not there.
    const QString probe = QFileInfo(drive.test_folder).isDir() ? drive.test_folder : folder;
    const QByteArray path = QFile::encodeName(probe);

    struct statfs told {};
    struct stat held {};
    if (::statfs(path.constData(), &told) != 0 || ::stat(path.constData(), &held) != 0) {
        // errno is read before anything else in this branch, since later calls may overwrite it.
        // The second call is skipped when the first fails, so the value belongs to the one that
        // failed.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        drive.type = Fixed;
        drive.doubt = QStringLiteral("statfs: %1").arg(reason);
    } else {
        // The device number is the more exact key. The path serves when the table does not list
        // that number, as with file systems that give their files a number of their own.
        std::optional<Mount_Entry> mount = mount_of_device(mounts, held.st_dev);
        if (!mount)
            mount = mount_of(mounts, probe);
        // A magic number is 32 bits, which a signed f_type may have extended.
        const File_System file_system{static_cast<std::uint64_t>(told.f_type) & 0xffffffffu,
                                      mount ? mount->fs_type : QString()};
        const QString sys_dev_block = QStringLiteral("/sys/dev/block");
        std::optional<bool> removable =
            block_device_removable(sys_dev_block, major(held.st_dev), minor(held.st_dev));
        // A device number of that sort has no entry in sysfs either, so the flag is then sought
        // through the source named by the mount.
        if (!removable && mount)
            removable = source_removable(sys_dev_block, *mount);
        const Drive_Kind kind = drive_kind_of(file_system, removable);
        drive.type = kind.code;
        drive.doubt = kind.doubt;
    }
    // The short reason gathered above becomes the full message here. Both values go into one call
    // of arg, so a "%2" inside a folder name is not taken for a placeholder.
    if (!drive.doubt.isEmpty())
        drive.doubt = QStringLiteral("видът на диска на %1 не може да се определи (%2); папката се "
                                     "смята за твърд диск, за да се пазят резултатите")
                          .arg(QDir::toNativeSeparators(probe), drive.doubt);
    return drive;
}

Drive current_drive()
{
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    std::vector<Mount_Entry> mounts;
    // Without the table the list stays empty: the magic number can still settle the type, but a
    // FUSE file system then has no name and ends in doubt.
    if (mountinfo.open(QIODevice::ReadOnly))
        mounts = parse_mountinfo(QString::fromUtf8(mountinfo.readAll()));
    // Links are resolved first because mount_of compares paths as plain text with the mount
    // points.
    return drive_of(QFileInfo(QDir::currentPath()).canonicalFilePath(), mounts);
}

} // namespace kvizbor
