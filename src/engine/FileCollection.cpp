#include "engine/FileCollection.h"

#include "engine/RunTexts.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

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

FolderReadError::FolderReadError(std::string folder, int error)
    : std::runtime_error(FolderUnreadableText(DisplayPath(folder), error).toStdString()), m_folder(std::move(folder)),
      m_error(error)
{
}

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

constexpr QChar kQuote = u'"';

// Reads a quoted item from text at from (its opening quote): the name, and
// where the item ends (the next ";" after the closing quote, or the end).
std::pair<QString, qsizetype> ReadQuotedName(const QString& text, qsizetype from)
{
    QString name;
    qsizetype i = from + 1;
    for (; i < text.size(); ++i) {
        if (text.at(i) != kQuote) {
            name += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == kQuote) {
            name += kQuote;
            ++i;
        } else {
            ++i;
            break;
        }
    }
    const qsizetype end = text.indexOf(u';', i);
    name += text.mid(i, end < 0 ? -1 : end - i);
    return {name, end < 0 ? text.size() : end};
}

bool IsQuoted(const QString& item)
{
    return item.startsWith(kQuote);
}

std::vector<ShownName> ShownNames(std::vector<std::string> entries)
{
    std::vector<ShownName> names;
    names.reserve(entries.size());
    for (std::string& entry : entries)
        names.push_back({DisplayPath(entry), std::move(entry)});
    return names;
}

// The names that match nameMask (or are it, when literal), sorted.
std::vector<ShownName> MatchingNames(const std::vector<ShownName>& names, const QString& nameMask, bool literal)
{
    std::vector<ShownName> matches;
    for (const ShownName& name : names)
        if (literal ? name.text == nameMask : MatchesMask(name.text, nameMask))
            matches.push_back(name);
    std::sort(matches.begin(), matches.end());
    return matches;
}

} // namespace

QStringList SplitMaskList(const QString& maskList)
{
    QStringList items;
    qsizetype from = 0;
    while (from < maskList.size()) {
        qsizetype end = maskList.indexOf(u';', from);
        if (maskList.at(from) == kQuote)
            end = ReadQuotedName(maskList, from).second;
        else if (end < 0)
            end = maskList.size();
        items << maskList.mid(from, end - from);
        from = end + 1;
    }
    return items;
}

std::optional<QString> QuotedName(const QString& item)
{
    if (!IsQuoted(item))
        return std::nullopt;
    return ReadQuotedName(item, 0).first;
}

QString MaskItemForName(const QString& name)
{
    static const QString special = QStringLiteral(";*?\"");
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return special.contains(c); }))
        return name;
    return kQuote + QString(name).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
}

void CollectMatchingFiles(const std::string& folder, const QString& mask, std::vector<std::string>& list)
{
    const std::optional<QString> literal = QuotedName(mask);
    std::string searchFolder = folder;
    QString nameMask = literal.value_or(mask);
    // A mask's folder part is searched below folder, or by itself when absolute;
    // a quoted name is a name alone, whatever it holds.
    // Windows users type "\\" as well as "/" between folders.
    const qsizetype cut = std::max(mask.lastIndexOf(u'/'), mask.lastIndexOf(QDir::separator()));
    if (!literal && cut >= 0) {
        const std::string maskFolder = NativePath(mask.left(cut + 1));
        searchFolder = HasRoot(maskFolder) ? maskFolder : JoinedPath(folder, maskFolder);
        nameMask = mask.mid(cut + 1);
    }
    if (nameMask.isEmpty())
        return;
    int error = 0;
    std::vector<std::string> entries = ListNonFolderEntries(searchFolder, &error);
    if (error != 0 && error != ENOENT && error != ENOTDIR) {
        std::string unreadable = searchFolder.empty() ? std::string(".") : searchFolder;
        if (unreadable.size() > 1 && unreadable.back() == '/')
            unreadable.pop_back();
        throw FolderReadError(unreadable, error);
    }
    if (!searchFolder.empty() && searchFolder.back() != '/')
        searchFolder += '/';
    // searchFolder is empty or ends in "/": joining is appending.
    for (const ShownName& name : MatchingNames(ShownNames(std::move(entries)), nameMask, literal.has_value()))
        list.push_back(searchFolder + name.bytes);
}

QString MaskItemForFile(const std::string& folder, const QString& name)
{
    const QString item = MaskItemForName(name);
    if (QuotedName(item))
        return item;
    std::vector<std::string> matches;
    CollectMatchingFiles(folder, item, matches);
    return matches.size() > 1 ? kQuote + name + kQuote : item;
}

std::vector<std::string> CollectFileList(const std::string& folder, const QString& maskList)
{
    std::vector<std::string> list;
    for (const QString& item : SplitMaskList(maskList))
        CollectMatchingFiles(folder, item, list);
    return list;
}

namespace {

// path with name appended below it, as JoinedPath joins them.
void AppendName(std::string& path, const std::string& name)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
}

// The subfolders of each walked folder, each list sorted as names are.
std::vector<std::vector<std::size_t>> SortedSubfolders(const std::vector<WalkedFolder>& folders)
{
    std::vector<std::vector<std::size_t>> subfolders(folders.size());
    for (std::size_t i = 1; i < folders.size(); ++i)
        subfolders[folders[i].parent].push_back(i);
    for (std::vector<std::size_t>& inside : subfolders) {
        if (inside.size() < 2)
            continue;
        std::vector<std::pair<ShownName, std::size_t>> named;
        for (const std::size_t index : inside)
            named.push_back({{DisplayPath(folders[index].name), folders[index].name}, index});
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < named.size(); ++k)
            inside[k] = named[k].second;
    }
    return subfolders;
}

} // namespace

TreeFileList CollectFileTree(const std::string& root, const QString& maskList, const std::string& excluded)
{
    auto walk = std::make_shared<FolderWalk>(WalkFolderTree(root, excluded));
    TreeFileList list;
    list.passed = std::move(walk->passed);
    const QStringList items = SplitMaskList(maskList);
    const std::vector<std::vector<std::size_t>> subfolders = SortedSubfolders(walk->folders);

    // Folder by folder, each before those inside it; the path of the one
    // visited grows and shrinks with the walk, so no folder keeps its own.
    std::string base = root;
    const auto collect = [&](std::size_t index) {
        const std::vector<ShownName> names = ShownNames(std::move(walk->folders[index].files));
        for (const QString& item : items) {
            const std::optional<QString> literal = QuotedName(item);
            for (const ShownName& name : MatchingNames(names, literal.value_or(item), literal.has_value())) {
                list.files.push_back(JoinedPath(base, name.bytes));
                list.folders.push_back(index);
            }
        }
    };
    struct Visit {
        std::size_t folder;
        std::size_t next;       // its subfolder to visit next
        std::size_t baseLength; // of the folder that holds it
    };
    std::vector<Visit> way;
    if (!walk->folders.empty()) {
        collect(0);
        way.push_back({0, 0, base.size()});
    }
    while (!way.empty()) {
        Visit& at = way.back();
        if (at.next == subfolders[at.folder].size()) {
            base.resize(at.baseLength);
            way.pop_back();
            continue;
        }
        const std::size_t child = subfolders[at.folder][at.next++];
        way.push_back({child, 0, base.size()});
        AppendName(base, walk->folders[child].name);
        collect(child);
    }
    list.walk = std::move(walk);
    return list;
}

} // namespace vexelto
