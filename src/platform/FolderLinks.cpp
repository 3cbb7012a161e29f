/*
 * Reports where a symbolic link points, using QFileInfo, and cleans that path; a non-link or an
 * empty target gives false with Target cleared.
 */
#include "platform/FolderLinks.h"

#include <QDir>
#include <QFileInfo>

namespace vexelto {

bool ResolveShortcut(const QString& FileName, QString& Target)
{
    Target.clear();
    const QFileInfo link(FileName);
    if (!link.isSymLink())
        return false;
    const QString target = link.symLinkTarget();
    if (target.isEmpty())
        return false;
    Target = QDir::cleanPath(target);
    return true;
}

} // namespace vexelto
