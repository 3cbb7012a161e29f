#pragma once

// The folder commands' work on the file system, done below one opened folder
// by file descriptors: what happens is decided by the entries as they are
// when they are opened, never by a path looked up again later. Paths are the
// file system's bytes (names need not be valid UTF-8).

#include <cstdint>
#include <string>
#include <vector>

namespace vexelto {

// A file or folder and a reason (an errno value; 0 for none). EXDEV stands
// for the program's own reason: the tree walk met another mounted file
// system (a bind mount too) and did not enter it, or a new folder's name
// leads outside the folder it is made in.
struct PathError {
    std::string path;
    int error = 0;
};

// What one deletion did; the counters only grow.
struct TreeDeletion {
    std::uint32_t dirs = 0;    // folders removed
    std::uint32_t files = 0;   // files, links and special files deleted
    std::uint32_t errors = 0;  // files and folders that could not be removed
    // The first failures in the order met. A folder that stays only because
    // something inside it stayed is counted, not listed.
    std::vector<PathError> failures;
};

// Deletes everything in `folder`, and the folder itself with deleteBase.
// Hidden, read-only and special files go too; a folder its owner may not
// write or list is made so first, and given its mode back if it stays.
// A file that stays keeps its folder (no error counted for that folder) and
// makes the removal of every folder above fail (one error each).
//
// Never reaches outside: a symbolic link is removed as a link, also one put
// in a folder's place during the walk; a folder on another mount (a bind
// mount of the same file system included) is not entered. When `folder`
// itself is a link to a folder, only the link goes, and only with
// deleteBase. A `folder` that is no folder is left alone, counting nothing.
TreeDeletion DeleteFolderTree(const std::string& folder, bool deleteBase);

// Creates `name` inside `folder`, with every missing folder on the way when
// it holds "/" ("a/b"). Nothing is made outside `folder`: an absolute name,
// a ".." part, or a link on the way that leads outside fail with EXDEV.
// Returns the folder made (error 0), or the part that failed and why. An
// empty name gives `folder` itself.
PathError MakeFolderBeneath(const std::string& folder, const std::string& name);

// Whether deleting `folder` would delete one of `kept`: it is one of them or
// holds one, compared as files (device and inode), so that any other name for
// the same folder (a link on the way, a bind mount) counts too. "/" and the
// root of every mount are kept as well. A symbolic link never is: deleting
// it removes the link only. Names that do not exist are not kept.
bool IsKeptFolder(const std::string& folder, const std::vector<std::string>& kept);

// Whether path is the root of a mount (a bind mount too); links not followed.
bool IsMountRoot(const std::string& path);

} // namespace vexelto
