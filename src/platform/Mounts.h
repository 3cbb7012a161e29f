#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vexelto {

// One mounted file system as the kernel lists it; on Windows one drive.
struct MountEntry {
    QString source;      // "//server/share", "server:/export", "/dev/sda1"; Windows: the share or "C:/"
    QString mountPoint;  // where it is mounted; Windows: the drive, "C:/"
    QString type;        // "cifs", "nfs4", "ext4"; Windows: "network", "fixed", "removable", ...
};

// Reads text in the format of /proc/self/mounts (the octal escapes \040,
// \011, \012 and \134 decoded). Lines without three fields are skipped.
std::vector<MountEntry> ParseMountTable(const QByteArray& text);

// The mounts of this process: /proc/self/mounts, on Windows the drives,
// unless a ScopedMountTable replaces it. Empty when the table cannot be read.
std::vector<MountEntry> CurrentMounts();
// The same, whatever a ScopedMountTable says.
std::vector<MountEntry> SystemMounts();

// What the computer's folders hang from: "/" on Linux; on Windows every
// drive (from the mount table, so a ScopedMountTable replaces them too).
std::vector<MountEntry> ComputerRoots();

// Replaces the mount table for its lifetime (tests cannot mount a network
// share).
class ScopedMountTable {
public:
    explicit ScopedMountTable(std::vector<MountEntry> mounts);
    ~ScopedMountTable();
    ScopedMountTable(const ScopedMountTable&) = delete;
    ScopedMountTable& operator=(const ScopedMountTable&) = delete;

private:
    std::optional<std::vector<MountEntry>> previous_;
};

// cifs, smb3, nfs, nfs4, fuse.sshfs, davfs and 9p; "network" for a drive
// Windows maps to a share.
bool IsNetworkFileSystem(const QString& type);

// The mounted network file systems, in table order.
std::vector<MountEntry> NetworkMounts();

// A path that names a network share: "//server/share/…" or "smb://server/share/…";
// on Windows a UNC path ("\\server\share\…" or "//server/share/…").
bool IsNetworkPath(const QString& path);

// Where a network path lies in the file system: the mount point of the
// mounted share it names (server and share compared without regard to
// letter case, as the servers do), followed by the rest of the path. Empty
// when no mounted share serves it. On Windows, where the file system opens
// UNC paths itself, the path cleaned, with "/" between the parts.
QString LocalPathOfNetworkPath(const QString& path);

// True for "/", for the mount points of the table and for the root of any
// mount (a bind mount of the same file system too); on Windows for a
// drive's root, a share's root ("//server/share") and a folder a volume is
// mounted on.
bool IsMountPoint(const QString& path);

} // namespace vexelto
