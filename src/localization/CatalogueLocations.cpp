#include "localization/CatalogueLocations.h"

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

} // namespace

QString LocaleFolder()
{
    {
        QMutexLocker lock(&folderMutex);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    const QString program = programFolder();
    return program.isEmpty() ? QString() : QDir(program).filePath("locale");
}

void SetLocaleFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride = folder;
}

QStringList CatalogueCandidates(const QString& code, const QString& domain)
{
    QStringList codes;
    if (!code.isEmpty())
        codes << code;
    if (code.size() > 2)
        codes << code.left(2);
    const QString disk = LocaleFolder();
    QStringList files;
    for (const QString& c : codes) {
        // A code is one path component; anything else could leave the folder.
        if (c.contains('/') || c.contains('\\') || c == "." || c == "..")
            continue;
        const QString relative = c + "/LC_MESSAGES/" + domain + ".mo";
        if (!disk.isEmpty())
            files << disk + '/' + relative;
        files << ":/locale/" + relative;
    }
    return files;
}

} // namespace vexelto
