#include "platform/FolderWalk.h"

#include "platform/Descriptors.h"
#include "platform/NativePath.h"

#include <optional>

namespace vexelto {

namespace {

// A folder of the tree while its subfolders are walked: its descriptor stays
// open so that each subfolder is opened by its entry here, never by a path.
struct OpenFolder {
    UniqueFd fd;
    std::string relative;
    std::vector<std::string> subfolders;
    std::size_t next = 0;
};

class Walker {
public:
    Walker(FolderWalk& walk, std::string root) : m_walk(walk), m_root(std::move(root)) {}

    void run(const std::string& excluded)
    {
        UniqueFd root(::open(m_root.empty() ? "." : m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::optional<EntryStatus> status = root ? StatusAt(root.get(), "") : std::nullopt;
        if (!status) {
            pass("", PassedFolder::Why::Unreadable, errno);
            return;
        }
        m_mount = status->mount;
        m_rootStatus = *status;
        if (!excluded.empty()) {
            const UniqueFd other(::open(excluded.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (other)
                m_excluded = StatusAt(other.get(), "");
        }

        std::vector<OpenFolder> path;
        path.push_back(list(std::move(root), ""));
        while (!path.empty()) {
            OpenFolder& folder = path.back();
            if (folder.next == folder.subfolders.size()) {
                path.pop_back();
                continue;
            }
            const std::string& name = folder.subfolders[folder.next++];
            const std::string relative = JoinedPath(folder.relative, name);
            UniqueFd child = enter(folder.fd.get(), name, relative);
            if (child)
                path.push_back(list(std::move(child), relative));
        }
    }

private:
    void pass(const std::string& relative, PassedFolder::Why why, int error = 0)
    {
        m_walk.passed.push_back({relative.empty() ? m_root : JoinedPath(m_root, relative), why, error});
    }

    // The subfolder name of parent, opened; nothing when it is not to be
    // entered (the reason recorded) or is no longer a folder.
    UniqueFd enter(int parent, const std::string& name, const std::string& relative)
    {
        // Asked before opening, so that an automount point is not set off.
        const std::optional<EntryStatus> entry = StatusAt(parent, name.c_str());
        if (entry && entry->isFolder() && !onOurMount(*entry)) {
            pass(relative, PassedFolder::Why::OtherMount);
            return {};
        }
        UniqueFd child(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) {
            const int error = errno;
            const std::optional<EntryStatus> now = StatusAt(parent, name.c_str());
            if (now && now->isLink())
                classifyLink(parent, name, relative, nullptr); // put there since the listing
            else if (error != ENOENT && error != ENOTDIR)
                pass(relative, PassedFolder::Why::Unreadable, error);
            return {};
        }
        const std::optional<EntryStatus> opened = StatusAt(child.get(), "");
        if (!opened) {
            pass(relative, PassedFolder::Why::Unreadable, errno);
            return {};
        }
        if (!onOurMount(*opened)) {
            pass(relative, PassedFolder::Why::OtherMount);
            return {};
        }
        if (m_excluded && opened->isSameFile(*m_excluded) && !opened->isSameFile(m_rootStatus)) {
            pass(relative, PassedFolder::Why::Excluded);
            return {};
        }
        return child;
    }

    bool onOurMount(const EntryStatus& status) const { return status.mount == m_mount && !status.mountRoot; }

    // A link in the listing: a file entry when it leads to one, passed when it
    // leads to a folder, left out when it leads nowhere.
    void classifyLink(int folder, const std::string& name, const std::string& relative, std::vector<std::string>* files)
    {
        struct stat target {};
        if (::fstatat(folder, name.c_str(), &target, 0) != 0)
            return;
        if (S_ISDIR(target.st_mode))
            pass(relative, PassedFolder::Why::Link);
        else if (files)
            files->push_back(name);
    }

    // Lists an opened folder: its files go to the result, its subfolders to
    // the walk.
    OpenFolder list(UniqueFd fd, const std::string& relative)
    {
        OpenFolder folder{std::move(fd), relative, {}, 0};
        WalkedFolder walked{relative, {}};
        UniqueFd listing(::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!listing) {
            pass(relative, PassedFolder::Why::Unreadable, errno);
            return folder;
        }
        const bool listed = ListEntries(std::move(listing), [&](const std::string& name, unsigned char type) {
            sort(folder, walked, name, type);
            return true;
        });
        if (!listed)
            pass(relative, PassedFolder::Why::Unreadable, errno);
        m_walk.folders.push_back(std::move(walked));
        return folder;
    }

    void sort(OpenFolder& folder, WalkedFolder& walked, const std::string& name, unsigned char type)
    {
        if (type == DT_UNKNOWN) {
            const std::optional<EntryStatus> status = StatusAt(folder.fd.get(), name.c_str());
            if (!status)
                return; // gone since the listing
            type = status->isFolder() ? DT_DIR : status->isLink() ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR)
            folder.subfolders.push_back(name);
        else if (type == DT_LNK)
            classifyLink(folder.fd.get(), name, JoinedPath(folder.relative, name), &walked.files);
        else
            walked.files.push_back(name);
    }

    FolderWalk& m_walk;
    const std::string m_root;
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

} // namespace vexelto
