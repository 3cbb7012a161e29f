/*
 * Text helpers for file paths under either Windows or Posix rules, chosen by PathStyle, plus a few
 * that touch the file system (folder checks, folder creation, home-folder expansion). Most
 * functions work on the string alone: the delimiter comes from PathDelimiter, and an extension is
 * found by scanning back from the end to the first dot or delimiter. ShortenPathToWidth has
 * ShortenedPath split the path once into drive, root, ellipsis, folders and file name. It then
 * drops the leftmost piece and rebuilds the text, again and again, until the caller's width
 * function says it fits or nothing more can go.
 */
#include "support/PathUtils.h"

#include "support/BuiltInText.h"

#include <QDir>
#include <QFileInfo>

namespace vexelto {

namespace {

const QChar kDot = QLatin1Char('.');

QString WithoutLeadingDot(const QString& ext)
{
    // Only one dot is dropped: "..txt" gives ".txt".
    return ext.startsWith(kDot) ? ext.mid(1) : ext;
}

// A name that stands on its own instead of below a folder.
bool IsAbsoluteName(const QString& name, PathStyle style)
{
    // On Windows a colon anywhere (a drive such as "C:x") or a leading backslash makes the name
    // absolute, and JoinPath then ignores the folder.
    if (style == PathStyle::Windows)
        return name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('\\'));
    return name.startsWith(QLatin1Char('/'));
}

bool IsAsciiLetter(QChar c)
{
    // QChar::isLetter would also accept non-ASCII letters here.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A path taken apart for shortening: drive + [delimiter] + ["..." delimiter]
// + remaining folders + file name. Put back together it is the path again.
class ShortenedPath {
public:
    ShortenedPath(const QString& path, PathStyle style)
        : m_delimiter(PathDelimiter(style))
    {
        // Splits after the last delimiter or, on Windows, after a later colon: "C:f.txt" gives
        // folder part "C:" and file "f.txt". With neither, split is -1 and the whole path is the
        // file name.
        int split = path.lastIndexOf(m_delimiter);
        if (style == PathStyle::Windows)
            split = qMax(split, path.lastIndexOf(QLatin1Char(':')));
        QString folderPart = path.left(split + 1);
        m_fileName = path.mid(split + 1);

        // Example: "C:\a\b\f.txt" gives drive "C:", root set, folders "a\b\" and file "f.txt".
        if (style == PathStyle::Windows && folderPart.size() >= 2 && IsAsciiLetter(folderPart[0])
            && folderPart[1] == QLatin1Char(':')) {
            m_drive = folderPart.left(2);
            folderPart.remove(0, 2);
        }
        m_root = folderPart.startsWith(m_delimiter);
        if (m_root)
            folderPart.remove(0, 1);
        // A path that was already shortened is read back into the flag, so Text() gives the same
        // path again.
        if (folderPart.startsWith(Ellipsis())) {
            m_ellipsis = true;
            folderPart.remove(0, Ellipsis().size());
        }
        m_folders = folderPart;
    }

    bool CanShorten() const { return HasFolderPart() || !m_drive.isEmpty(); }

    // Trace for "C:\a\b\f.txt": "C:\...\b\f.txt", then "C:\...\f.txt", then "...\f.txt", then
    // "f.txt", after which CanShorten is false.
    void Shorten()
    {
        if (m_root && m_ellipsis && m_folders.isEmpty()) {
            // Only the ellipsis is left below the root: drop root and drive.
            m_root = false;
            m_drive.clear();
        } else if (!HasFolderPart()) {
            m_drive.clear();
        } else if (m_root && !m_ellipsis && m_folders.isEmpty()) {
            m_root = false;
        } else {
            CutFirstFolder();
        }
    }

    QString Text() const
    {
        QString text = m_drive;
        if (m_root)
            text += m_delimiter;
        if (m_ellipsis)
            text += Ellipsis();
        return text + m_folders + m_fileName;
    }

private:
    bool HasFolderPart() const { return m_root || m_ellipsis || !m_folders.isEmpty(); }
    // Includes the delimiter, so the Windows form is "...\".
    QString Ellipsis() const { return QStringLiteral("...") + m_delimiter; }

    void CutFirstFolder()
    {
        const int end = m_folders.indexOf(m_delimiter);
        if (end < 0) {
            // The last folder goes, and the ellipsis that stood for the
            // folders before it with it.
            m_folders.clear();
            m_ellipsis = false;
        } else {
            m_folders.remove(0, end + 1);
            m_ellipsis = true;
        }
    }

    QChar m_delimiter;
    QString m_drive;
    bool m_root = false;
    bool m_ellipsis = false;
    QString m_folders; // each folder followed by its delimiter
    QString m_fileName;
};

} // namespace

QChar PathDelimiter(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

FolderCreationError::FolderCreationError()
    : std::runtime_error(BuiltInText("Unable to create directory").toStdString())
{
}

QString AppendPathDelimiter(const QString& path, PathStyle style)
{
    const QChar delimiter = PathDelimiter(style);
    // An empty path stays empty, so an empty folder never turns a name into a rooted path.
    if (path.isEmpty() || path.endsWith(delimiter))
        return path;
    return path + delimiter;
}

bool IsSameOrBelow(const QString& path, const QString& folder)
{
    // The appended delimiter keeps "/a/bc" from matching "/a/b". A folder that already ends in
    // one, such as "/", takes every path that starts with it.
    return path == folder || path.startsWith(AppendPathDelimiter(folder));
}

QString RemoveExtension(const QString& name, PathStyle style)
{
    const QChar delimiter = PathDelimiter(style);
    // The scan stops at the first delimiter, so a dot in a folder is ignored: "a.b\c.tar.gz" gives
    // "a.b\c.tar".
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == kDot)
            return name.left(i);
        if (name[i] == delimiter)
            break;
    }
    return name;
}

QString ReplaceExtension(const QString& name, const QString& ext, PathStyle style)
{
    if (name.isEmpty())
        return QString();
    const QString base = RemoveExtension(name, style);
    const QString bareExt = WithoutLeadingDot(ext);
    // ("f.txt", ".log") gives "f.log"; ("f.txt", "") gives "f".
    return bareExt.isEmpty() ? base : base + kDot + bareExt;
}

QString JoinPath(const QString& folder, const QString& name, const QString& ext, PathStyle style)
{
    const QString bareExt = WithoutLeadingDot(ext);
    QString fullName = name;
    // Any dot in the name, even in a folder part of it, blocks the extension: "v1.2\readme" gets
    // none.
    if (!fullName.contains(kDot) && !bareExt.isEmpty())
        fullName += kDot + bareExt;
    if (folder.isEmpty() || IsAbsoluteName(fullName, style))
        return fullName;
    return AppendPathDelimiter(folder, style) + fullName;
}

bool IsRealEntryName(const QString& name, const QString& excludedFirstChars)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : excludedFirstChars) {
        if (name.startsWith(c))
            return false;
    }
    return true;
}

QString CutFirstItem(QString& list, QChar separator)
{
    // "a,b," gives "a" and leaves "b,", then "b" and leaves "". "a,,b" gives an empty second item.
    const qsizetype end = list.indexOf(separator);
    if (end < 0) {
        const QString item = list;
        list.clear();
        return item;
    }
    const QString item = list.left(end);
    list.remove(0, end + 1);
    return item;
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar)
{
    QString result = text;
    return result.replace(oldChar, newChar);
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CreateFolderPath(const QString& path)
{
    if (path.isEmpty())
        throw FolderCreationError();
    QString folder = path;
    // The native delimiter is chopped unless it is the whole path, so "/" stays the root.
    if (folder.size() > 1 && folder.endsWith(PathDelimiter()))
        folder.chop(1);
    if (FolderExists(folder))
        return true;
    // mkpath creates the parents from the outermost inwards and stops at the
    // first one it cannot create.
    QDir().mkpath(folder);
    return FolderExists(folder);
}

QString ShortenPathToWidth(const QString& path, const TextWidthFunction& textWidth, int maxWidth,
                           PathStyle style)
{
    ShortenedPath shortened(path, style);
    QString current = path;
    // A path that fits is returned as given. Each Shorten removes one piece, so the loop ends.
    while (shortened.CanShorten() && textWidth(current) > maxWidth) {
        shortened.Shorten();
        current = shortened.Text();
    }
    return current;
}

QString ExpandLeadingTilde(const QString& path)
{
    // mid(1) keeps the "/": "~/x" gives the home folder followed by "/x". "~user" is left
    // unchanged.
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace vexelto
