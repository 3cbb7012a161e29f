#include "engine/FileCollection.h"

#include "support/PathUtils.h"

#include <QDir>
#include <algorithm>

namespace vexelto {

namespace {

bool MatchesWildcards(const QString& n, const QString& m)
{
    // Greedy matching with one backtrack point: the position after the last "*".
    qsizetype ni = 0, mi = 0, starMi = -1, starNi = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m.at(mi) == u'?' || m.at(mi) == n.at(ni))) {
            ++ni;
            ++mi;
        } else if (mi < m.size() && m.at(mi) == u'*') {
            starMi = mi++;
            starNi = ni;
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

void SortNamesCaseInsensitively(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

void CollectMatchingFiles(const QString& folder, const QString& mask, QStringList& list)
{
    const QString pattern = JoinPath(folder, mask, QString());
    const qsizetype cut = pattern.lastIndexOf(u'/');
    const QString searchFolder = cut < 0 ? QString() : pattern.left(cut + 1);
    const QString nameMask = pattern.mid(cut + 1);
    if (nameMask.isEmpty())
        return;

    // Without QDir::System: a FIFO or device named like an image would block
    // or never end when read.
    const QDir dir(searchFolder.isEmpty() ? QStringLiteral(".") : searchFolder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    QStringList names;
    for (const QString& entry : entries)
        if (IsRealEntryName(entry) && MatchesMask(entry, nameMask))
            names.append(entry);
    SortNamesCaseInsensitively(names);
    for (const QString& name : std::as_const(names))
        list.append(JoinPath(searchFolder, name, QString()));
}

QStringList CollectFileList(const QString& folder, QString maskList)
{
    QStringList list;
    while (!maskList.isEmpty())
        CollectMatchingFiles(folder, CutFirstItem(maskList, u';'), list);
    return list;
}

} // namespace vexelto
