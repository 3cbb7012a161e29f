#pragma once

#include "support/PathUtils.h"

#include <QString>

#include <string>

namespace vexelto {

// The last component of a folder path: one trailing delimiter is dropped, then
// the part after the last delimiter (and, in Windows style, after a drive ":").
QString LastFolderComponent(const QString& folder, PathStyle style = PathStyle::Native);

// Replaces every "%SubDir%" in bmpFolder, in any letter case, by the last
// component of pngFolder, left to right; an inserted name is never searched again.
QString ResolveSubDir(const QString& bmpFolder, const QString& pngFolder,
                      PathStyle style = PathStyle::Native);

// The same on the file system's bytes: both folders keep bytes that are not
// UTF-8, so two folders whose names differ only there stay two.
std::string ResolveSubDir(const std::string& bmpFolder, const std::string& pngFolder);

} // namespace vexelto
