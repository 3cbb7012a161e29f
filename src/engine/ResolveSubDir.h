#pragma once

#include "support/PathUtils.h"

#include <QString>

namespace vexelto {

// The last component of a folder path: one trailing delimiter is dropped, then
// the part after the last delimiter (and, in Windows style, after a drive ":").
QString LastFolderComponent(const QString& folder, PathStyle style = PathStyle::Native);

// Replaces every "%SubDir%" in bmpFolder, in any letter case, by the last
// component of pngFolder, left to right; an inserted name is never searched again.
QString ResolveSubDir(const QString& bmpFolder, const QString& pngFolder,
                      PathStyle style = PathStyle::Native);

} // namespace vexelto
