#pragma once

// What the folder dialog's views read of a folder, off the window's thread,
// by the names' bytes: a name that is not UTF-8 is listed too, shown with
// replacement marks, and reached again by its own bytes.

#include "platform/FileSystem.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <string>
#include <vector>

namespace vexelto {

// Names in the order a file manager shows them: by the text shown, numbers
// by their value, letter case aside; names shown alike by their bytes.
class NameOrder {
public:
    NameOrder();
    QCollatorSortKey keyOf(const QString& shown) const { return m_collator.sortKey(shown); }

private:
    QCollator m_collator;
};

// A folder's entry as a view keeps it.
struct ReadEntry {
    FolderEntry entry;
    QString shown;         // the name as text, bytes that are not UTF-8 as replacement marks
    QCollatorSortKey key;  // for the order of NameOrder
    bool hidden = false;   // a dot name
};

// True when a comes before b in NameOrder.
bool ShownBefore(const ReadEntry& a, const ReadEntry& b);

struct ReadFolder {
    std::vector<ReadEntry> entries; // sorted by NameOrder
    int error = 0;                  // why the folder could not be read, or 0
};

// The entries of folder that are folders (folders = true) or that are not,
// sorted. Safe on any thread.
ReadFolder ReadFolderEntries(const std::string& folder, bool folders);

// Whether the exact text (platform/NativePath.h) names an existing folder,
// links followed.
bool IsExistingFolder(const QString& exactPath);

} // namespace vexelto
