#pragma once

#include <QString>

namespace vexelto {

// Folder links are symbolic links here. Target: where the link points, made
// absolute against the link's folder and cleaned (one step only, so a link
// to a link gives the second link). False, with Target empty, for an entry
// that is no symbolic link or whose target cannot be read.
bool ResolveShortcut(const QString& FileName, QString& Target);

} // namespace vexelto
