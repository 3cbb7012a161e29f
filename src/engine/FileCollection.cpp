#include "engine/FileCollection.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "support/PathUtils.h"

#include <algorithm>

namespace vexelto {

namespace {

bool MatchesWildcards(const QString& n, const QString& m)
{
    // Greedy matching with one backtrack point: the position after the last "*".
    qsizetype ni = 0, mi = 0, starMi = -1, starNi = 0;
    while (ni < n.size()) {
        // "*" first: it is a wildcard even where the name holds a "*" too.
        if (mi < m.size() && m.at(mi) == u'*') {
            starMi = mi++;
            starNi = ni;
        } else if (mi < m.size() && (m.at(mi) == u'?' || m.at(mi) == n.at(ni))) {
            ++ni;
            ++mi;
        } else if (starMi >= 0) {
            mi = starMi + 1;
            ni = ++starNi;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m.at(mi) == u'*')
        ++mi;
    return mi == m.size();
}

} // namespace

bool MatchesMask(const QString& name, const QString& mask)
{
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    if (MatchesWildcards(n, m))
        return true;
    // As on Windows, a final ".*" also matches where a name has no extension:
    // "*.*" matches every name, "name.*" matches "name" too.
    return m.endsWith(QLatin1String(".*")) && MatchesWildcards(n, m.chopped(2));
}

namespace {

// A file name as shown and as the file system's bytes.
struct ShownName {
    QString text;
    std::string bytes;
};

// The order of a case-insensitive folder; names that differ only in case, and
// then names shown alike that differ in bytes, in a fixed order.
bool operator<(const ShownName& a, const ShownName& b)
{
    const int folded = QString::compare(a.text, b.text, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    if (a.text != b.text)
        return a.text < b.text;
    return a.bytes < b.bytes;
}

} // namespace

void CollectMatchingFiles(const QString& folder, const QString& mask, std::vector<std::string>& list)
{
    const QString pattern = JoinPath(folder, mask, QString());
    const qsizetype cut = pattern.lastIndexOf(u'/');
    const QString searchFolder = cut < 0 ? QString() : pattern.left(cut + 1);
    const QString nameMask = pattern.mid(cut + 1);
    if (nameMask.isEmpty())
        return;

    const std::string nativeFolder = NativePath(searchFolder);
    std::vector<ShownName> names;
    for (std::string& entry : ListNonFolderEntries(nativeFolder)) {
        QString shown = DisplayPath(entry);
        if (MatchesMask(shown, nameMask))
            names.push_back({std::move(shown), std::move(entry)});
    }
    std::sort(names.begin(), names.end());
    // searchFolder is empty or ends in "/": joining is appending.
    for (const ShownName& name : names)
        list.push_back(nativeFolder + name.bytes);
}

std::vector<std::string> CollectFileList(const QString& folder, QString maskList)
{
    std::vector<std::string> list;
    while (!maskList.isEmpty())
        CollectMatchingFiles(folder, CutFirstItem(maskList, u';'), list);
    return list;
}

} // namespace vexelto
