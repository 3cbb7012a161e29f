/*
 * Thin wrappers over Linux descriptor calls: checking, closing and duplicating handles, reading
 * entry status with statx, opening folders relative to a handle, listing a folder, making and
 * removing entries, and changing a file's mode. Most calls take a folder handle plus a name, so
 * each step resolves against a folder already opened rather than a whole path. StatusAt and
 * FollowedStatusAt share one statx helper and differ only in whether a final link is followed.
 */
#include "platform/Descriptors.h"

#include "platform/linux/Posix.h"

#include <sys/syscall.h>
#include <sys/sysmacros.h>

namespace vexelto {

bool IsHandle(NativeHandle handle)
{
    return handle >= 0;
}

void CloseNativeHandle(NativeHandle handle)
{
    // Closing may set errno; restoring it keeps the error of an earlier failed call readable by
    // the caller.
    const int saved = errno;
    ::close(handle);
    errno = saved;
}

namespace {

std::optional<EntryStatus> Status(int at, const char* name, int follow)
{
    struct statx info {};
    // An empty name adds AT_EMPTY_PATH, so the handle itself is described; AT_NO_AUTOMOUNT keeps
    // the call from mounting anything.
    const int flags = follow | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(at, name, flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    EntryStatus status;
    status.mode = info.stx_mode;
    status.owner = info.stx_uid;
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    // When the kernel did not report a mount id, the device number is used, so entries on
    // different file systems still compare as different mounts.
    status.mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : status.device;
    // A mount root only when the kernel both supports the attribute and sets it for this entry.
    status.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                       && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return status;
}

} // namespace

std::optional<EntryStatus> StatusAt(NativeHandle at, const char* name)
{
    return Status(at, name, AT_SYMLINK_NOFOLLOW);
}

std::optional<EntryStatus> FollowedStatusAt(NativeHandle at, const char* name)
{
    return Status(at, name, 0);
}

UniqueHandle OpenFolderAt(NativeHandle at, const std::string& name, FolderUse use, Links links)
{
    // Reach opens with O_PATH: such a handle can anchor further *at calls but cannot be listed.
    const int flags = (use == FolderUse::Reach ? O_PATH : O_RDONLY) | O_DIRECTORY | O_CLOEXEC
                      | (links == Links::DoNotFollow ? O_NOFOLLOW : 0);
    // kNoHandle resolves against the current folder, and an empty name reopens the folder itself
    // as ".".
    return UniqueHandle(::openat(at == kNoHandle ? AT_FDCWD : at, name.empty() ? "." : name.c_str(), flags));
}

UniqueHandle CopyHandle(NativeHandle handle)
{
    // The copy gets the lowest free descriptor number and has close-on-exec set.
    return UniqueHandle(::fcntl(handle, F_DUPFD_CLOEXEC, 0));
}

bool ListFolder(NativeHandle folder, const std::function<bool(std::string name, ListedKind kind)>& visit)
{
    // A descriptor of its own: reading the listing moves its position.
    return ListEntries(OpenFolderAt(folder, ".", FolderUse::List, Links::Follow),
                       [&](std::string name, unsigned char type) {
                           // DT_UNKNOWN comes from file systems that do not fill in the type, so
                           // callers must ask the entry's status themselves.
                           const ListedKind kind = type == DT_DIR       ? ListedKind::Folder
                                                   : type == DT_LNK     ? ListedKind::Link
                                                   : type == DT_UNKNOWN ? ListedKind::Unknown
                                                                        : ListedKind::Other;
                           return visit(std::move(name), kind);
                       });
}

bool MakeFolderAt(NativeHandle at, const std::string& name)
{
    // 0777 is reduced by the process umask.
    return ::mkdirat(at, name.c_str(), 0777) == 0;
}

bool RemoveFolderAt(NativeHandle at, const std::string& name)
{
    return ::unlinkat(at, name.c_str(), AT_REMOVEDIR) == 0;
}

bool DeleteEntryAt(NativeHandle at, const std::string& name)
{
    return ::unlinkat(at, name.c_str(), 0) == 0; // EISDIR for a folder
}

#ifndef SYS_fchmodat2
constexpr long SYS_fchmodat2 = 452;
#endif

bool SetModeOf(NativeHandle handle, std::uint32_t mode)
{
    // Without a path that could lead elsewhere.
    if (::syscall(SYS_fchmodat2, handle, "", mode, AT_EMPTY_PATH) == 0)
        return true;
    // ENOSYS only means the kernel lacks fchmodat2; any other error is the real answer.
    if (errno != ENOSYS)
        return false;
    // Older kernels: the descriptor's own entry in /proc names the file itself.
    return ::fchmodat(AT_FDCWD, ProcFdPath(handle).c_str(), mode, 0) == 0;
}

} // namespace vexelto
