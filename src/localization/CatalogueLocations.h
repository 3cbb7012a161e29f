#pragma once

#include <QString>
#include <QStringList>

namespace vexelto {

// Catalogues lie in <code>/LC_MESSAGES/<domain>.mo below a locale folder: on
// disk in "locale" beside the executable, then in the installed share folder
// (<bin>/../share/vexelto/locale; Windows has none), else compiled into the program as resources
// under ":/locale". The first of these that has the file wins; when none has it
// for the full code, the first two letters of the code are tried ("de_AT" -> "de").

// The locale folders on disk, best first.
QStringList LocaleFolders();
// Points the disk lookup at one other folder (tests); empty restores the default.
void SetLocaleFolder(const QString& folder);

// The files to try, best first.
QStringList CatalogueCandidates(const QString& code, const QString& domain);

} // namespace vexelto
