#pragma once

// The folder commands' work on the file system, done below one opened folder
// by file descriptors: what happens is decided by the entries as they are
// when they are opened, never by a path looked up again later. Paths are the
// file system's bytes (names need not be valid UTF-8).

#include "platform/Descriptors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexelto {

// A file or folder and a reason (an errno value; 0 for none). EXDEV stands
// for the program's own reason: the tree walk met another mounted file
// system (a bind mount too) and did not enter it, or a new folder's name
// leads outside the folder it is made in; so does ESTALE: another folder
// has taken the place of the one chosen, or of one the deletion was in.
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
    // The path named another entry than the one chosen by then: nothing was
    // deleted (one error, listed with ESTALE).
    bool replaced = false;
};

// A folder chosen to be deleted, opened once: the entry its path names now
// (a link not followed) is fixed here, and the checks and the deletion after
// it concern this entry alone (device and inode), in the folder that held it
// then, whatever the path names by the time they run.
class ChosenFolder {
public:
    explicit ChosenFolder(const std::string& path);

    // The path made absolute and cleaned.
    const std::string& path() const { return m_path; }
    // What it named when it was chosen; nothing when that was nothing.
    const std::optional<EntryStatus>& status() const { return m_status; }
    // The folder that holds it (open), and its name there; "/" has neither.
    NativeHandle parent() const { return m_parent.get(); }
    const std::string& name() const { return m_name; }
    // Whether the name in that folder is still the entry chosen.
    bool isStillThere() const;

private:
    std::string m_path;
    UniqueHandle m_parent;
    std::string m_name;
    std::optional<EntryStatus> m_status;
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
// Any depth is deleted with a bounded number of descriptors (FolderChain).
TreeDeletion DeleteFolderTree(const ChosenFolder& folder, bool deleteBase);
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
bool IsKeptFolder(const ChosenFolder& folder, const std::vector<std::string>& kept);
bool IsKeptFolder(const std::string& folder, const std::vector<std::string>& kept);

// Whether path is the root of a mount (a bind mount too); links not followed.
bool IsMountRoot(const std::string& path);

} // namespace vexelto
