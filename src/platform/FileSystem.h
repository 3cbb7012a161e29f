#pragma once

// File-system queries that work on names as bytes: Linux names need not be
// valid UTF-8, and a name that went through a QString could not be opened
// again. Paths are in the file system's encoding.

#include <cstdint>
#include <string>
#include <vector>

namespace vexelto {

struct FileStatus {
    enum class Kind { Missing, Regular, Folder, Other };
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    // Together they name the file itself, whatever path or link reaches it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool exists() const { return kind != Kind::Missing; }
    bool isSameFile(const FileStatus& other) const
    {
        return exists() && other.exists() && device == other.device && inode == other.inode;
    }
};

// What path names, symbolic links followed. The file is never opened, so a
// FIFO or a device cannot block the caller.
FileStatus StatPath(const std::string& path);

// Names of the entries of folder that are not folders (links followed: a link
// to a folder is a folder, a dangling link is left out), hidden ones included,
// "." and ".." never, in the order the file system gives them. Empty when the
// folder cannot be read.
std::vector<std::string> ListNonFolderEntries(const std::string& folder);

// The current folder; empty when it cannot be told.
std::string CurrentFolder();

} // namespace vexelto
