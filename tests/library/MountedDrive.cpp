/*
 * Runs losetup, mkfs, mount and umount through AudioFixtures::run to give a test a real drive that
 * it can unmount and mount again. create() writes and formats the image and attaches it to a loop
 * device, and mount() uses whichever device was attached last. attachAgain() adds another device
 * for the next mount. m_devices and m_mounted record what the destructor must undo, and identityOf
 * reads a path's device and inode numbers with stat.
 */
#include "MountedDrive.h"

#include "AudioFixtures.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QString mkfsProgram(MountedDrive::FileSystem fileSystem)
{
    return fileSystem == MountedDrive::FileSystem::Ext4 ? QStringLiteral("mkfs.ext4") : QStringLiteral("mkfs.exfat");
}
} // namespace

MountedDrive::MountedDrive(FileSystem fileSystem, QString image, QString mountPoint)
    : m_fileSystem(fileSystem), m_image(std::move(image)), m_mountPoint(std::move(mountPoint))
{
}

// Unmounts lazily, so a busy mount point does not hold up the teardown, then detaches each loop
// device in the order attached. The results of these commands are not checked.
MountedDrive::~MountedDrive()
{
    if (m_mounted)
        AudioFixtures::run(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    for (const QString &device : std::as_const(m_devices))
        AudioFixtures::run(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
}

QString MountedDrive::problem(FileSystem fileSystem)
{
    // Looks for each tool only in the four system folders, not along PATH. exFAT also needs its
    // FUSE helper and /dev/fuse. The result is empty when nothing is lacking.
    if (::geteuid() != 0)
        return QStringLiteral("mounting a drive needs root");
    QStringList programs{QStringLiteral("losetup"), QStringLiteral("mount"), QStringLiteral("umount"), mkfsProgram(fileSystem)};
    if (fileSystem == FileSystem::ExFat)
        programs << QStringLiteral("mount.exfat-fuse");
    for (const QString &program : std::as_const(programs)) {
        const QStringList folders{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")};
        if (QStandardPaths::findExecutable(program, folders).isEmpty())
            return program + QStringLiteral(" is not installed");
    }
    if (fileSystem == FileSystem::ExFat && !QFile::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("there is no /dev/fuse");
    return {};
}

bool MountedDrive::create(QString *error)
{
    QFile image(m_image);
    // A 16 MiB file, 16 * 1024 * 1024 = 16,777,216 bytes, made by resizing the new empty file.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(16 * 1024 * 1024)) {
        *error = QStringLiteral("no image: ") + image.errorString();
        return false;
    }
    image.close();
    QStringList arguments{m_image};
    if (m_fileSystem == FileSystem::Ext4)
        arguments.prepend(QStringLiteral("-q"));
    // The image is attached only after mkfs succeeds; on either failure, error says why.
    return AudioFixtures::run(mkfsProgram(m_fileSystem), arguments, error) && attachAgain(error);
}

bool MountedDrive::attachAgain(QString *error)
{
    QByteArray output;
    if (!AudioFixtures::run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image}, error, &output))
        return false;
    // losetup -f --show takes the first free loop device and prints its name; the name is kept
    // last so that mount() picks it up.
    m_devices << QString::fromLocal8Bit(output).trimmed();
    return true;
}

bool MountedDrive::mount(QString *error)
{
    const QString program = m_fileSystem == FileSystem::Ext4 ? QStringLiteral("mount") : QStringLiteral("mount.exfat-fuse");
    // Needs a device from create() or attachAgain(), since last() on an empty list is not valid.
    m_mounted = AudioFixtures::run(program, {m_devices.last(), m_mountPoint}, error);
    return m_mounted;
}

bool MountedDrive::unmount(QString *error)
{
    if (!AudioFixtures::run(QStringLiteral("umount"), {m_mountPoint}, error))
        return false;
    // Cleared only after umount succeeds, so the destructor still unmounts a drive whose unmount
    // failed.
    m_mounted = false;
    return true;
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat info {};
    // nullopt when stat fails, as it does for a path that does not exist.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}
