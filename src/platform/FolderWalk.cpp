#include "platform/FolderWalk.h"

#include "platform/FolderChain.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <map>
#include <optional>
#include <set>

namespace vexelto {

namespace {

// A folder of the tree while its subfolders are walked: each subfolder is
// opened by its entry there, never by a path.
struct Pending {
    std::size_t index = 0; // in FolderWalk::folders
    std::vector<std::string> subfolders;
    std::size_t next = 0;
};

class Walker {
public:
    Walker(FolderWalk& walk, std::string root) : m_walk(walk), m_root(std::move(root)) {}

    void run(const std::string& excluded)
    {
        UniqueHandle root = OpenFolderAt(kNoHandle, m_root.empty() ? "." : m_root, FolderUse::List, Links::Follow);
        const std::optional<EntryStatus> status = root ? StatusAt(root.get(), "") : std::nullopt;
        if (!status) {
            pass(m_root, PassedFolder::Why::Unreadable, errno);
            return;
        }
        m_mount = status->mount;
        m_rootStatus = *status;
        if (!excluded.empty()) {
            const UniqueHandle other = OpenFolderAt(kNoHandle, excluded, FolderUse::Reach, Links::Follow);
            if (other)
                m_excluded = StatusAt(other.get(), "");
        }
        UniqueHandle top = CopyHandle(root.get());
        if (!top) {
            pass(m_root, PassedFolder::Why::Unreadable, errno);
            return;
        }
        m_walk.root = std::move(root);
        m_chain.emplace(std::move(top), *status);
        m_walk.folders.push_back({WalkedFolder::kNoParent, {}, status->device, status->inode, {}});
        walk();
    }

private:
    void walk()
    {
        std::vector<Pending> pending;
        pending.push_back(list(0));
        while (!pending.empty()) {
            Pending& folder = pending.back();
            if (folder.next == folder.subfolders.size()) {
                pending.pop_back();
                if (!pending.empty() && !m_chain->leave()) {
                    // Moved away meanwhile: what is left of the walk cannot be reached.
                    pass(m_chain->pathOf(m_root, m_chain->depth() - 1), PassedFolder::Why::Unreadable, errno);
                    return;
                }
                continue;
            }
            std::string name = std::move(folder.subfolders[folder.next++]);
            std::optional<EntryStatus> status;
            UniqueHandle child = enter(name, status);
            if (!child)
                continue;
            const std::size_t index = m_walk.folders.size();
            m_walk.folders.push_back({folder.index, name, status->device, status->inode, {}});
            m_chain->enter(std::move(child), *status, std::move(name));
            pending.push_back(list(index));
        }
    }

    void pass(std::string path, PassedFolder::Why why, int error = 0)
    {
        m_walk.passed.push_back({std::move(path), why, error});
    }

    std::string pathOf(const std::string& name) const { return JoinedPath(m_chain->pathOf(m_root, m_chain->depth()), name); }

    // The subfolder name of the folder worked in, opened; nothing when it is
    // not to be entered (the reason recorded) or is no longer a folder.
    UniqueHandle enter(const std::string& name, std::optional<EntryStatus>& opened)
    {
        const NativeHandle parent = m_chain->fd();
        // Asked before opening, so that an automount point is not set off.
        const std::optional<EntryStatus> entry = StatusAt(parent, name.c_str());
        if (entry && entry->isFolder() && !onOurMount(*entry)) {
            pass(pathOf(name), PassedFolder::Why::OtherMount);
            return {};
        }
        UniqueHandle child = OpenFolderAt(parent, name, FolderUse::List, Links::DoNotFollow);
        if (!child) {
            const int error = errno;
            const std::optional<EntryStatus> now = StatusAt(parent, name.c_str());
            if (now && now->isLink())
                classifyLink(name, nullptr); // put there since the listing
            else if (error != ENOENT && error != ENOTDIR)
                pass(pathOf(name), PassedFolder::Why::Unreadable, error);
            return {};
        }
        opened = StatusAt(child.get(), "");
        if (!opened) {
            pass(pathOf(name), PassedFolder::Why::Unreadable, errno);
            return {};
        }
        if (!onOurMount(*opened)) {
            pass(pathOf(name), PassedFolder::Why::OtherMount);
            return {};
        }
        if (m_excluded && opened->isSameFile(*m_excluded) && !opened->isSameFile(m_rootStatus)) {
            pass(pathOf(name), PassedFolder::Why::Excluded);
            return {};
        }
        return child;
    }

    bool onOurMount(const EntryStatus& status) const { return status.mount == m_mount && !status.mountRoot; }

    // A link in the listing of the folder worked in: a file entry when it
    // leads to one, passed when it leads to a folder, left out when it leads
    // nowhere.
    void classifyLink(const std::string& name, std::vector<std::string>* files)
    {
        const std::optional<EntryStatus> target = FollowedStatusAt(m_chain->fd(), name.c_str());
        if (!target)
            return;
        if (target->isFolder())
            pass(pathOf(name), PassedFolder::Why::Link);
        else if (files)
            files->push_back(name);
    }

    // Lists the folder worked in, folders[index]: its files go to the
    // result, its subfolders to the walk.
    Pending list(std::size_t index)
    {
        Pending folder{index, {}, 0};
        std::vector<std::string>& files = m_walk.folders[index].files;
        const bool listed = ListFolder(m_chain->fd(), [&](std::string name, ListedKind kind) {
            sort(folder, files, std::move(name), kind);
            return true;
        });
        if (!listed)
            pass(pathOf({}), PassedFolder::Why::Unreadable, errno);
        return folder;
    }

    void sort(Pending& folder, std::vector<std::string>& files, std::string name, ListedKind kind)
    {
        if (kind == ListedKind::Unknown) {
            const std::optional<EntryStatus> status = StatusAt(m_chain->fd(), name.c_str());
            if (!status)
                return; // gone since the listing
            kind = status->isFolder() ? ListedKind::Folder : status->isLink() ? ListedKind::Link : ListedKind::Other;
        }
        if (kind == ListedKind::Folder)
            folder.subfolders.push_back(std::move(name));
        else if (kind == ListedKind::Link)
            classifyLink(name, &files);
        else
            files.push_back(std::move(name));
    }

    FolderWalk& m_walk;
    const std::string m_root;
    std::optional<FolderChain> m_chain; // the folders from the root to the one walked
    std::uint64_t m_mount = 0;
    EntryStatus m_rootStatus;
    std::optional<EntryStatus> m_excluded;
};

} // namespace

FolderWalk WalkFolderTree(const std::string& root, const std::string& excluded)
{
    FolderWalk walk;
    Walker(walk, root).run(excluded);
    return walk;
}

namespace {

// The folders from index up to the one below the root.
std::vector<std::size_t> WayUp(const std::vector<WalkedFolder>& folders, std::size_t index)
{
    std::vector<std::size_t> way;
    for (std::size_t at = index; folders[at].parent != WalkedFolder::kNoParent; at = folders[at].parent)
        way.push_back(at);
    return way;
}

} // namespace

std::string RelativePath(const std::vector<WalkedFolder>& folders, std::size_t index)
{
    const std::vector<std::size_t> way = WayUp(folders, index);
    std::string path;
    for (auto step = way.rbegin(); step != way.rend(); ++step) {
        if (!path.empty())
            path += '/';
        path += folders[*step].name;
    }
    return path;
}

UniqueHandle ReachWalkedFolder(NativeHandle root, const std::vector<WalkedFolder>& folders, std::size_t index)
{
    const std::vector<std::size_t> way = WayUp(folders, index);
    UniqueHandle folder = OpenFolderAt(root, ".", FolderUse::Reach, Links::Follow);
    for (auto step = way.rbegin(); step != way.rend() && folder; ++step) {
        const WalkedFolder& next = folders[*step];
        folder = OpenSameFolder(folder.get(), next.name, next.device, next.inode);
    }
    return folder;
}

namespace {

// The longest relative path opened in one step; a longer one is walked a
// folder at a time (Linux takes at most PATH_MAX bytes at once).
constexpr std::size_t kWholePathMax = 4096;

// The mirror of folders[index] below target, the missing folders on the way
// made when made is given.
UniqueHandle OpenMirror(NativeHandle target, const std::vector<WalkedFolder>& folders, std::size_t index,
                    std::vector<std::size_t>* made)
{
    const std::string relative = RelativePath(folders, index);
    if (relative.size() < kWholePathMax) { // the usual case: there already, and one call finds it
        UniqueHandle folder = OpenFolderAt(target, relative.empty() ? "." : relative, FolderUse::Reach, Links::Follow);
        if (folder || errno != ENOENT || !made)
            return folder;
    }
    const std::vector<std::size_t> way = WayUp(folders, index);
    UniqueHandle at = OpenFolderAt(target, ".", FolderUse::Reach, Links::Follow);
    for (auto step = way.rbegin(); step != way.rend() && at; ++step) {
        const std::string& name = folders[*step].name;
        if (made && MakeFolderAt(at.get(), name))
            made->push_back(*step);
        else if (made && errno != EEXIST)
            return {};
        at = OpenFolderAt(at.get(), name, FolderUse::Reach, Links::Follow);
    }
    return at;
}

} // namespace

bool MirrorWalkedFolder(NativeHandle target, const std::vector<WalkedFolder>& folders, std::size_t index,
                        std::vector<std::size_t>& made)
{
    return bool(OpenMirror(target, folders, index, &made));
}

void RemoveEmptyMirroredFolders(NativeHandle target, const std::vector<WalkedFolder>& folders,
                                const std::vector<std::size_t>& made)
{
    // The made folders as trees of their own: each top (one made in a folder
    // that was there) and the made folders inside each.
    std::map<std::size_t, std::vector<std::size_t>> inside;
    const std::set<std::size_t> isMade(made.begin(), made.end());
    std::vector<std::size_t> tops;
    for (const std::size_t index : isMade) {
        const std::size_t parent = folders[index].parent;
        if (isMade.count(parent))
            inside[parent].push_back(index);
        else
            tops.push_back(index);
    }
    for (const std::size_t top : tops) {
        UniqueHandle holder = OpenMirror(target, folders, folders[top].parent, nullptr);
        const std::optional<EntryStatus> status = holder ? StatusAt(holder.get(), "") : std::nullopt;
        if (!status)
            continue;
        FolderChain chain(std::move(holder), *status);
        std::vector<std::pair<std::size_t, std::size_t>> way; // folder, next made folder inside
        const auto enter = [&](std::size_t index) {
            UniqueHandle folder = OpenFolderAt(chain.fd(), folders[index].name, FolderUse::Reach, Links::DoNotFollow);
            const std::optional<EntryStatus> opened = folder ? StatusAt(folder.get(), "") : std::nullopt;
            if (opened) {
                chain.enter(std::move(folder), *opened, folders[index].name);
                way.emplace_back(index, 0);
            }
        };
        enter(top);
        while (!way.empty()) {
            auto& [index, next] = way.back();
            const auto children = inside.find(index);
            if (children != inside.end() && next < children->second.size()) {
                enter(children->second[next++]);
                continue;
            }
            const NativeHandle above = chain.above();
            if (above != kNoHandle)
                RemoveFolderAt(above, folders[index].name); // stays when not empty
            way.pop_back();
            if (!chain.leave())
                break;
        }
    }
}

WalkedFolders::Reached WalkedFolders::reach(std::size_t index) const
{
    {
        const std::lock_guard lock(m_mutex);
        if (index == m_lastIndex)
            return {m_last, 0};
    }
    UniqueHandle folder = ReachWalkedFolder(m_walk->root.get(), m_walk->folders, index);
    if (!folder)
        return {nullptr, errno};
    auto shared = std::make_shared<const UniqueHandle>(std::move(folder));
    const std::lock_guard lock(m_mutex);
    m_lastIndex = index;
    m_last = shared;
    return {shared, 0};
}

} // namespace vexelto
