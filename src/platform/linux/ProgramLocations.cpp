#include "platform/ProgramLocations.h"

#include "platform/SystemInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString WithTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // No HOME (a service, a cleaned environment): the account's home.
    return QDir::cleanPath(AccountHomeFolder());
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the default below the home folder.
QString XdgBaseFolder(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + QLatin1Char('/') + belowHome;
}

QString StandardLocation(QStandardPaths::StandardLocation location)
{
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

bool MakeFolder(const QString& path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

QString RunningExecutablePath()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return target;
    // Without /proc: the working folder, under the program's usual name.
    return QDir::currentPath() + QStringLiteral("/vexelto");
}

void InitProgramLocations()
{
    InitProgramLocations(RunningExecutablePath());
}

void InitProgramLocations(const QString& executablePath)
{
    const QFileInfo executable(executablePath);
    Locations& state = State();
    state.programDir = WithTrailingSlash(executable.absolutePath());
    state.programName = WithoutLastExtension(executable.fileName());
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

QString SpecialFolderPath(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP:
        return StandardLocation(QStandardPaths::DesktopLocation);
    case CSIDL_PERSONAL:
        return StandardLocation(QStandardPaths::DocumentsLocation);
    case CSIDL_APPDATA:
        return XdgBaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    case CSIDL_LOCAL_APPDATA:
        return XdgBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    case CSIDL_PROGRAM_FILES:
        return QStringLiteral("/opt");
    case CSIDL_PROFILE:
        return HomeFolder();
    case CSIDL_PROGRAM_FILES_COMMON:
        return QStringLiteral("/usr/share");
    case CSIDL_FAVORITES: // no such folder on Linux desktops
    default:
        return QString();
    }
}

QString AppDataSubFolder(const QString& subFolder, bool create)
{
    const QString appData = SpecialFolderPath(CSIDL_APPDATA);
    if (appData.isEmpty())
        return ProgramDir();
    const QString folder = WithTrailingSlash(appData) + subFolder;
    if (create && !MakeFolder(folder))
        return ProgramDir();
    return folder;
}

void GetUserFolders(QString& appPath, QString& docPath, QString& programFilesPath, bool create)
{
    appPath = AppDataSubFolder(VendorFolder(), create);
    docPath = WithTrailingSlash(SpecialFolderPath(CSIDL_PERSONAL));
    programFilesPath = WithTrailingSlash(SpecialFolderPath(CSIDL_PROGRAM_FILES));
}

void GetUserFolders(QString& appPath, QString& docPath)
{
    QString programFilesPath;
    GetUserFolders(appPath, docPath, programFilesPath, true);
}

} // namespace vexelto
