#pragma once

// Lists a whole folder tree for a run over it. Paths and names are the file
// system's bytes (they need not be valid UTF-8).

#include <string>
#include <vector>

namespace vexelto {

// One folder of the tree: where it lies below the root ("" for the root
// itself, else "a/b") and the names of its entries that are not folders, as
// ListNonFolderEntries gives them (links to files and special files included,
// dangling links left out), in the order the file system gives them.
struct WalkedFolder {
    std::string relative;
    std::vector<std::string> files;
};

// A folder below the root that the walk did not search, and why.
struct PassedFolder {
    enum class Why {
        Link,       // a symbolic link to a folder: never followed
        OtherMount, // another file system, or a bind mount, is mounted there
        Excluded,   // the folder the caller asked to leave out
        Unreadable, // it could not be opened or listed; error says why
    };
    std::string path; // the root joined with the folder's relative path
    Why why = Why::Unreadable;
    int error = 0;    // the errno value, for Unreadable
};

struct FolderWalk {
    std::vector<WalkedFolder> folders; // the root first, then in no set order
    std::vector<PassedFolder> passed;
};

// Walks the tree below root. The root itself may be reached through links;
// below it every folder is opened by its own entry in its parent, never
// through a link, and a folder on another mount than the root's (a bind mount
// of the same file system too) is not entered. excluded, when it names an
// existing folder other than the root, is not entered either (compared as a
// folder, whatever name leads to it). A root that cannot be opened is one
// Unreadable entry.
FolderWalk WalkFolderTree(const std::string& root, const std::string& excluded = {});

} // namespace vexelto
