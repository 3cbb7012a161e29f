#pragma once

#include <QString>

namespace vexelto {

// What one deletion did; the counters only grow.
struct TDeleteCounts {
    quint32 Dirs = 0;    // folders removed
    quint32 Files = 0;   // files (and links and special files) deleted
    quint32 Errors = 0;  // files and folders that could not be removed
};

// Deletes everything below BaseDir, and BaseDir itself with DeleteBase.
// Read-only, hidden and special files go too; a folder the owner cannot
// write is made writable first. A file that stays keeps its folder and every
// folder above it (each counted as an error).
//
// Never leaves the chosen folder: a symbolic link is removed as a link (when
// BaseDir itself is one, only the link goes, and only with DeleteBase), and a
// folder on another file system (a mount point inside) is not entered. A
// BaseDir that is no existing folder is left alone, counting nothing.
void DeleteFolderTree(const QString& BaseDir, bool DeleteBase, TDeleteCounts& Counts);

// Deletes a folder: into the trash with AllowUndo, otherwise for good
// (DeleteFolderTree). 0 on success, otherwise an error code.
int ShellItemDelete(const QString& Folder, bool AllowUndo);

// Folders that are never deleted from the dialog: "/", the home folder, the
// XDG user folders (desktop, documents, downloads, …) and every folder
// holding one of them, and mount points. A symbolic link is never protected:
// deleting it removes only the link.
bool IsProtectedFolder(const QString& path);

// Whether a new folder of this name (it may hold "/" for nested folders)
// stays inside the folder it is created in: not absolute, no ".." part.
bool IsNameInsideFolder(const QString& name);

} // namespace vexelto
