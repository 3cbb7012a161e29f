#pragma once

// File descriptors for the code that works below one opened folder (the tree
// walk, the trash, new folders): an owner that closes, what statx tells of an
// opened entry, and the names an opened folder lists.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vexelto {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset()
    {
        if (fd_ >= 0) {
            // close() sets errno; the caller's reason must survive it.
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// The /proc entry that names what fd refers to, to reach it by a path
// (link an unnamed file, read the real path, set a mode through O_PATH).
inline std::string ProcFdPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// What the program needs to know of an entry: its kind and mode, owner, which
// file it is, and which mount it lies on.
struct EntryStatus {
    mode_t mode = 0;
    uid_t owner = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The mount it lies on; the device number where the kernel cannot tell
    // (then a bind mount of the same file system is not told apart).
    std::uint64_t mount = 0;
    bool mountRoot = false;

    bool isFolder() const { return S_ISDIR(mode); }
    bool isLink() const { return S_ISLNK(mode); }
    bool isSameFile(const EntryStatus& other) const { return device == other.device && inode == other.inode; }
};

// Of the entry `name` in the folder `at` (links not followed), or of `at`
// itself with an empty name. Nothing (errno set) when it cannot be read.
inline std::optional<EntryStatus> StatusAt(int at, const char* name)
{
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(at, name, flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    EntryStatus status;
    status.mode = info.stx_mode;
    status.owner = info.stx_uid;
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : status.device;
    status.mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                       && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return status;
}

// Renames the entry `from` of the folder `fromAt` to `to` in `toAt` unless
// something already has that name (EEXIST). Where the file system cannot
// promise that, the name is looked at first. 0 or the errno value.
inline int RenameWithoutReplacing(int fromAt, const char* from, int toAt, const char* to)
{
    if (::renameat2(fromAt, from, toAt, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat taken {};
    if (::fstatat(toAt, to, &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromAt, from, toAt, to) == 0 ? 0 : errno;
}

// Calls visit(name, type) for each entry of the folder that `listing` has
// open for reading ("." and ".." left out, type as the listing tells it)
// until visit returns false. False (errno set) when the folder cannot be
// listed that far.
template <typename Visit>
bool ListEntries(UniqueFd listing, Visit visit)
{
    DIR* const dir = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return false;
    listing.release();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && !visit(std::move(name), entry->d_type)) {
            errno = 0;
            break;
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

} // namespace vexelto
