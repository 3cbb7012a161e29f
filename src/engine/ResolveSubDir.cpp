#include "engine/ResolveSubDir.h"

#include "platform/NativePath.h"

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
    while (start > 0 && !IsComponentEnd(text.at(start - 1), style))
        --start;
    return text.mid(start);
}

QString ResolveSubDir(const QString& bmpFolder, const QString& pngFolder, PathStyle style)
{
    if (!bmpFolder.contains(placeholder, Qt::CaseInsensitive))
        return bmpFolder;
    const QString sub = LastFolderComponent(pngFolder, style);
    QString result;
    qsizetype from = 0;
    for (qsizetype at; (at = bmpFolder.indexOf(placeholder, from, Qt::CaseInsensitive)) >= 0;
         from = at + placeholder.size())
        result += bmpFolder.mid(from, at - from) + sub;
    return result + bmpFolder.mid(from);
}

std::string ResolveSubDir(const QString& bmpFolder, const std::string& pngFolder)
{
    if (!bmpFolder.contains(placeholder, Qt::CaseInsensitive))
        return NativePath(bmpFolder);
    std::string folder = pngFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::string sub = folder.substr(folder.find_last_of('/') + 1);
    std::string result;
    qsizetype from = 0;
    for (qsizetype at; (at = bmpFolder.indexOf(placeholder, from, Qt::CaseInsensitive)) >= 0;
         from = at + placeholder.size())
        result += NativePath(bmpFolder.mid(from, at - from)) + sub;
    return result + NativePath(bmpFolder.mid(from));
}

} // namespace vexelto
