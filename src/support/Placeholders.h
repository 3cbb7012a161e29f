#pragma once

#include "platform/SystemInfo.h"
#include "support/PathUtils.h"

#include <QString>

#include <functional>

namespace vexelto {

// Replaces the placeholders of the path table ("%perspath%", "%apppath%",
// "%profile%", "%desktop%", "%favorites%", "%progfiles%", "%progpath%",
// "%username%", "%computername%", "%user%", "%computer%") and then those of
// the environment table ("%appdata%", "%localappdata%", "%allusersprofile%",
// "%public%", "%programfiles%", "%commonprogramfiles%", "%programfiles(x86)%",
// "%commonprogramfiles(x86)%", "%programdata%", "%userprofile%") in any letter
// case by the folders and names they stand for on this system.
QString ExpandPlaceholders(const QString& text);

// Gives the value of a placeholder of the tables above, named in lower case
// with its "%" signs.
using PlaceholderValueFunction = std::function<QString(const QString& placeholder)>;

// The same expansion with the values taken from valueOf, which is asked only
// for the placeholders that occur; one trailing delimiter of the given style
// is removed from folder values.
QString ExpandPlaceholders(const QString& text, const PlaceholderValueFunction& valueOf,
                           PathStyle style = PathStyle::Native);

// The value of one placeholder on this system, before any trailing delimiter
// is removed; empty for a name that is not in the tables.
QString SystemPlaceholderValue(const QString& placeholder);

// Program-files folders by kind: 0 programs, 1 common files, 2 and 3 their
// 32-bit forms ("ProgramFiles(x86)", "CommonProgramFiles(x86)"), 4 and 5 their
// native forms ("ProgramW6432", "CommonProgramW6432"). Kinds 2 to 5 come from
// those environment variables when they are set and not empty.
QString ProgramFilesFolder(int kind);

// The folder the operating system keeps its own settings in.
QString WindowsFolder();

// CurrentUserName and CurrentComputerName come from platform/SystemInfo.h.

// "%ALLUSERSPROFILE%" and "%PUBLIC%" expanded from the environment; an unset
// variable stays as written.
QString AllUsersFolder();
QString PublicFolder();

// True on systems that have the shared user folders of modern desktops.
bool IsNtVersion4OrLater();

} // namespace vexelto
