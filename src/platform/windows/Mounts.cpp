#include "platform/Mounts.h"

#include "platform/FolderTree.h"
#include "platform/NativePath.h"
#include "platform/windows/WideText.h"

#include <QDir>

#include <windows.h>
#include <winnetwk.h>

namespace vexelto {

namespace {

QString DriveType(UINT type)
{
    switch (type) {
    case DRIVE_REMOTE:
        return QStringLiteral("network");
    case DRIVE_REMOVABLE:
        return QStringLiteral("removable");
    case DRIVE_CDROM:
        return QStringLiteral("cdrom");
    case DRIVE_RAMDISK:
        return QStringLiteral("ramdisk");
    default:
        return QStringLiteral("fixed");
    }
}

// The share a mapped drive ("Z:") stands for, as "//server/share"; empty
// when the system does not say.
QString ShareOfDrive(const std::wstring& drive)
{
    std::wstring remote(MAX_PATH, L'\0');
    DWORD size = DWORD(remote.size());
    DWORD result = WNetGetConnectionW(drive.c_str(), remote.data(), &size);
    if (result == ERROR_MORE_DATA) {
        remote.resize(size);
        result = WNetGetConnectionW(drive.c_str(), remote.data(), &size);
    }
    if (result != NO_ERROR)
        return QString();
    return QDir::fromNativeSeparators(FromWide(remote.c_str()));
}

// "//server/share" and below, also in the "//?/UNC/" spelling; not the
// device paths "//?/C:/" and "//./". (QDir::fromNativeSeparators would drop
// the "\\?\" of a device path.)
QString UncPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("//?/UNC/"), Qt::CaseInsensitive))
        return QLatin1String("//") + path.mid(8);
    const bool unc = path.size() > 2 && path.startsWith(QLatin1String("//")) && path.at(2) != QLatin1Char('?')
                     && path.at(2) != QLatin1Char('.') && path.at(2) != QLatin1Char('/');
    return unc ? path : QString();
}

} // namespace

std::vector<MountEntry> SystemMounts()
{
    std::vector<MountEntry> drives;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (1u << i)))
            continue;
        const std::wstring root{wchar_t(L'A' + i), L':', L'\\'};
        const QString mountPoint = QString(QChar(u'A' + i)) + QStringLiteral(":/");
        const UINT type = GetDriveTypeW(root.c_str());
        const QString share = type == DRIVE_REMOTE ? ShareOfDrive(root.substr(0, 2)) : QString();
        drives.push_back({share.isEmpty() ? mountPoint : share, mountPoint, DriveType(type)});
    }
    return drives;
}

std::vector<MountEntry> ComputerRoots()
{
    return CurrentMounts();
}

bool IsNetworkPath(const QString& path)
{
    return !UncPath(path).isEmpty();
}

QString LocalPathOfNetworkPath(const QString& path)
{
    const QString unc = UncPath(path);
    if (unc.isEmpty())
        return QString();
    // cleanPath keeps the leading "//" of a share.
    return QDir::cleanPath(unc);
}

bool IsMountPoint(const QString& path)
{
    const QString folder = QDir::cleanPath(QDir(QDir::fromNativeSeparators(path)).absolutePath());
    const QString unc = UncPath(folder);
    // A share's root; nothing below it is asked about over the network (a
    // volume is mounted on the server's side, and a dead server would hang).
    if (!unc.isEmpty())
        return unc.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts).size() <= 2;
    for (const MountEntry& mount : CurrentMounts()) {
        if (QDir::cleanPath(mount.mountPoint).compare(folder, Qt::CaseInsensitive) == 0)
            return true;
    }
    return IsMountRoot(NativePath(folder));
}

} // namespace vexelto
