/*
 * Checks how a folder is traced to the kind of drive that holds it and to its test folder. The
 * decision itself, the removable flag and the mount table are tried on data the tests supply, so
 * they need no particular hardware. Two further tests ask the real file systems under /dev/shm and
 * under the build folder, and pass an empty mount table to show that the answer does not hang on
 * it. A kind that is only a guess comes with a text in doubt, and the tests check that text along
 * with the code.
 */
#include "platform/drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/vfs.h>

using namespace kvizbor;

namespace {

// The order of the lines matters, since /dev/shm is mounted twice and the later entry covers the
// earlier. The doubled backslash leaves \040 in the text, the octal form in which the kernel
// writes a space in a mount point.
const char* const mountinfo = "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                              "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
                              "31 26 0:28 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
                              "40 28 11:0 / /media/cd rw - iso9660 /dev/sr0 ro\n"
                              "41 28 0:50 / /mnt/class\\040room rw - nfs4 server:/x rw\n"
                              "42 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                              "43 28 0:60 / /var/lib/overlay rw - overlay overlay rw\n"
                              "44 28 0:61 / /proc rw - proc proc rw\n"
                              "45 28 0:62 /@home /home rw - btrfs /dev/nvme0n1p2 rw\n";

} // namespace

TEST(platform_drive, the_file_system_and_the_removable_flag_decide_the_drive_code)
{
    // An empty optional means that no block device answered, which is not the same as a device
    // whose flag is false: ext4 with false is surely Fixed, ext4 with no device is Fixed only as a
    // guess.
    constexpr std::optional<bool> no_device;
    // Neighbouring rows often differ in one input, to show which one decides. With the same FUSE
    // number, fuse.sshfs gives Network, while fuseblk follows the removable flag. Where the kind
    // is a guess the code is Fixed in each row.
    const struct {
        std::uint64_t magic;
        const char* type_name;
        std::optional<bool> removable;
        int code;
        bool told; // false: the kind is a guess, said on standard error
    } cases[] = {
        {0x01021994, "tmpfs", no_device, Ram_Disk, true}, // tmpfs
        {0x858458f6, "", no_device, Ram_Disk, true},      // ramfs, with no mount entry
        {0x6969, "nfs4", no_device, Network, true},
        {0xff534d42, "cifs", no_device, Network, true},
        {0xfe534d42, "smb3", no_device, Network, true},
        {0x01021997, "9p", no_device, Network, true},
        {0x65735546, "fuse.sshfs", no_device, Network, true}, // FUSE: the name decides
        {0x65735546, "fuse.rclone", no_device, Network, true},
        {0x65735546, "fuseblk", true, Removable, true},
        {0x65735546, "fuseblk", false, Fixed, true},
        {0x65735546, "fuse.fuse-overlayfs", no_device, Fixed, true},
        {0x65735546, "fuse.unheard-of", no_device, Fixed, false},
        {0x65735546, "", no_device, Fixed, false},
        {0x9660, "iso9660", no_device, Cd_Rom, true},
        {0x15013346, "udf", no_device, Cd_Rom, true},
        {0xef53, "ext4", false, Fixed, true},
        {0xef53, "", false, Fixed, true}, // no mount entry, as in a chroot
        {0x4d44, "vfat", true, Removable, true},
        {0x58465342, "xfs", true, Removable, true},
        {0x9123683e, "btrfs", false, Fixed, true},
        {0xef53, "ext4", no_device, Fixed, false},
        {0x794c7630, "overlay", no_device, Fixed, true},
        {0x9fa0, "proc", no_device, Fixed, false}, // not a disk at all
        {0, "", no_device, Fixed, false},
    };
    for (const auto& c : cases) {
        const Drive_Kind kind =
            drive_kind_of({c.magic, QString::fromLatin1(c.type_name)}, c.removable);
        // The trace prints the number in hexadecimal, as the table writes it, so a failing row can
        // be found by searching.
        SCOPED_TRACE(::testing::Message() << std::hex << c.magic << ' ' << c.type_name);
        EXPECT_EQ(kind.code, c.code);
        // Doubt must be empty for a settled kind and filled for a guess; a right code with the
        // wrong certainty fails too.
        EXPECT_EQ(kind.doubt.isEmpty(), c.told) << kind.doubt.toStdString();
    }
}

TEST(platform_drive, a_partition_answers_with_its_whole_disks_removable_flag)
{
    QTemporaryDir sys;
    const QDir root(sys.path());
    // QFile does not create folders, so the path above the file is made first. A failed ASSERT
    // inside this lambda leaves only the lambda, and the test goes on.
    const auto write = [&](const QString& path, const QByteArray& content) {
        ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(path)).path()));
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // As in sysfs, the removable file lies in the folder of the whole disk; the partition's folder
    // below it has only a partition file.
    write(QStringLiteral("devices/usb/block/sdb/removable"), "1\n");
    write(QStringLiteral("devices/usb/block/sdb/sdb1/partition"), "1\n");
    write(QStringLiteral("devices/pci/block/nvme0n1/removable"), "0\n");
    write(QStringLiteral("devices/pci/block/nvme0n1/nvme0n1p2/partition"), "2\n");
    ASSERT_TRUE(root.mkpath(QStringLiteral("dev/block")));
    // Stands in for /sys/dev/block, where each device is a link named by its major and minor
    // number.
    const auto link = [&](const char* device, const char* target) {
        ASSERT_TRUE(
            QFile::link(root.filePath(QString::fromLatin1(target)),
                        root.filePath(QStringLiteral("dev/block/") + QLatin1StringView(device))));
    };
    link("8:16", "devices/usb/block/sdb");
    link("8:17", "devices/usb/block/sdb/sdb1");
    link("259:2", "devices/pci/block/nvme0n1/nvme0n1p2");

    const QString sys_dev_block = root.filePath(QStringLiteral("dev/block"));
    EXPECT_EQ(block_device_removable(sys_dev_block, 8, 16), true);
    // The link leads to sdb1, which has no flag of its own, so the true has to come from sdb, the
    // folder above.
    EXPECT_EQ(block_device_removable(sys_dev_block, 8, 17), true);
    EXPECT_EQ(block_device_removable(sys_dev_block, 259, 2), false);
    EXPECT_EQ(block_device_removable(sys_dev_block, 0, 42), std::nullopt); // btrfs, overlay
}

// Real folders, told by the folders themselves. No mount entry holds them, as in a container
// or chroot whose mount table lacks "/", and the drive is told all the same.
TEST(platform_drive, real_folders_are_told_without_the_mount_table)
{
    // The folder must lie in memory for the expected Ram_Disk, hence the fixed place instead of
    // the default temporary folder, which may be on a disk.
    QTemporaryDir ram(QStringLiteral("/dev/shm/kvizbor-drive-XXXXXX"));
    ASSERT_TRUE(ram.isValid());
    ASSERT_TRUE(QDir(ram.path()).mkpath(QStringLiteral("Test/sub")));
    // Both this path and the expected test folder are made canonical, so a symbolic link on the
    // way to /dev/shm cannot make them differ.
    const QString in_ram = QFileInfo(ram.filePath(QStringLiteral("Test/sub"))).canonicalFilePath();
    const Drive ram_disk = drive_of(in_ram, {});
    EXPECT_EQ(ram_disk.type, Ram_Disk) << ram_disk.doubt.toStdString();
    EXPECT_TRUE(ram_disk.doubt.isEmpty());
    EXPECT_EQ(ram_disk.test_folder,
              QFileInfo(ram.filePath(QStringLiteral("Test"))).canonicalFilePath());
}

// The build folder, where the tests run, told a fixed disk without doubt where it lies on one
// that a block device holds (a build in a memory /tmp or on btrfs tells otherwise, rightly).
TEST(platform_drive, a_build_folder_on_a_local_disk_is_fixed)
{
    const QString here = QFileInfo(QDir::currentPath()).canonicalFilePath();
    // The word struct is needed because the function statfs has the same name and hides the type.
    struct statfs status {};
    ASSERT_EQ(::statfs(QFile::encodeName(here).constData(), &status), 0);
    constexpr long ext_magic = 0xEF53;
    constexpr long xfs_magic = 0x58465342;
    // On other file systems the expected answer would depend on the machine, so the test is
    // skipped there instead of failing.
    if (status.f_type != ext_magic && status.f_type != xfs_magic)
        GTEST_SKIP() << "the build folder is not on ext2/3/4 or xfs";
    const Drive build = drive_of(here, {});
    EXPECT_EQ(build.type, Fixed);
    EXPECT_TRUE(build.doubt.isEmpty()) << build.doubt.toStdString();
    EXPECT_EQ(current_drive().type, Fixed);
}

TEST(platform_drive, the_longest_and_latest_mount_point_holds_a_path)
{
    const auto mounts = parse_mountinfo(QString::fromLatin1(mountinfo));
    // Minor 28 belongs to the second /dev/shm line; the first one would give 24.
    EXPECT_EQ(mount_of(mounts, u"/dev/shm/TEST")->minor, 28);
    // The path begins with the letters of /dev/shm but does not lie in it, so a match must end at
    // a folder boundary.
    EXPECT_EQ(mount_of(mounts, u"/dev/shmem")->mount_point, QStringLiteral("/"));
    EXPECT_EQ(mount_of(mounts, u"/mnt/class room")->fs_type, QStringLiteral("nfs4"));
    EXPECT_EQ(mount_of(mounts, u"/home/teacher")->source, QStringLiteral("/dev/nvme0n1p2"));
}

TEST(platform_drive, the_test_folder_is_the_nearest_folder_named_test_else_at_the_mount_point)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Test/sub/deeper")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
    // The second entry makes the temporary folder a mount point of its own, longer than "/", so
    // the fallback below lands inside it.
    const std::vector<Mount_Entry> mounts{
        {QStringLiteral("/"), QStringLiteral("ext4"), 254, 0, QStringLiteral("/dev/vda")},
        {root.path(), QStringLiteral("ext4"), 254, 1, QStringLiteral("/dev/vdb")}};
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("Test/sub/deeper")), mounts),
              root.filePath(QStringLiteral("Test")));
    // The search starts with the folder itself, not with its parent.
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("Test")), mounts),
              root.filePath(QStringLiteral("Test")));
    // No folder named Test lies on the way up from here. The existing Test beside it is not taken;
    // the answer is the mount point with the upper-case name.
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("elsewhere")), mounts),
              root.filePath(QStringLiteral("TEST")));
}
