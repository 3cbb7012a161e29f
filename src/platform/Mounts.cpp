/*
 * Keeps one process-wide optional mount table that ScopedMountTable swaps in and later restores.
 * While it is set, CurrentMounts returns it; otherwise it returns the system's table, and
 * NetworkMounts filters whichever applies by type.
 */
#include "platform/Mounts.h"

#include <QStringList>

namespace vexelto {

namespace {

std::optional<std::vector<MountEntry>>& Override()
{
    static std::optional<std::vector<MountEntry>> table;
    return table;
}

} // namespace

std::vector<MountEntry> CurrentMounts()
{
    return Override() ? *Override() : SystemMounts();
}

// The table in force is saved before it is replaced, so nested scopes that end innermost first
// bring back the outer table.
ScopedMountTable::ScopedMountTable(std::vector<MountEntry> mounts) : previous_(Override())
{
    Override() = std::move(mounts);
}

ScopedMountTable::~ScopedMountTable()
{
    Override() = std::move(previous_);
}

bool IsNetworkFileSystem(const QString& type)
{
    static const QStringList types = {QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("nfs"),
                                      QStringLiteral("nfs4"), QStringLiteral("fuse.sshfs"),
                                      QStringLiteral("davfs"), QStringLiteral("9p"), QStringLiteral("network")};
    // The type must match exactly, letter case included, so "NFS" does not count as a network file
    // system.
    return types.contains(type);
}

std::vector<MountEntry> NetworkMounts()
{
    std::vector<MountEntry> network;
    for (const MountEntry& mount : CurrentMounts()) {
        if (IsNetworkFileSystem(mount.type))
            network.push_back(mount);
    }
    return network;
}

} // namespace vexelto
