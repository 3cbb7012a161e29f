#pragma once

#include <QString>
#include <QStringList>

namespace vexelto {

// Catalogues lie in locale/<code>/LC_MESSAGES/<domain>.mo, on disk beside the
// executable or compiled into it as resources under ":/locale". A file on
// disk wins over the resource of the same path; when neither exists for the
// full code, the first two letters of the code are tried ("de_AT" -> "de").

// The "locale" folder on disk.
QString LocaleFolder();
// Points the disk lookup at another folder (tests); empty restores the default.
void SetLocaleFolder(const QString& folder);

// The files to try, best first.
QStringList CatalogueCandidates(const QString& code, const QString& domain);

} // namespace vexelto
