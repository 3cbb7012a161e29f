#pragma once

#include <QString>

namespace vexelto {

// The texts of an executable's version record.
struct TFileVersionInfo {
    QString Company;
    QString Description;
    QString Version;
    QString InternalName;
    QString Copyright;
    QString Comments;
};

// True on systems that carry version records in their executables; every
// system this program runs on does.
bool IsNtVersion5OrLater();

// Empties `info`, then fills it from the version resource of the executable
// `fileName` (platform/VersionResource.h). False when the file carries none,
// or its resource names no string table; a string table under another
// language leaves the fields empty but is true.
bool ReadFileVersionInfo(const QString& fileName, TFileVersionInfo& info);

// The running program's record, filled by GetProgramVersion.
TFileVersionInfo& ProgramVersionInfo();

// "Version" (translated) + " " + the program's version cut to `parts` numbers.
QString VersionText(int parts);

// Reads the running program's record into ProgramVersionInfo(), with the
// defaults where the record lacks a name or cannot be read at all; sets its
// Comments to VersionText(parts). nameAndVersion: "<name> (Version a.b.c)";
// dateText: the executable's modification date in the locale's short format.
void GetProgramVersion(const QString& defaultName, const QString& defaultVersion,
                       const QString& defaultCopyright, int parts, QString& nameAndVersion,
                       QString& dateText);
// The same for a given executable file instead of the running one.
void GetProgramVersionOf(const QString& executable, const QString& defaultName,
                         const QString& defaultVersion, const QString& defaultCopyright,
                         int parts, QString& nameAndVersion, QString& dateText);

} // namespace vexelto
