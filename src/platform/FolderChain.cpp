/*
 * Keeps a stack of folder levels, each holding its name in the folder above and its device and
 * inode. enter pushes a level and closes the oldest open descriptor beyond the bound. above
 * reopens a closed parent through ".." or else from the top, and leave pops only once the parent
 * is had. Every reopening goes through OpenSameFolder, which accepts a folder only when its
 * identity matches the recorded one.
 */
#include "platform/FolderChain.h"

#include "platform/SystemErrors.h"

#include <algorithm>
#include <stdexcept>

namespace vexelto {

UniqueHandle OpenSameFolder(NativeHandle at, const std::string& name, std::uint64_t device, std::uint64_t inode)
{
    UniqueHandle folder = OpenFolderAt(at, name, FolderUse::Reach, Links::DoNotFollow);
    // The status of the opened folder itself (empty name), so the check covers what was opened,
    // not a fresh lookup of the name.
    const std::optional<EntryStatus> status = folder ? StatusAt(folder.get(), "") : std::nullopt;
    if (!status)
        return {};
    if (status->device != device || status->inode != inode) {
        errno = ESTALE;
        return {};
    }
    return folder;
}

FolderChain::FolderChain(UniqueHandle top, const EntryStatus& status, [[maybe_unused]] std::size_t openFolders)
#ifdef _WIN32
    : m_openFolders(kOpenFolders) // ".." cannot be opened there, so no folder may be closed
#else
    : m_openFolders(std::max<std::size_t>(openFolders, 2))
#endif
{
    m_levels.push_back({std::move(top), {}, status.device, status.inode});
}

void FolderChain::enter(UniqueHandle child, const EntryStatus& status, std::string name)
{
    m_levels.push_back({std::move(child), std::move(name), status.device, status.inode});
    // The open descriptors are the top plus the levels from m_firstOpen to the back. With a bound
    // of 16 and m_firstOpen 1, entering the 16th level gives 1+17-1=17 > 16, so level 1 closes and
    // m_firstOpen becomes 2.
    if (1 + m_levels.size() - m_firstOpen > m_openFolders)
        m_levels[m_firstOpen++].fd.reset();
}

NativeHandle FolderChain::above()
{
    if (m_levels.size() < 2)
        throw std::logic_error("FolderChain::above: at the top");
    const std::size_t level = m_levels.size() - 2;
    Level& parent = m_levels[level];
    if (parent.fd)
        return parent.fd.get();
    UniqueHandle up = OpenSameFolder(fd(), "..", parent.device, parent.inode);
    if (!up)
        up = reachFromTop(level);
    if (!up)
        return kNoHandle;
    parent.fd = std::move(up);
    // Only the current folder lies below the reopened one, so every level from here down is open
    // again.
    m_firstOpen = level;
    return parent.fd.get();
}

bool FolderChain::leave()
{
    if (above() == kNoHandle)
        return false;
    // The popped level's descriptor closes with it, and the parent just obtained becomes fd().
    m_levels.pop_back();
    return true;
}

std::string FolderChain::pathOf(const std::string& top, std::size_t level) const
{
    std::string path = top;
    for (std::size_t i = 1; i <= level; ++i) {
        // No separator is added when top is empty or already ends in '/', as a root does.
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += m_levels[i].name;
    }
    return path;
}

UniqueHandle FolderChain::reachFromTop(std::size_t level) const
{
    UniqueHandle at;
    for (std::size_t i = 1; i <= level; ++i) {
        const Level& step = m_levels[i];
        // Level 1 starts from the top's descriptor, which is never closed; each later name is
        // opened in the folder just checked.
        UniqueHandle next = OpenSameFolder(i == 1 ? m_levels[0].fd.get() : at.get(), step.name, step.device, step.inode);
        if (!next)
            return {};
        at = std::move(next);
    }
    return at;
}

} // namespace vexelto
