#pragma once

#include <QString>

namespace vexelto {

// Numbers of the special folders the program asks for (the Windows headers
// define the same numbers as macros).
#ifndef CSIDL_DESKTOP
inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_FAVORITES = 6;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_PROGRAM_FILES = 38;
inline constexpr int CSIDL_PROFILE = 40;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
#endif

// Fixes ProgramDir and ProgramName from the running executable and empties
// VendorFolder. main() calls this before anything else.
void InitProgramLocations();
// The same for a given executable path (absolute).
void InitProgramLocations(const QString& executablePath);

// Full path of the running executable, links resolved.
QString RunningExecutablePath();

// Folder of the running executable, always ending in "/".
QString ProgramDir();
// File name of the running executable without its last extension.
QString ProgramName();
// Relative name of the vendor folder below the application-data folder;
// empty until the language set-up fixes it.
QString VendorFolder();
void SetVendorFolder(const QString& folder);

// The folder that stands for a special folder number, as a rule without a
// trailing "/"; empty for a number that has no folder here.
QString SpecialFolderPath(int csidl);

// The application-data folder joined with subFolder, created when create is
// set; ProgramDir when there is no application-data folder or the folder
// cannot be created.
QString AppDataSubFolder(const QString& subFolder, bool create);

// The per-user data folder (below the vendor folder), the documents folder
// and the program-files folder; the last two end in "/".
void GetUserFolders(QString& appPath, QString& docPath, QString& programFilesPath, bool create);
// The same with create set, without the program-files folder.
void GetUserFolders(QString& appPath, QString& docPath);

} // namespace vexelto
