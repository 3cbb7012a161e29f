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
UniqueHandle OpenFolderEntry(int parent, const char* name)
{
    return UniqueHandle(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The opened folder for listing; O_NOATIME only where the owner may ask it.
UniqueHandle OpenForListing(int folder)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return UniqueHandle(fd);
    return UniqueHandle(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A folder of the deletion while its entries go: sub-folders first, then the
// other entries.
struct Emptied {
    EntryStatus status;
    bool modeChanged = false;
    bool removeItself = true;
    bool decidesEntry = false; // met where a file was listed: its outcome is that entry's
    std::uint32_t errorsBefore = 0;
    std::vector<std::string> subfolders;
    std::vector<std::string> others;
    std::size_t nextSubfolder = 0;
    std::size_t nextOther = 0;
    bool allGone = true; // every other entry went
};

// Deletes a folder tree of any depth without recursion: each folder is opened
// by its entry in the one above, never through a link, and the folders being
// emptied stay in a FolderChain, which holds a few descriptors at any depth.
class TreeWalk {
public:
    TreeWalk(TreeDeletion& result, std::string topPath) : result_(result), topPath_(std::move(topPath)) {}

    // Deletes the folder `name` in `parent` with all it holds (only its
    // contents without removeItself), when it is the entry `chosen`. True
    // when it is gone.
    bool DeleteFolder(int parent, const std::string& name, const EntryStatus& chosen, bool removeItself)
    {
        UniqueHandle top(::openat(parent, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const std::optional<EntryStatus> topStatus = top ? StatusAt(top.get(), "") : std::nullopt;
        if (!topStatus)
            return Fail(0, name, errno);
        chain_.emplace(std::move(top), *topStatus);
        if (const std::optional<bool> gone = Enter(name, removeItself, false, &chosen))
            return *gone;
        return EmptyAll();
    }

private:
    // Opens the folder name in the one worked in and lists it; its outcome
    // when it is not entered (gone, not a folder, failed).
    std::optional<bool> Enter(const std::string& name, bool removeItself, bool decidesEntry,
                              const EntryStatus* chosen = nullptr)
    {
        UniqueHandle folder = OpenFolderEntry(chain_->fd(), name.c_str());
        const bool elsewhere = !folder && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
        if (chosen && elsewhere)
            return Replaced(name);
        if (!folder) {
            if (errno == ENOENT)
                return true;  // gone already
            if (elsewhere)
                return DeleteEntry(name);  // a link or file took its place
            return Fail(Depth(), name, errno);
        }
        const std::optional<EntryStatus> status = StatusAt(folder.get(), "");
        if (!status)
            return Fail(Depth(), name, errno);
        if (chosen && !status->isSameFile(*chosen))
            return Replaced(name);
        if (!mount_)
            mount_ = status->mount;
        if (status->mount != *mount_)
            return Fail(Depth(), name, EXDEV);

        Emptied emptied{*status, false, removeItself, decidesEntry, result_.errors, {}, {}, 0, 0, true};
        // Deleting entries takes the folder's write and search rights, listing it read.
        emptied.modeChanged = (status->mode & kOwnerAll) != kOwnerAll
                              && SetMode(folder.get(), (status->mode & 07777) | kOwnerAll);
        if (!List(folder.get(), emptied)) {
            Fail(Depth(), name, errno);
            if (emptied.modeChanged)
                SetMode(folder.get(), status->mode & 07777);
            return false;
        }
        chain_->enter(std::move(folder), *status, name);
        folders_.push_back(std::move(emptied));
        return std::nullopt;
    }

    // The names in the folder as bytes, sorted, so that the deletion runs in
    // a known order. False (errno set) when it cannot be listed.
    static bool List(int folder, Emptied& emptied)
    {
        const bool listed = ListEntries(OpenForListing(folder), [&](std::string name, unsigned char type) {
            if (type == DT_UNKNOWN) {
                const std::optional<EntryStatus> status = StatusAt(folder, name.c_str());
                if (!status)
                    return true; // gone since the listing; anything else shows when it is deleted
                type = status->isFolder() ? DT_DIR : DT_REG;
            }
            (type == DT_DIR ? emptied.subfolders : emptied.others).push_back(std::move(name));
            return true;
        });
        std::sort(emptied.subfolders.begin(), emptied.subfolders.end());
        std::sort(emptied.others.begin(), emptied.others.end());
        return listed;
    }

    // Empties the folders entered, deepest first, and removes them; the
    // outcome of the first one.
    bool EmptyAll()
    {
        for (;;) {
            Emptied& folder = folders_.back();
            if (folder.nextSubfolder < folder.subfolders.size()) {
                const std::string name = std::move(folder.subfolders[folder.nextSubfolder++]);
                Enter(name, true, false);  // one that stays shows in its own removal
                continue;
            }
            if (folder.nextOther < folder.others.size()) {
                const std::string name = std::move(folder.others[folder.nextOther++]);
                if (const std::optional<bool> gone = DeleteEntry(name))
                    folder.allGone = *gone && folder.allGone;
                continue;
            }
            const bool gone = Finish(folder);
            const bool decidesEntry = folder.decidesEntry;
            folders_.pop_back();
            if (folders_.empty())
                return gone;
            if (!chain_->leave())
                return Fail(Depth() - 1, {}, errno);
            if (decidesEntry)
                folders_.back().allGone = gone && folders_.back().allGone;
        }
    }

    // A file, link or special file of the folder worked in; a folder that
    // took its place is entered (nothing returned until it is done).
    std::optional<bool> DeleteEntry(const std::string& name)
    {
        if (::unlinkat(chain_->fd(), name.c_str(), 0) == 0) {
            ++result_.files;
            return true;
        }
        if (errno == EISDIR)  // a folder took its place: it is inside, so it goes too
            return Enter(name, true, true);
        return errno == ENOENT || Fail(Depth(), name, errno);
    }

    bool Replaced(const std::string& name)
    {
        result_.replaced = true;
        return Fail(Depth(), name, ESTALE);
    }

    // The folder worked in, emptied as far as it went: removed when all of it
    // went, else given its mode back. A file that stayed keeps its folder
    // without an error of its own.
    bool Finish(const Emptied& folder)
    {
        const auto stays = [&] {
            if (folder.modeChanged)
                SetMode(chain_->fd(), folder.status.mode & 07777);
            return false;
        };
        if (!folder.allGone)
            return stays();
        if (!folder.removeItself) {
            stays();
            return true;
        }
        const int parent = chain_->above();
        const std::string& name = chain_->name(chain_->depth());
        if (parent >= 0 && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) {
            ++result_.dirs;
            return true;
        }
        // Not empty because something below stayed: counted; that one is listed.
        if (parent >= 0 && errno == ENOTEMPTY && result_.errors > folder.errorsBefore)
            ++result_.errors;
        else
            Fail(Depth(), {}, errno);
        return stays();
    }

    std::size_t Depth() const { return chain_ ? chain_->depth() : 0; }

    // The entry name of the folder at depth level failed (the folder itself
    // with no name); its path is made only where it is listed.
    bool Fail(std::size_t level, const std::string& name, int error)
    {
        ++result_.errors;
        if (result_.failures.size() < kListedFailures)
            result_.failures.push_back({JoinedPath(chain_ ? chain_->pathOf(topPath_, level) : topPath_, name), error});
        return false;
    }

    TreeDeletion& result_;
    const std::string topPath_;
    std::optional<FolderChain> chain_;
    std::vector<Emptied> folders_;
    std::optional<std::uint64_t> mount_;
};

// `relative` below `base` as a folder, with links only where they stay below
// base; EXDEV for one that leads outside.
UniqueHandle OpenBeneath(int base, const std::vector<std::string>& parts, std::size_t count)
{
    std::string relative = ".";
    for (std::size_t i = 0; i < count; ++i)
        relative += "/" + parts[i];
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = int(::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
    if (fd >= 0 || errno != ENOSYS)
        return UniqueHandle(fd);
    // Without openat2: part by part, following no link at all.
    UniqueHandle at(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < count && at; ++i)
        at = OpenFolderEntry(at.get(), parts[i].c_str());
    return at;
}

} // namespace

ChosenFolder::ChosenFolder(const std::string& path)
{
    if (path.empty())
        return;
    m_path = AbsoluteCleanPath(path, CurrentFolder());
    m_name = NameOf(m_path);
    if (m_name.empty()) {  // "/"
        m_status = StatusAt(AT_FDCWD, m_path.c_str());
        return;
    }
    m_parent = OpenFolderPath(FolderOf(m_path));
    if (m_parent)
        m_status = StatusAt(m_parent.get(), m_name.c_str());
}

bool ChosenFolder::isStillThere() const
{
    if (!m_status || !m_parent)
        return false;
    const std::optional<EntryStatus> now = StatusAt(m_parent.get(), m_name.c_str());
    return now && now->isSameFile(*m_status) && (now->mode & S_IFMT) == (m_status->mode & S_IFMT);
}

TreeDeletion DeleteFolderTree(const ChosenFolder& folder, bool deleteBase)
{
    TreeDeletion result;
    if (!folder.status() || folder.name().empty())
        return result;  // nothing, or "/"
    const EntryStatus& status = *folder.status();
    if (status.isFolder()) {
        TreeWalk(result, FolderOf(folder.path())).DeleteFolder(folder.parent(), folder.name(), status, deleteBase);
        return result;
    }
    struct stat target {};
    if (!status.isLink() || !deleteBase || ::fstatat(folder.parent(), folder.name().c_str(), &target, 0) != 0
        || !S_ISDIR(target.st_mode))
        return result;
    if (!folder.isStillThere()) {
        result.replaced = true;
        ++result.errors;
        result.failures.push_back({folder.path(), ESTALE});
    } else if (::unlinkat(folder.parent(), folder.name().c_str(), 0) == 0) {
        ++result.dirs;
    } else {
        ++result.errors;
        result.failures.push_back({folder.path(), errno});
    }
    return result;
}

TreeDeletion DeleteFolderTree(const std::string& folder, bool deleteBase)
{
    return DeleteFolderTree(ChosenFolder(folder), deleteBase);
}

PathError MakeFolderBeneath(const std::string& folder, const std::string& name)
{
    const std::vector<std::string> parts = PathParts(name);
    std::string made = AbsoluteCleanPath(folder, CurrentFolder());
    if (name.starts_with('/') || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return {JoinedPath(made, name), EXDEV};
    const UniqueHandle base = OpenFolderPath(made);
    if (!base)
        return {made, errno};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        made = JoinedPath(made, parts[i]);
        const UniqueHandle parent = OpenBeneath(base.get(), parts, i);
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

namespace {

// The root of a mount (a bind mount too), or "/".
bool IsMountRootEntry(const ChosenFolder& folder)
{
    const EntryStatus& status = *folder.status();
    if (!status.isFolder())
        return false;
    if (status.mountRoot || folder.parent() < 0)
        return true;
    const std::optional<EntryStatus> parent = StatusAt(folder.parent(), "");
    return parent && (parent->mount != status.mount || parent->isSameFile(status));
}

} // namespace

bool IsKeptFolder(const ChosenFolder& folder, const std::vector<std::string>& kept)
{
    const std::optional<EntryStatus>& candidate = folder.status();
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
            if (!upStatus || upStatus->isSameFile(*status))
                break;  // the root
            at = std::move(up);
            status = upStatus;
        }
    }
    return false;
}

bool IsKeptFolder(const std::string& folder, const std::vector<std::string>& kept)
{
    return IsKeptFolder(ChosenFolder(folder), kept);
}

} // namespace vexelto
