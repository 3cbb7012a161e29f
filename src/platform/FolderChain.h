#pragma once

// The folders from a walk's top down to the one it works in, for walks of
// any depth with a bounded number of descriptors: only the top and the
// deepest few folders stay open. A folder whose descriptor was closed is
// opened again when the walk comes back to it, through ".." of the folder
// below, and taken only when it is the very folder it was (device and inode),
// never by a path; fts works the same way. Where ".." leads elsewhere (the
// folder below was moved meanwhile), it is reached again from the top, name
// by name, following no link, each folder checked the same way. Windows
// bounds open handles far higher (millions a process) and cannot open "..":
// there every folder of the chain stays open.

#include "platform/Descriptors.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vexelto {

// The folder name in at, opened (O_PATH) without following a link, and only
// when it is still the folder device and inode name; else nothing, errno
// set. ESTALE stands for the program's own reason: another folder stands
// there now.
UniqueHandle OpenSameFolder(NativeHandle at, const std::string& name, std::uint64_t device, std::uint64_t inode);

class FolderChain {
public:
    // Enough to keep a walk's work near its folders; far below the usual
    // limit of 1,024 descriptors, so several walks can run at once.
#ifdef _WIN32
    static constexpr std::size_t kOpenFolders = std::size_t(-1);
#else
    static constexpr std::size_t kOpenFolders = 16;
#endif

    // openFolders does not apply on Windows, where every folder stays open.
    FolderChain(UniqueHandle top, const EntryStatus& status, std::size_t openFolders = kOpenFolders);

    // Folders below the top (0 at the top).
    std::size_t depth() const { return m_levels.size() - 1; }
    // The folder worked in, always open.
    NativeHandle fd() const { return m_levels.back().fd.get(); }
    // The name of the folder at depth level (1 … depth()) in the one above.
    const std::string& name(std::size_t level) const { return m_levels[level].name; }

    // Goes into child, a folder the caller opened as name in fd().
    void enter(UniqueHandle child, const EntryStatus& status, std::string name);
    // The folder above the one worked in, opened again where it was closed;
    // kNoHandle (errno set) when it cannot be had as the same folder. Not at
    // the top.
    NativeHandle above();
    // Back to the folder above; false (errno set, nothing changed) when it
    // cannot be had as the same folder.
    bool leave();

    // The path of the folder at depth level: top joined with the names below it.
    std::string pathOf(const std::string& top, std::size_t level) const;

private:
    struct Level {
        UniqueHandle fd;
        std::string name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    UniqueHandle reachFromTop(std::size_t level) const;

    std::vector<Level> m_levels;
    std::size_t m_openFolders;
    std::size_t m_firstOpen = 1; // levels from here down are open; the top always is
};

} // namespace vexelto
