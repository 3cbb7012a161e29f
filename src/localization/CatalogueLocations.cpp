#include "localization/CatalogueLocations.h"

#include "platform/BuildInfo.h"
#include "platform/ProgramLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace vexelto {
namespace {

QMutex folderMutex;
QString folderOverride;

QString programFolder()
{
    const QString dir = ProgramDir();
    if (!dir.isEmpty() || !QCoreApplication::instance())
        return dir;
    return QCoreApplication::applicationDirPath(); // locations not initialised
}

// The code with its language part in lower case ("DE" -> "de", "DE_AT" ->
// "de_AT"): "-lang:DE" keeps its case, and catalogue folders are named in
// lower case.
QString withLowerCaseLanguage(const QString& code)
{
    qsizetype end = 0;
    while (end < code.size() && code.at(end) != '_' && code.at(end) != '@')
        ++end;
    return code.left(end).toLower() + code.mid(end);
}

} // namespace

QStringList LocaleFolders()
{
    {
        QMutexLocker lock(&folderMutex);
        if (!folderOverride.isEmpty())
            return {folderOverride};
    }
    const QString program = programFolder();
    if (program.isEmpty())
        return {};
    const QDir dir(program);
    QStringList folders{dir.filePath("locale")};
    const QString installed = QDir::cleanPath(dir.filePath(QLatin1String(build::InstalledLocaleFolder)));
    if (!folders.contains(installed)) // on Windows the installed folder is that one
        folders << installed;
    return folders;
}

void SetLocaleFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

QStringList CatalogueCandidates(const QString& code, const QString& domain)
{
    QStringList codes;
    for (const QString& c : {code, code.left(2)}) {
        for (const QString& variant : {c, withLowerCaseLanguage(c)}) {
            if (!variant.isEmpty() && !codes.contains(variant))
                codes << variant;
        }
    }
    const QStringList folders = LocaleFolders();
    QStringList files;
    for (const QString& c : codes) {
        // A code is one path component; anything else could leave the folder.
        if (c.contains('/') || c.contains('\\') || c == "." || c == "..")
            continue;
        const QString relative = c + "/LC_MESSAGES/" + domain + ".mo";
        for (const QString& folder : folders)
            files << folder + '/' + relative;
        files << ":/locale/" + relative;
    }
    return files;
}

} // namespace vexelto
