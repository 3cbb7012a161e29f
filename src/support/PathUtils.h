#pragma once

#include <QChar>
#include <QString>

#include <functional>
#include <stdexcept>

namespace vexelto {

// Which path rules a text function applies. Windows: "\\" is the only
// delimiter and "X:" marks a drive. Posix: "/" is the only delimiter and a
// leading "/" makes a path absolute. The program itself works with native
// paths; the other style exists so both rule sets can be tested anywhere.
enum class PathStyle {
    Windows,
    Posix,
#ifdef Q_OS_WIN
    Native = Windows,
#else
    Native = Posix,
#endif
};

QChar PathDelimiter(PathStyle style = PathStyle::Native);

// Raised when a folder cannot be created for a reason the caller cannot
// handle; its text reaches the user through the application's error handler.
class FolderCreationError : public std::runtime_error {
public:
    FolderCreationError();
};

// The path with a delimiter appended unless it already ends in one; an empty
// path stays empty.
QString AppendPathDelimiter(const QString& path, PathStyle style = PathStyle::Native);

// True when path is folder or lies below it, compared as text (both cleaned
// by the caller): "/a/bc" is not below "/a/b".
bool IsSameOrBelow(const QString& path, const QString& folder);

// The name without its last extension; a dot in a folder part is not one.
QString RemoveExtension(const QString& name, PathStyle style = PathStyle::Native);

// The name with its last extension replaced by ext (with or without its
// dot; an empty ext removes the extension). An empty name stays empty.
QString ReplaceExtension(const QString& name, const QString& ext,
                         PathStyle style = PathStyle::Native);

// folder and name joined with one delimiter; ext is added to a name without
// any dot; an absolute name (or an empty folder) gives the name alone.
QString JoinPath(const QString& folder, const QString& name, const QString& ext = QString(),
                 PathStyle style = PathStyle::Native);

// False for "." and ".." and for names beginning with one of the excluded
// characters.
bool IsRealEntryName(const QString& name, const QString& excludedFirstChars = QString());

// Cuts the first item, and the separator after it, off the list and returns
// the item. Nothing is trimmed; a trailing separator adds no empty item.
QString CutFirstItem(QString& list, QChar separator);

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);

// True if path names an existing folder (symbolic links are followed).
bool FolderExists(const QString& path);

// Creates the folder and every missing parent; true if the folder exists
// afterwards. An empty path raises FolderCreationError.
bool CreateFolderPath(const QString& path);

// Measures the width of a text in pixels, in the font that will show it.
using TextWidthFunction = std::function<int(const QString&)>;

// The path, shortened with "..." in place of its leading folders until its
// width is at most maxWidth; the file name is never cut, so when nothing fits
// the file name alone is returned.
QString ShortenPathToWidth(const QString& path, const TextWidthFunction& textWidth, int maxWidth,
                           PathStyle style = PathStyle::Native);

// A leading "~" (alone or before "/") replaced by the home folder, as a shell
// does; any other text unchanged.
QString ExpandLeadingTilde(const QString& path);

} // namespace vexelto
