#include "platform/drive.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvizbor;

namespace {

const char* const mountinfo =
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
    "31 26 0:28 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
    "40 28 11:0 / /media/cd rw - iso9660 /dev/sr0 ro\n"
    "41 28 0:50 / /mnt/class\\040room rw - nfs4 server:/x rw\n"
    "42 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
    "43 28 0:60 / /var/lib/overlay rw - overlay overlay rw\n"
    "44 28 0:61 / /proc rw - proc proc rw\n";

}  // namespace

TEST(platform_drive, the_file_system_type_decides_the_drive_code)
{
    const auto mounts = parse_mountinfo(QString::fromLatin1(mountinfo));
    const struct {
        const char* path;
        bool removable;
        int code;
    } cases[] = {
        {"/home/teacher/TEST", false, Fixed},  {"/dev/shm/x", false, Ram_Disk},
        {"/media/cd/TEST", false, Cd_Rom},     {"/mnt/class room/TEST", false, Network},
        {"/media/stick/TEST", true, Removable}, {"/media/stick/TEST", false, Fixed},
        {"/var/lib/overlay/a", false, Fixed},  {"/proc/self", false, Undetermined},
    };
    for (const auto& c : cases) {
        const auto mount = mount_of(mounts, QString::fromLatin1(c.path));
        ASSERT_TRUE(mount) << c.path;
        EXPECT_EQ(drive_code_of(*mount, c.removable), c.code) << c.path;
    }
}

TEST(platform_drive, the_longest_and_latest_mount_point_holds_a_path)
{
    const auto mounts = parse_mountinfo(QString::fromLatin1(mountinfo));
    EXPECT_EQ(mount_of(mounts, u"/dev/shm/TEST")->minor, 28);
    EXPECT_EQ(mount_of(mounts, u"/dev/shmem")->mount_point, QStringLiteral("/"));
    EXPECT_EQ(mount_of(mounts, u"/mnt/class room")->fs_type, QStringLiteral("nfs4"));
}

TEST(platform_drive, the_test_folder_is_the_nearest_folder_named_test_else_at_the_mount_point)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Test/sub/deeper")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
    const std::vector<Mount_Entry> mounts{{QStringLiteral("/"), QStringLiteral("ext4"), 254, 0},
                                          {root.path(), QStringLiteral("ext4"), 254, 1}};
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("Test/sub/deeper")), mounts), root.filePath(QStringLiteral("Test")));
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("Test")), mounts), root.filePath(QStringLiteral("Test")));
    EXPECT_EQ(find_test_folder(root.filePath(QStringLiteral("elsewhere")), mounts), root.filePath(QStringLiteral("TEST")));
}
