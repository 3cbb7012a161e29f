#include "platform/ProgramLocations.h"

#include "platform/linux/AccountDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexelto {

namespace {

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

} // namespace

QString RunningExecutablePath()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return target;
    // Without /proc: the working folder, under the program's usual name.
    return QDir::currentPath() + QStringLiteral("/vexelto");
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

} // namespace vexelto
