#pragma once

// What only the Linux half of the platform layer uses of the system's file
// descriptors: the /proc path of one, renaming without replacing, and
// listing an open folder with the types its entries have.

#include "platform/Descriptors.h"

#include <cerrno>
#include <string>

#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexelto {

// The /proc entry that names what fd refers to, to reach it by a path
// (link an unnamed file, read the real path, set a mode through O_PATH).
inline std::string ProcFdPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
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
bool ListEntries(UniqueHandle listing, Visit visit)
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
