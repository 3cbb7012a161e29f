/*
 * Creates nested folders beneath a base folder without a name, a ".." or a link leading outside
 * it, and tells whether a path or a chosen folder is the root of a mount. MakeFolderBeneath
 * reopens each parent through OpenBeneath before creating the next part, so every level is checked
 * as it is made. IsKeptFolder counts a folder as kept when it is a mount root or holds one of the
 * kept folders, found by walking up from each kept folder by "..".
 */
#include "platform/FolderTree.h"

#include "platform/linux/Posix.h"
#include "platform/FileSystem.h"
#include "platform/FolderChain.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <linux/openat2.h>
#include <sys/syscall.h>

namespace vexelto {

namespace {

// `relative` below `base` as a folder, with links only where they stay below
// base; EXDEV for one that leads outside.
UniqueHandle OpenBeneath(int base, const std::vector<std::string>& parts, std::size_t count)
{
    // Parts {"a", "b"} with count 2 give "./a/b"; count 0 gives "." and opens the base itself.
    std::string relative = ".";
    for (std::size_t i = 0; i < count; ++i)
        relative += "/" + parts[i];
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // RESOLVE_BENEATH refuses any resolution that leaves the base, including by an absolute link;
    // /proc-style magic links are refused too.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = int(::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
    // Only ENOSYS means openat2 is missing; other failures, such as EXDEV, are returned as they
    // are.
    if (fd >= 0 || errno != ENOSYS)
        return UniqueHandle(fd);
    // Without openat2: part by part, following no link at all.
    UniqueHandle at(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Stops at the first part that fails and returns the empty handle with its errno.
    for (std::size_t i = 0; i < count && at; ++i)
        at = OpenFolderAt(at.get(), parts[i], FolderUse::Reach, Links::DoNotFollow);
    return at;
}

} // namespace

PathError MakeFolderBeneath(const std::string& folder, const std::string& name)
{
    const std::vector<std::string> parts = PathParts(name);
    std::string made = AbsoluteCleanPath(folder, CurrentFolder());
    // Absolute names and ".." parts are refused before anything is made.
    if (name.starts_with('/') || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return {JoinedPath(made, name), EXDEV};
    const UniqueHandle base = OpenFolderPath(made);
    if (!base)
        return {made, errno};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        made = JoinedPath(made, parts[i]);
        // The parent is reopened from the base for each level, so a link put in place of a part
        // already made is caught at the next step.
        const UniqueHandle parent = OpenBeneath(base.get(), parts, i);
        if (!parent)
            return {FolderOf(made), errno};
        // EEXIST is accepted: what already stands there is checked by the next OpenBeneath or by
        // the final one.
        if (::mkdirat(parent.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
            return {made, errno};
    }
    // What stands there now must be a folder inside (not a link leading out).
    if (!OpenBeneath(base.get(), parts, parts.size()))
        return {made, errno};
    return {made, 0};
}

bool IsMountRoot(const std::string& path)
{
    const std::optional<EntryStatus> status = StatusAt(AT_FDCWD, path.c_str());
    if (!status || !status->isFolder())
        return false;
    if (status->mountRoot)
        return true;
    const std::optional<EntryStatus> parent = StatusAt(AT_FDCWD, JoinedPath(path, "..").c_str());
    // A folder is a mount root when its ".." lies on another mount, or when ".." is the folder
    // itself, as at "/".
    return parent && (parent->mount != status->mount || parent->isSameFile(*status));
}

namespace {

// The root of a mount (a bind mount too), or "/".
bool IsMountRootEntry(const ChosenFolder& folder)
{
    const EntryStatus& status = *folder.status();
    if (!status.isFolder())
        return false;
    // A folder with no parent handle is treated as a root.
    if (status.mountRoot || folder.parent() < 0)
        return true;
    // The empty name describes the parent handle itself.
    const std::optional<EntryStatus> parent = StatusAt(folder.parent(), "");
    return parent && (parent->mount != status.mount || parent->isSameFile(status));
}

} // namespace

bool IsKeptFolder(const ChosenFolder& folder, const std::vector<std::string>& kept)
{
    const std::optional<EntryStatus>& candidate = folder.status();
    // Links are never kept, even when they lead to a kept folder.
    if (!candidate || candidate->isLink())
        return false;
    if (IsMountRootEntry(folder))
        return true;
    for (const std::string& keptFolder : kept) {
        // Up from the kept folder by its ".." entries: whatever holds it.
        UniqueHandle at = OpenFolderPath(keptFolder);
        std::optional<EntryStatus> status = at ? StatusAt(at.get(), "") : std::nullopt;
        while (status) {
            if (status->isSameFile(*candidate))
                return true;
            UniqueHandle up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            const std::optional<EntryStatus> upStatus = up ? StatusAt(up.get(), "") : std::nullopt;
            // The walk ends where ".." is the folder itself, or when it cannot be opened.
            if (!upStatus || upStatus->isSameFile(*status))
                break;  // the root
            at = std::move(up);
            status = upStatus;
        }
    }
    return false;
}

} // namespace vexelto
