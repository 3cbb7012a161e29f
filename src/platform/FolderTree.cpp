#include "platform/FolderTree.h"

#include "platform/FileSystem.h"
#include "platform/FolderChain.h"
#include "platform/LongPath.h"
#include "platform/NativePath.h"
#include "platform/SystemErrors.h"

#include <algorithm>

namespace vexelto {

namespace {

constexpr std::size_t kListedFailures = 100;
constexpr std::uint32_t kOwnerAll = 0700;
constexpr std::uint32_t kPermissions = 07777;

// A folder entry opened as a folder, never through a link.
UniqueHandle OpenFolderEntry(NativeHandle parent, const std::string& name)
{
    return OpenFolderAt(parent, name, FolderUse::Reach, Links::DoNotFollow);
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
// emptied stay in a FolderChain, which holds a few handles at any depth.
class TreeWalk {
public:
    TreeWalk(TreeDeletion& result, std::string topPath) : result_(result), topPath_(std::move(topPath)) {}

    // Deletes the folder `name` in `parent` with all it holds (only its
    // contents without removeItself), when it is the entry `chosen`. True
    // when it is gone.
    bool DeleteFolder(NativeHandle parent, const std::string& name, const EntryStatus& chosen, bool removeItself)
    {
        UniqueHandle top = OpenFolderAt(parent, ".", FolderUse::Reach, Links::Follow);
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
        UniqueHandle folder = OpenFolderEntry(chain_->fd(), name);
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
                              && SetModeOf(folder.get(), (status->mode & kPermissions) | kOwnerAll);
        if (!List(folder.get(), emptied)) {
            Fail(Depth(), name, errno);
            if (emptied.modeChanged)
                SetModeOf(folder.get(), status->mode & kPermissions);
            return false;
        }
        chain_->enter(std::move(folder), *status, name);
        folders_.push_back(std::move(emptied));
        return std::nullopt;
    }

    // The names in the folder as bytes, sorted, so that the deletion runs in
    // a known order. False (errno set) when it cannot be listed.
    static bool List(NativeHandle folder, Emptied& emptied)
    {
        const bool listed = ListFolder(folder, [&](std::string name, ListedKind kind) {
            if (kind == ListedKind::Unknown) {
                const std::optional<EntryStatus> status = StatusAt(folder, name.c_str());
                if (!status)
                    return true; // gone since the listing; anything else shows when it is deleted
                kind = status->isFolder() ? ListedKind::Folder : ListedKind::Other;
            }
            (kind == ListedKind::Folder ? emptied.subfolders : emptied.others).push_back(std::move(name));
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
        if (DeleteEntryAt(chain_->fd(), name)) {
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
                SetModeOf(chain_->fd(), folder.status.mode & kPermissions);
            return false;
        };
        if (!folder.allGone)
            return stays();
        if (!folder.removeItself) {
            stays();
            return true;
        }
        const NativeHandle parent = chain_->above();
        const std::string& name = chain_->name(chain_->depth());
        if (IsHandle(parent) && RemoveFolderAt(parent, name)) {
            ++result_.dirs;
            return true;
        }
        // Not empty because something below stayed: counted; that one is listed.
        if (IsHandle(parent) && errno == ENOTEMPTY && result_.errors > folder.errorsBefore)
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

} // namespace

ChosenFolder::ChosenFolder(const std::string& path)
{
    if (path.empty())
        return;
    m_path = AbsoluteCleanPath(path, CurrentFolder());
    m_name = NameOf(m_path);
    if (m_name.empty()) {  // a root: "/", or a drive or share on Windows
        if (const UniqueHandle root = OpenFolderPath(m_path))
            m_status = StatusAt(root.get(), "");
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
    return now && now->isSameFile(*m_status)
           && (now->mode & EntryStatus::kTypeMask) == (m_status->mode & EntryStatus::kTypeMask);
}

TreeDeletion DeleteFolderTree(const ChosenFolder& folder, bool deleteBase)
{
    TreeDeletion result;
    if (!folder.status() || folder.name().empty())
        return result;  // nothing, or a root
    const EntryStatus& status = *folder.status();
    if (status.isFolder()) {
        TreeWalk(result, FolderOf(folder.path())).DeleteFolder(folder.parent(), folder.name(), status, deleteBase);
        return result;
    }
    const std::optional<EntryStatus> target = FollowedStatusAt(folder.parent(), folder.name().c_str());
    if (!status.isLink() || !deleteBase || !target || !target->isFolder())
        return result;
    if (!folder.isStillThere()) {
        result.replaced = true;
        ++result.errors;
        result.failures.push_back({folder.path(), ESTALE});
    } else if (DeleteEntryAt(folder.parent(), folder.name())) {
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

bool IsKeptFolder(const std::string& folder, const std::vector<std::string>& kept)
{
    return IsKeptFolder(ChosenFolder(folder), kept);
}

} // namespace vexelto
