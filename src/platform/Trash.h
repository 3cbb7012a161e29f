#pragma once

// The desktop's trash (files/ and info/ with .trashinfo records, the home
// trash and each disk's own), kept by the program itself so that file
// managers list and restore what it moved. Paths are the file system's bytes.

#include <string>
#include <utility>

namespace vexelto {

struct TrashMove {
    enum class Outcome {
        Moved,    // in the trash: trashedAs
        NoTrash,  // no trash can be had for it (failure and error say why); nothing moved
        Failed,   // a trash was there but the move failed (failure and error say why)
    };
    Outcome outcome = Outcome::Failed;
    std::string trashedAs;  // where it is now: TRASH/files/NAME
    std::string failure;    // the file or folder a failure concerns
    int error = 0;          // errno value of the failure

    static TrashMove With(Outcome outcome, std::string failure, int error)
    {
        TrashMove move;
        move.outcome = outcome;
        move.failure = std::move(failure);
        move.error = error;
        return move;
    }
};

// Moves the file, folder or link at `path` (a link as a link) into a trash
// on its own mount, never anywhere else:
// - the home trash, $XDG_DATA_HOME/Trash (default ~/.local/share/Trash),
//   created with its missing folders (mode 0700) when needed, for what lies
//   on the home trash's mount;
// - otherwise the trash at the top of its mount: $topdir/.Trash/$uid when
//   .Trash is a folder (not a link) with the sticky bit, else
//   $topdir/.Trash-$uid, made when missing and used only when it is a folder
//   (not a link) of this user.
// The NAME.trashinfo file (the original path percent-encoded, absolute for
// the home trash and relative to $topdir otherwise, and the deletion date)
// is written and synced before the move; a name already taken in the trash
// is numbered (NAME.2, NAME.3, …), and a name too long to be followed by
// ".trashinfo" is cut before its extension.
TrashMove MoveToTrash(const std::string& path);

// The same for the entry chosen, taken from the folder that held it when it
// was chosen, and only that entry (device and inode): one put in its place
// since is left where it is (moved back at once should the move have taken
// it), and the move fails with ESTALE.
class ChosenFolder;
TrashMove MoveToTrash(const ChosenFolder& chosen);

// The original path as the .trashinfo file keeps it: bytes outside
// [A-Za-z0-9-._~/] as %XX.
std::string TrashInfoPath(const std::string& path);

} // namespace vexelto
