/*
 * Keeps the program's folder, name and vendor folder in one shared record, which
 * InitProgramLocations fills and SetVendorFolder updates, and builds per-user folders from it.
 * Init must run first: until then ProgramDir is empty, so the fallbacks of AppDataSubFolder return
 * an empty path. GetUserFolders reads VendorFolder, so before SetVendorFolder its appPath is the
 * application-data folder itself.
 */
#include "platform/ProgramLocations.h"

#include <QDir>
#include <QFileInfo>

namespace vexelto {

namespace {

struct Locations {
    QString programDir;
    QString programName;
    QString vendorFolder;
};

Locations& State()
{
    static Locations locations;
    return locations;
}

QString WithoutLastExtension(const QString& fileName)
{
    // Only the last dot counts: "tool.tar.gz" gives "tool.tar", and a name with no dot stays
    // whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString WithTrailingDelimiter(const QString& path)
{
    const QChar delimiter = QDir::separator();
    return path.endsWith(delimiter) ? path : path + delimiter;
}

bool MakeFolder(const QString& path)
{
    // The isDir check confirms that a folder stands at the path once mkpath reports success.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

void InitProgramLocations()
{
    InitProgramLocations(RunningExecutablePath());
}

void InitProgramLocations(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    Locations& state = State();
    state.programDir = WithTrailingDelimiter(QDir::toNativeSeparators(executable.absolutePath()));
    state.programName = WithoutLastExtension(executable.fileName());
    // Cleared so that a repeated init drops any vendor folder set before it.
    state.vendorFolder.clear();
}

QString ProgramDir()
{
    return State().programDir;
}

QString ProgramName()
{
    return State().programName;
}

QString VendorFolder()
{
    return State().vendorFolder;
}

void SetVendorFolder(const QString& folder)
{
    State().vendorFolder = folder;
}

QString AppDataSubFolder(const QString& subFolder, bool create)
{
    const QString appData = SpecialFolderPath(CSIDL_APPDATA);
    if (appData.isEmpty())
        return ProgramDir();
    const QString folder = WithTrailingDelimiter(appData) + subFolder;
    if (create && !MakeFolder(folder))
        return ProgramDir();
    return folder;
}

void GetUserFolders(QString& appPath, QString& docPath, QString& programFilesPath, bool create)
{
    appPath = AppDataSubFolder(VendorFolder(), create);
    docPath = WithTrailingDelimiter(SpecialFolderPath(CSIDL_PERSONAL));
    programFilesPath = WithTrailingDelimiter(SpecialFolderPath(CSIDL_PROGRAM_FILES));
}

void GetUserFolders(QString& appPath, QString& docPath)
{
    QString programFilesPath;
    GetUserFolders(appPath, docPath, programFilesPath, true);
}

} // namespace vexelto
