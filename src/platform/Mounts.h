#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vexelto {

// One mounted file system as the kernel lists it.
struct MountEntry {
    QString source;      // "//server/share", "server:/export", "/dev/sda1"
    QString mountPoint;  // where it is mounted
    QString type;        // "cifs", "nfs4", "ext4"
};

// Reads text in the format of /proc/self/mounts (the octal escapes \040,
// \011, \012 and \134 decoded). Lines without three fields are skipped.
std::vector<MountEntry> ParseMountTable(const QByteArray& text);

// The mounts of this process: /proc/self/mounts, unless a ScopedMountTable
// replaces it. Empty when the table cannot be read.
std::vector<MountEntry> CurrentMounts();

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

// cifs, smb3, nfs, nfs4, fuse.sshfs, davfs and 9p.
bool IsNetworkFileSystem(const QString& type);

// The mounted network file systems, in table order.
std::vector<MountEntry> NetworkMounts();

// A path that names a network share: "//server/share/…" or "smb://server/share/…".
bool IsNetworkPath(const QString& path);

// Where a network path lies in the file system: the mount point of the
// mounted share it names (server and share compared without regard to
// letter case, as the servers do), followed by the rest of the path. Empty
// when no mounted share serves it.
QString LocalPathOfNetworkPath(const QString& path);

// True for "/", for the mount points of the table and for the root of any
// mount (a bind mount of the same file system too).
bool IsMountPoint(const QString& path);

} // namespace vexelto
