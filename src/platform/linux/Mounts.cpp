/*
 * Reads the kernel's mount table into entries of source, mount point and type, and maps network
 * paths such as "//server/share/a" to local folders through the mount whose source is the longest
 * matching server and share prefix. IsMountPoint checks the cleaned absolute path against "/" and
 * the current mounts before falling back to comparing mounts on disk.
 */
#include "platform/Mounts.h"

#include "platform/FolderTree.h"

#include <QDir>
#include <QFile>

namespace vexelto {

namespace {

// The kernel writes blanks, tabs, line feeds and backslashes in names as
// "\" and three octal digits.
QString DecodedField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field.at(at) >= '0' && field.at(at) <= '7';
        };
        // Only a backslash followed by three octal digits is decoded; any other backslash is kept
        // as it is.
        if (field.at(i) == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            // The three digits give one byte: "\040" is (0 << 6) | (4 << 3) | 0 = 32, a blank.
            bytes += char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3)
                          | (field.at(i + 3) - '0'));
            i += 3;
        } else {
            bytes += field.at(i);
        }
    }
    // The bytes are turned into a QString with Qt's file-name encoding.
    return QFile::decodeName(bytes);
}

QString Cleaned(const QString& path)
{
    return QDir::cleanPath(path);
}

// "//server/share/a" and "smb://user@server/share/a" as {server, share, a}.
QStringList NetworkPathParts(QString path)
{
    if (path.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive))
        path = QLatin1String("//") + path.mid(6);
    QStringList parts = path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A user name is dropped from the server part: "user@server" becomes "server".
    if (!parts.isEmpty())
        parts.first() = parts.first().section(QLatin1Char('@'), -1);
    return parts;
}

bool StartsWithParts(const QStringList& path, const QStringList& prefix)
{
    // A match needs at least the server and the share.
    if (prefix.size() < 2 || prefix.size() > path.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        // Server and share names are compared case-insensitively.
        if (path.at(i).compare(prefix.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

std::vector<MountEntry> ParseMountTable(const QByteArray& text)
{
    std::vector<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // Whitespace is collapsed first, so fields split on single blanks; escaped blanks inside
        // names do not split.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Lines with fewer than source, mount point and type are skipped.
        if (fields.size() < 3)
            continue;
        mounts.push_back({DecodedField(fields.at(0)), DecodedField(fields.at(1)), DecodedField(fields.at(2))});
    }
    return mounts;
}

std::vector<MountEntry> SystemMounts()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMountTable(file.readAll());
}

std::vector<MountEntry> ComputerRoots()
{
    return {{QStringLiteral("/"), QStringLiteral("/"), QString()}};
}

bool IsNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive);
}

QString LocalPathOfNetworkPath(const QString& path)
{
    if (!IsNetworkPath(path))
        return QString();
    const QStringList wanted = NetworkPathParts(path);
    const MountEntry* best = nullptr;
    qsizetype bestLength = 0;
    for (const MountEntry& mount : NetworkMounts()) {
        if (!IsNetworkPath(mount.source))
            continue;
        const QStringList served = NetworkPathParts(mount.source);
        // The longest matching source wins: for "//srv/share/sub/x", a mount of "//srv/share/sub"
        // (3 parts) beats one of "//srv/share" (2).
        if (served.size() > bestLength && StartsWithParts(wanted, served)) {
            best = &mount;
            bestLength = served.size();
        }
    }
    if (!best)
        return QString();
    QStringList local{Cleaned(best->mountPoint)};
    // The parts beyond the matched source are appended below the mount point.
    local += wanted.mid(bestLength);
    return Cleaned(local.join(QLatin1Char('/')));
}

bool IsMountPoint(const QString& path)
{
    const QString folder = Cleaned(QDir(path).absolutePath());
    // "/" always counts as a mount point.
    if (folder == QLatin1String("/"))
        return true;
    for (const MountEntry& mount : CurrentMounts()) {
        if (Cleaned(mount.mountPoint) == folder)
            return true;
    }
    // A folder missing from the mount list is still checked on disk, which also finds bind mounts
    // of subfolders.
    return IsMountRoot(QFile::encodeName(folder).toStdString());
}

} // namespace vexelto
