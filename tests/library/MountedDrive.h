#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// A drive as a user plugs one in: a file-system image of a few mebibytes on a loop device, mounted
// on a folder, unmounted and mounted again. ext4 is mounted by the kernel; exFAT through
// exfat-fuse, as desktops without the kernel driver mount it. Needs root and the tools; problem()
// says what is missing elsewhere. Whatever is still mounted or attached goes with the object.
class MountedDrive
{
public:
    enum class FileSystem { Ext4, ExFat };

    MountedDrive(FileSystem fileSystem, QString image, QString mountPoint);
    ~MountedDrive();
    MountedDrive(const MountedDrive &) = delete;
    MountedDrive &operator=(const MountedDrive &) = delete;

    // Why drives cannot be made here (not root, a tool missing), or empty.
    static QString problem(FileSystem fileSystem);

    // Formats the image and attaches it to a loop device.
    bool create(QString *error);
    // Attaches the image to one more loop device, the one mount() then uses, so that the drive
    // comes up with another device number, as a USB drive does in another plug order.
    bool attachAgain(QString *error);
    bool mount(QString *error);
    bool unmount(QString *error);

private:
    FileSystem m_fileSystem;
    QString m_image;
    QString m_mountPoint;
    QStringList m_devices; // the loop devices attached, the one in use last
    bool m_mounted = false;
};

// The device and inode numbers of what stands at the path.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> identityOf(const QString &path);
