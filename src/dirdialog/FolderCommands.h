#pragma once

#include <QString>

namespace vexelto {

class ChosenFolder;

// Folders that are never deleted from the dialog: "/", the home folder, the
// XDG user folders (desktop, documents, downloads, …), every folder holding
// one of them, and mount points. Decided by what the folders are, not by
// their names, so another name for one of them (through a link on the way, a
// bind mount) is protected too. A symbolic link itself never is: deleting it
// removes only the link.
bool IsProtectedFolder(const QString& path);
// The same for a folder opened when it was chosen: decided for that entry.
bool IsProtectedFolder(const ChosenFolder& folder);

} // namespace vexelto
