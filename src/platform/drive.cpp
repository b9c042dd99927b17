#include "platform/drive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kvizbor {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as octal \ooo.
QString unescape_mount_path(QStringView field)
{
    QString path;
    for (qsizetype i = 0; i < field.size(); ++i) {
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

bool under(QStringView path, QStringView mount_point)
{
    if (mount_point == u"/")
        return path.startsWith(u'/');
    return path == mount_point ||
           (path.startsWith(mount_point) && path.size() > mount_point.size() && path[mount_point.size()] == u'/');
}

bool block_device_removable(int major, int minor)
{
    const QString device = QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor);
    for (const QString& flag : {device + QStringLiteral("/removable"), device + QStringLiteral("/../removable")}) {
        QFile file(flag);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed() == "1";
    }
    return false;
}

}  // namespace

std::vector<Mount_Entry> parse_mountinfo(QStringView text)
{
    std::vector<Mount_Entry> mounts;
    for (QStringView line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const auto fields = line.split(u' ');
        const qsizetype separator = fields.indexOf(u"-");
        if (fields.size() < 5 || separator < 6 || separator + 1 >= fields.size())
            continue;
        const auto device = fields[2].split(u':');
        if (device.size() != 2)
            continue;
        mounts.push_back({unescape_mount_path(fields[4]), fields[separator + 1].toString(),
                          device[0].toInt(), device[1].toInt()});
    }
    return mounts;
}

std::optional<Mount_Entry> mount_of(const std::vector<Mount_Entry>& mounts, QStringView path)
{
    std::optional<Mount_Entry> best;
    for (const Mount_Entry& mount : mounts) {
        if (under(path, mount.mount_point) &&
            (!best || mount.mount_point.size() >= best->mount_point.size()))
            best = mount;
    }
    return best;
}

std::uint8_t drive_code_of(const Mount_Entry& mount, bool removable)
{
    static const QSet<QString> cd_rom{QStringLiteral("iso9660"), QStringLiteral("udf")};
    static const QSet<QString> network{
        QStringLiteral("nfs"),      QStringLiteral("nfs4"),        QStringLiteral("cifs"),
        QStringLiteral("smb3"),     QStringLiteral("smbfs"),       QStringLiteral("9p"),
        QStringLiteral("sshfs"),    QStringLiteral("fuse.sshfs"),  QStringLiteral("afs"),
        QStringLiteral("ceph"),     QStringLiteral("glusterfs"),   QStringLiteral("fuse.glusterfs"),
        QStringLiteral("davfs"),    QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs")};
    static const QSet<QString> ram_disk{QStringLiteral("tmpfs"), QStringLiteral("ramfs")};
    if (cd_rom.contains(mount.fs_type))
        return Cd_Rom;
    if (network.contains(mount.fs_type))
        return Network;
    if (ram_disk.contains(mount.fs_type))
        return Ram_Disk;
    if (mount.fs_type == u"overlay")
        return Fixed;
    if (mount.major == 0)  // no block device behind it: nothing to tell by
        return Undetermined;
    return removable ? Removable : Fixed;
}

QString find_test_folder(const QString& folder, const std::vector<Mount_Entry>& mounts)
{
    QDir dir(folder);
    do {
        if (dir.dirName().compare(QStringLiteral("TEST"), Qt::CaseInsensitive) == 0)
            return dir.absolutePath();
    } while (dir.cdUp());
    const auto mount = mount_of(mounts, folder);
    const QString root = mount ? mount->mount_point : QStringLiteral("/");
    return QDir(root).absoluteFilePath(QStringLiteral("TEST"));
}

Drive current_drive()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    std::vector<Mount_Entry> mounts;
    if (file.open(QIODevice::ReadOnly))
        mounts = parse_mountinfo(QString::fromUtf8(file.readAll()));
    const QString folder = QFileInfo(QDir::currentPath()).canonicalFilePath();
    Drive drive;
    drive.test_folder = find_test_folder(folder, mounts);
    if (const auto mount = mount_of(mounts, folder))
        drive.type = drive_code_of(*mount, mount->major != 0 && block_device_removable(mount->major, mount->minor));
    return drive;
}

}  // namespace kvizbor
