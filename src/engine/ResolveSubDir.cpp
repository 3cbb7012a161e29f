/*
 * Fills the %SubDir% placeholder of a BMP folder template with the last component of the PNG
 * folder. One form works on QString paths in a chosen path style; the other works on the file
 * system's raw bytes. Both look for the placeholder in any letter case.
 */
#include "engine/ResolveSubDir.h"

#include "platform/NativePath.h"

#include <QStringList>

namespace vexelto {

namespace {
const QString placeholder = QStringLiteral("%SubDir%");

bool IsComponentEnd(QChar c, PathStyle style)
{
    if (style == PathStyle::Windows)
        return c == u'\\' || c == u':';
    return c == u'/';
}
} // namespace

QString LastFolderComponent(const QString& folder, PathStyle style)
{
    QString text = folder;
    const QChar delimiter = style == PathStyle::Windows ? u'\\' : u'/';
    if (text.endsWith(delimiter))
        text.chop(1);
    qsizetype start = text.size();
    // Walks back to the last delimiter. In Windows style, "C:\img\set1" gives "set1", and "C:set1"
    // gives "set1", cut after the drive colon.
    while (start > 0 && !IsComponentEnd(text.at(start - 1), style))
        --start;
    return text.mid(start);
}

QString ResolveSubDir(const QString& bmpFolder, const QString& pngFolder, PathStyle style)
{
    if (!bmpFolder.contains(placeholder, Qt::CaseInsensitive))
        return bmpFolder;
    // Splitting and then joining replaces every occurrence in one step, so the inserted name is
    // never searched. For example, "out\%subdir%" with "D:\png\a\" gives "out\a".
    return bmpFolder.split(placeholder, Qt::KeepEmptyParts, Qt::CaseInsensitive)
        .join(LastFolderComponent(pngFolder, style));
}

std::string ResolveSubDir(const std::string& bmpFolder, const std::string& pngFolder)
{
    std::string folder = pngFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::string sub = NameOf(folder);
    // Searched as text, as the text form searches; the pieces keep their bytes.
    const QStringList pieces = ExactText(bmpFolder).split(placeholder, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    // With no placeholder, the split yields a single piece, so the folder comes back with its
    // bytes unchanged.
    std::string result = ExactBytes(pieces.front());
    for (qsizetype i = 1; i < pieces.size(); ++i)
        result += sub + ExactBytes(pieces.at(i));
    return result;
}

} // namespace vexelto
