// Arbitrary texts (the input split at NUL bytes: a file name, a mask list, a
// BMP folder and a PNG folder) through the mask matcher, the cutting of a
// mask list into masks and the "%SubDir%" placeholder. The matcher is
// compared with a plain dynamic-programming matcher of the same rules.
// Fails on a crash, a sanitizer report, a hang or a wrong answer.

#include "FuzzFiles.h"

#include "engine/FileCollection.h"
#include "engine/ResolveSubDir.h"
#include "support/PathUtils.h"

#include <QList>

#include <algorithm>

#include <vector>

using namespace vexelto;
using fuzzing::Fail;

namespace {

// "*" any run, "?" one character; both texts already case-folded.
bool ReferenceWildcards(const QString& name, const QString& mask)
{
    // matches[j]: the name so far matches the first j characters of the mask.
    std::vector<char> matches(std::size_t(mask.size()) + 1, 0);
    matches[0] = 1;
    for (qsizetype j = 0; j < mask.size() && mask.at(j) == u'*'; ++j)
        matches[std::size_t(j) + 1] = 1;
    for (const QChar c : name) {
        std::vector<char> next(matches.size(), 0);
        for (qsizetype j = 0; j < mask.size(); ++j) {
            const QChar m = mask.at(j);
            const std::size_t k = std::size_t(j);
            if (m == u'*')
                next[k + 1] = matches[k + 1] || next[k];
            else if (m == u'?' || m == c)
                next[k + 1] = matches[k];
        }
        matches.swap(next);
    }
    return matches.back();
}

bool ReferenceMatch(const QString& name, const QString& mask)
{
    const QString n = name.toCaseFolded();
    const QString m = mask.toCaseFolded();
    return ReferenceWildcards(n, m) || (m.endsWith(QLatin1String(".*")) && ReferenceWildcards(n, m.chopped(2)));
}

void CheckMasks(const QString& name, const QString& maskList)
{
    if (!MatchesMask(name, name) || !MatchesMask(name, QStringLiteral("*")))
        Fail(QStringLiteral("a name does not match itself or '*': ") + name);
    const QStringList items = SplitMaskList(maskList);
    for (const QString& mask : items) {
        if (QuotedName(mask))
            continue;
        if (mask.contains(u';'))
            Fail(QStringLiteral("a mask holds the separator"));
        if (MatchesMask(name, mask) != ReferenceMatch(name, mask))
            Fail(QStringLiteral("'%1' against '%2': the matcher says %3").arg(name, mask).arg(MatchesMask(name, mask)));
    }
    // Without quotes, a list is cut at every ";".
    const bool quoted = std::any_of(items.begin(), items.end(), [](const QString& i) { return QuotedName(i).has_value(); });
    if (!quoted && !maskList.isEmpty() && items.size() != maskList.count(u';') + (maskList.endsWith(u';') ? 0 : 1))
        Fail(QStringLiteral("the mask list was cut into %1 masks").arg(items.size()));
    // Any name, quoted where needed, comes back whole from a list.
    const QStringList withName = SplitMaskList(MaskItemForName(name) + u';' + maskList);
    const QString back = withName.isEmpty() ? QString() : QuotedName(withName.first()).value_or(withName.first());
    if (!name.isEmpty() && back != name)
        Fail(QStringLiteral("the name '%1' came back from a mask list as '%2'").arg(name, back));
}

void CheckSubDir(const QString& bmpFolder, const QString& pngFolder)
{
    for (const PathStyle style : {PathStyle::Posix, PathStyle::Windows}) {
        const QString sub = LastFolderComponent(pngFolder, style);
        if (sub.contains(PathDelimiter(style)) || (style == PathStyle::Windows && sub.contains(u':')))
            Fail(QStringLiteral("the last component of '%1' holds a delimiter: %2").arg(pngFolder, sub));
        QString expected = bmpFolder;
        expected.replace(QStringLiteral("%SubDir%"), sub, Qt::CaseInsensitive);
        const QString resolved = ResolveSubDir(bmpFolder, pngFolder, style);
        if (resolved != expected)
            Fail(QStringLiteral("'%1' with '%2' resolved to '%3', not '%4'").arg(bmpFolder, pngFolder, resolved, expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    auto part = [&](qsizetype i) { return QString::fromUtf8(parts.value(i)); };
    CheckMasks(part(0), part(1));
    CheckSubDir(part(2), part(3));
    return 0;
}
