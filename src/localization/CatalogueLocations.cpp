#include "localization/CatalogueLocations.h"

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
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString LocaleFolder()
{
    {
        QMutexLocker lock(&folderMutex);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return QDir(programFolder()).filePath("locale");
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
        files << disk + '/' + relative << ":/locale/" + relative;
    }
    return files;
}

} // namespace vexelto
