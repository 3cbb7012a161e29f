/*
 * Lists a folder's entries by their raw bytes, keeps either the folders or the other entries,
 * gives each one its shown text, a collation key and a hidden flag, and sorts them. NameOrder
 * supplies the keys, and ShownBefore turns them into a total order. IsExistingFolder checks an
 * exact path by its bytes.
 */
#include "dirdialog/FolderReading.h"

#include "platform/HiddenEntries.h"
#include "platform/NativePath.h"

#include <algorithm>

namespace vexelto {

// The C locale compares code points; English collation is what a user of
// it expects of a file manager.
NameOrder::NameOrder()
    : m_collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale())
{
    // Numeric mode compares digit runs by value, so "file2" sorts before "file10"; with case
    // ignored, "Notes" and "notes" get equal keys.
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool ShownBefore(const ReadEntry& a, const ReadEntry& b)
{
    const int order = a.key.compare(b.key);
    // When two keys are equal, as for "A" and "a", the name bytes decide, so names that look alike
    // still keep a fixed order.
    return order != 0 ? order < 0 : a.entry.name < b.entry.name;
}

ReadFolder ReadFolderEntries(const std::string& folder, bool folders)
{
    ReadFolder read;
    // One collator per call, built inside the function, so concurrent readers share no collator.
    const NameOrder order;
    for (FolderEntry& entry : ListFolderEntries(folder, &read.error)) {
        if ((entry.status.kind == FileStatus::Kind::Folder) != folders)
            continue;
        QString shown = DisplayPath(entry.name);
        QCollatorSortKey key = order.keyOf(shown);
        const bool hidden = IsHiddenEntry(folder, entry.name);
        read.entries.push_back(ReadEntry{std::move(entry), std::move(shown), std::move(key), hidden});
    }
    std::sort(read.entries.begin(), read.entries.end(), ShownBefore);
    return read;
}

bool IsExistingFolder(const QString& exactPath)
{
    return !exactPath.isEmpty() && StatPath(ExactBytes(exactPath)).kind == FileStatus::Kind::Folder;
}

} // namespace vexelto
