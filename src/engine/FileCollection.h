#pragma once

#include <QString>

#include <string>
#include <vector>

namespace vexelto {

// True when name matches mask: "*" any run of characters, "?" exactly one,
// letter case ignored; a final ".*" also matches a name without an extension
// (so "*.*" matches every name), as on Windows.
bool MatchesMask(const QString& name, const QString& mask);

// Appends the path of every file matching mask to list, in the file system's
// encoding (a name need not be valid UTF-8; it is matched as shown, with
// replacement characters). The mask is joined to folder first; a mask with a
// folder part (sub/*.png, an absolute path) is searched in that folder and its
// matches are joined to it. Folders are never listed; hidden files are, and so
// are FIFOs and devices (the run passes over them with a reason). Within one
// mask the names are sorted the way a case-insensitive folder shows them, with
// a fixed order for names that differ only in case or only in bytes.
void CollectMatchingFiles(const QString& folder, const QString& mask, std::vector<std::string>& list);

// The file list of a run: every ";"-separated item of maskList in order;
// a file matched by two items is listed twice.
std::vector<std::string> CollectFileList(const QString& folder, QString maskList);

} // namespace vexelto
