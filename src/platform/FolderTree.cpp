#include "platform/FolderTree.h"

#include "platform/Descriptors.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <linux/openat2.h>
#include <sys/syscall.h>

namespace vexelto {

namespace {

constexpr std::size_t kListedFailures = 100;
constexpr mode_t kOwnerAll = S_IRWXU;

#ifndef SYS_fchmodat2
constexpr long SYS_fchmodat2 = 452;
#endif

// The mode of what fd refers to (an O_PATH descriptor too), set without a
// path that could lead elsewhere.
bool SetMode(int fd, mode_t mode)
{
    if (::syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOSYS)
        return false;
    // Older kernels: the descriptor's own entry in /proc names the file itself.
    return ::fchmodat(AT_FDCWD, ProcFdPath(fd).c_str(), mode, 0) == 0;
}

// A folder entry opened as a folder, never through a link.
UniqueFd OpenFolderEntry(int parent, const char* name)
{
    return UniqueFd(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The opened folder for listing; O_NOATIME only where the owner may ask it.
UniqueFd OpenForListing(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return UniqueFd(fd);
    return UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The names in the folder as bytes, sorted, so that a walk runs in a known
// order. False (errno set) when it cannot be listed.
bool ListNames(int folder, std::vector<std::string>& names)
{
    const bool listed = ListEntries(OpenForListing(folder), [&](std::string name, unsigned char) {
        names.push_back(std::move(name));
        return true;
    });
    std::sort(names.begin(), names.end());
    return listed;
}

class TreeWalk {
public:
    explicit TreeWalk(TreeDeletion& result) : result_(result) {}

    // Deletes the folder `name` in `parent` with all it holds (only its
    // contents without removeItself). True when it is gone.
    bool DeleteFolder(int parent, const std::string& name, const std::string& path, bool removeItself)
    {
        const UniqueFd folder = OpenFolderEntry(parent, name.c_str());
        if (!folder) {
            if (errno == ENOENT)
                return true;  // gone already
            if (errno == ENOTDIR || errno == ELOOP)
                return DeleteFile(parent, name, path);  // a link or file took its place
            return Fail(path, errno);
        }
        const std::optional<EntryStatus> status = StatusAt(folder.get(), "");
        if (!status)
            return Fail(path, errno);
        if (!mount_)
            mount_ = status->mount;
        if (status->mount != *mount_)
            return Fail(path, EXDEV);

        // Deleting entries takes the folder's write and search rights, listing it read.
        const bool modeChanged = (status->mode & kOwnerAll) != kOwnerAll
                                 && SetMode(folder.get(), (status->mode & 07777) | kOwnerAll);
        const auto stays = [&] {
            if (modeChanged)
                SetMode(folder.get(), status->mode & 07777);
            return false;
        };

        const std::uint32_t errorsBefore = result_.errors;
        std::vector<std::string> names;
        if (!ListNames(folder.get(), names)) {
            Fail(path, errno);
            return stays();
        }
        if (!EmptyFolder(folder.get(), path, names))
            return stays();  // a file stayed: so does its folder, without an error of its own
        if (!removeItself) {
            stays();
            return true;
        }
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) {
            ++result_.dirs;
            return true;
        }
        // Not empty because something below stayed: counted; that one is listed.
        if (errno == ENOTEMPTY && result_.errors > errorsBefore)
            ++result_.errors;
        else
            Fail(path, errno);
        return stays();
    }

private:
    // Sub-folders first, then the other entries. False when one of those
    // other entries stayed.
    bool EmptyFolder(int folder, const std::string& path, const std::vector<std::string>& names)
    {
        std::vector<const std::string*> others;
        for (const std::string& name : names) {
            const std::optional<EntryStatus> status = StatusAt(folder, name.c_str());
            if (!status) {
                if (errno != ENOENT)
                    Fail(JoinedPath(path, name), errno);
                continue;
            }
            if (status->isFolder())
                DeleteFolder(folder, name, JoinedPath(path, name), true);
            else
                others.push_back(&name);
        }
        bool allGone = true;
        for (const std::string* name : others)
            allGone = DeleteFile(folder, *name, JoinedPath(path, *name)) && allGone;
        return allGone;
    }

    bool DeleteFile(int folder, const std::string& name, const std::string& path)
    {
        if (::unlinkat(folder, name.c_str(), 0) == 0) {
            ++result_.files;
            return true;
        }
        if (errno == ENOENT)
            return true;
        if (errno == EISDIR)  // a folder took its place: it is inside, so it goes too
            return DeleteFolder(folder, name, path, true);
        return Fail(path, errno);
    }

    bool Fail(const std::string& path, int error)
    {
        ++result_.errors;
        if (result_.failures.size() < kListedFailures)
            result_.failures.push_back({path, error});
        return false;
    }

    TreeDeletion& result_;
    std::optional<std::uint64_t> mount_;
};

// `relative` below `base` as a folder, with links only where they stay below
// base; EXDEV for one that leads outside.
UniqueFd OpenBeneath(int base, const std::vector<std::string>& parts, std::size_t count)
{
    std::string relative = ".";
    for (std::size_t i = 0; i < count; ++i)
        relative += "/" + parts[i];
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = int(::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
    if (fd >= 0 || errno != ENOSYS)
        return UniqueFd(fd);
    // Without openat2: part by part, following no link at all.
    UniqueFd at(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < count && at; ++i)
        at = OpenFolderEntry(at.get(), parts[i].c_str());
    return at;
}

UniqueFd OpenPathFolder(const std::string& path)
{
    return UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

TreeDeletion DeleteFolderTree(const std::string& folder, bool deleteBase)
{
    TreeDeletion result;
    TreeWalk walk(result);
    const std::string base = AbsoluteCleanPath(folder, CurrentFolder());
    const std::string name = NameOf(base);
    if (folder.empty() || name.empty())
        return result;  // nothing, or "/"
    const UniqueFd parent = OpenPathFolder(FolderOf(base));
    if (!parent)
        return result;
    const std::optional<EntryStatus> status = StatusAt(parent.get(), name.c_str());
    if (!status)
        return result;
    if (status->isLink()) {
        struct stat target {};
        if (deleteBase && ::fstatat(parent.get(), name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)) {
            if (::unlinkat(parent.get(), name.c_str(), 0) == 0) {
                ++result.dirs;
            } else {
                ++result.errors;
                result.failures.push_back({base, errno});
            }
        }
        return result;
    }
    if (status->isFolder())
        walk.DeleteFolder(parent.get(), name, base, deleteBase);
    return result;
}

PathError MakeFolderBeneath(const std::string& folder, const std::string& name)
{
    const std::vector<std::string> parts = PathParts(name);
    std::string made = AbsoluteCleanPath(folder, CurrentFolder());
    if (name.starts_with('/') || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return {JoinedPath(made, name), EXDEV};
    const UniqueFd base = OpenPathFolder(made);
    if (!base)
        return {made, errno};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        made = JoinedPath(made, parts[i]);
        const UniqueFd parent = OpenBeneath(base.get(), parts, i);
        if (!parent)
            return {FolderOf(made), errno};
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
    return parent && (parent->mount != status->mount || parent->isSameFile(*status));
}

bool IsKeptFolder(const std::string& folder, const std::vector<std::string>& kept)
{
    const std::optional<EntryStatus> candidate = StatusAt(AT_FDCWD, folder.c_str());
    if (!candidate || candidate->isLink())
        return false;
    if (IsMountRoot(folder))
        return true;
    for (const std::string& keptFolder : kept) {
        // Up from the kept folder by its ".." entries: whatever holds it.
        UniqueFd at = OpenPathFolder(keptFolder);
        std::optional<EntryStatus> status = at ? StatusAt(at.get(), "") : std::nullopt;
        while (status) {
            if (status->isSameFile(*candidate))
                return true;
            UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            const std::optional<EntryStatus> upStatus = up ? StatusAt(up.get(), "") : std::nullopt;
            if (!upStatus || upStatus->isSameFile(*status))
                break;  // the root
            at = std::move(up);
            status = upStatus;
        }
    }
    return false;
}

} // namespace vexelto
