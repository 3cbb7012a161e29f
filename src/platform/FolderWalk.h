#pragma once

// Lists a whole folder tree for a run over it. Paths and names are the file
// system's bytes (they need not be valid UTF-8).

#include "platform/Descriptors.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexelto {

// One folder of the tree, kept as its name in the folder above, so that the
// whole tree takes memory in proportion to its folders, however deep: a
// path is built (RelativePath) only where one is needed. files are the names
// of its entries that are not folders, as ListNonFolderEntries gives them
// (links to files and special files included, dangling links left out), in
// the order the file system gives them.
struct WalkedFolder {
    static constexpr std::size_t kNoParent = std::numeric_limits<std::size_t>::max();
    std::size_t parent = kNoParent; // index in FolderWalk::folders; none for the root
    std::string name;               // empty for the root
    std::uint64_t device = 0;       // which folder it was, to reach it again
    std::uint64_t inode = 0;
    std::vector<std::string> files;
};

// A folder below the root that the walk did not search, and why.
struct PassedFolder {
    enum class Why {
        Link,       // a symbolic link to a folder: never followed
        OtherMount, // another file system, or a bind mount, is mounted there
        Excluded,   // the folder the caller asked to leave out
        Unreadable, // it could not be opened or listed; error says why (ESTALE:
                    // moved or replaced while the walk was inside it)
    };
    std::string path; // the root joined with the folder's relative path
    Why why = Why::Unreadable;
    int error = 0;    // the errno value, for Unreadable
};

struct FolderWalk {
    std::vector<WalkedFolder> folders; // the root first, each folder before those inside it
    std::vector<PassedFolder> passed;
    UniqueHandle root;                     // the root as the walk opened it, to reach its folders again
};

// Walks the tree below root. The root itself may be reached through links;
// below it every folder is opened by its own entry in its parent, never
// through a link, and a folder on another mount than the root's (a bind mount
// of the same file system too) is not entered. excluded, when it names an
// existing folder other than the root, is not entered either (compared as a
// folder, whatever name leads to it). A root that cannot be opened is one
// Unreadable entry. Any depth is walked with a bounded number of descriptors
// (see FolderChain).
FolderWalk WalkFolderTree(const std::string& root, const std::string& excluded = {});

// Where folders[index] lies below the root: "" for the root, else "a/b".
std::string RelativePath(const std::vector<WalkedFolder>& folders, std::size_t index);

// folders[index] reached again from the walk's root, name by name, following
// no link, each folder on the way the very one the walk listed (device and
// inode): a folder moved or swapped for a link since is not followed. Nothing
// (errno set) when it cannot be reached so.
UniqueHandle ReachWalkedFolder(NativeHandle root, const std::vector<WalkedFolder>& folders, std::size_t index);

// The folder that mirrors folders[index] below target (an open folder): its
// place below target is the walked folder's below the root. Missing folders
// on the way are made there (mkdirat), their indices added to made; links on
// the way are followed, as they are to the target itself. False (errno set)
// when it cannot be made.
bool MirrorWalkedFolder(NativeHandle target, const std::vector<WalkedFolder>& folders, std::size_t index,
                        std::vector<std::size_t>& made);

// Removes those of the mirrored folders made (indices) that are empty, each
// after the ones inside it, so that a folder emptied by their removal goes
// too. A folder put in a made one's place is not entered through a link.
void RemoveEmptyMirroredFolders(NativeHandle target, const std::vector<WalkedFolder>& folders,
                                const std::vector<std::size_t>& made);

// The folders of a walk reached again (ReachWalkedFolder) by several threads
// at once; the one reached last is kept open for the files after it, which a
// run takes folder by folder.
class WalkedFolders {
public:
    explicit WalkedFolders(std::shared_ptr<const FolderWalk> walk) : m_walk(std::move(walk)) {}

    // The folder opened (O_PATH), or nothing and the errno value.
    struct Reached {
        std::shared_ptr<const UniqueHandle> folder;
        int error = 0;
    };
    Reached reach(std::size_t index) const;

    const FolderWalk& walk() const { return *m_walk; }

private:
    std::shared_ptr<const FolderWalk> m_walk;
    mutable std::mutex m_mutex;
    mutable std::size_t m_lastIndex = WalkedFolder::kNoParent;
    mutable std::shared_ptr<const UniqueHandle> m_last;
};

} // namespace vexelto
