#pragma once

#include "platform/FolderWalk.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexelto {

// True when name matches mask: "*" any run of characters, "?" exactly one,
// letter case ignored; a final ".*" also matches a name without an extension
// (so "*.*" matches every name), as on Windows.
bool MatchesMask(const QString& name, const QString& mask);

// The items of a mask list, split at every ";". An item that begins with a
// double quote is one file name taken as it stands, up to the closing quote
// ("" inside stands for one quote; text after the quote up to the next ";"
// belongs to the name), so that names holding ";", "*" or "?" can be listed:
// "a;b.png";*.gif. Items come back as written, quotes included.
QStringList SplitMaskList(const QString& maskList);

// The file name a quoted item stands for; nothing for an item that is a mask.
std::optional<QString> QuotedName(const QString& item);

// The mask item for exactly this file name: the name itself, or the name in
// double quotes where it holds a character the masks give a meaning to.
QString MaskItemForName(const QString& name);
// The same for the file name in folder, quoted also where the plain name
// would match another file there (one that differs only in letter case).
QString MaskItemForFile(const std::string& folder, const QString& name);

// A folder the masks are searched in that is there but cannot be read (no
// permission, an I/O error): which files match cannot be told. what() says
// so in the user's language.
class FolderReadError : public std::runtime_error {
public:
    FolderReadError(std::string folder, int error);
    const std::string& folder() const { return m_folder; }
    int error() const { return m_error; }

private:
    std::string m_folder;
    int m_error;
};

// Appends the path of every file matching mask to list, folder and paths in
// the file system's encoding (a name need not be valid UTF-8; it is matched
// as shown, with replacement characters). The mask is joined to folder first; a mask with a
// folder part (sub/*.png, an absolute path) is searched in that folder and its
// matches are joined to it. Folders are never listed; hidden files are, and so
// are FIFOs and devices (the run passes over them with a reason). Within one
// mask the names are sorted the way a case-insensitive folder shows them, with
// a fixed order for names that differ only in case or only in bytes. A
// quoted mask (see SplitMaskList) matches the one file of exactly that name.
// A folder that is not there matches nothing; one that cannot be read throws
// FolderReadError.
void CollectMatchingFiles(const std::string& folder, const QString& mask, std::vector<std::string>& list);

// The file list of a run: every item of maskList (SplitMaskList) in order;
// a file matched by two items is listed twice.
std::vector<std::string> CollectFileList(const std::string& folder, const QString& maskList);

// The file list of a run over the whole tree below root (see
// WalkFolderTree: no link to a folder is followed, no other mount entered,
// excluded left out): folder by folder, a folder's own files before its
// subfolders, folders sorted as CollectMatchingFiles sorts names; within a
// folder the items of maskList in order, each matched against file names
// only (an item with a folder part matches nothing).
struct TreeFileList {
    std::vector<std::string> files;   // paths, in the file system's encoding
    std::vector<std::size_t> folders; // per file: its folder in walk->folders
    std::vector<PassedFolder> passed; // folders not searched, in the order met
    // The tree as walked (without its file names), its root still open, to
    // reach each file's folder again.
    std::shared_ptr<const FolderWalk> walk;
};
TreeFileList CollectFileTree(const std::string& root, const QString& maskList, const std::string& excluded = {});

} // namespace vexelto
