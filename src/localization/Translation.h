#pragma once

#include <QString>

namespace vexelto {

// gettext-style translation of the program's English texts through GNU .mo
// catalogues, one per domain and language (see CatalogueLocations.h for where
// they are found). Lookups strip CRs from the text first and put a CR back
// before every bare LF of a translation, so catalogues hold plain LF breaks.
// A text without a translation comes back unchanged.

// Domain "default"; the text is UTF-8.
QString _(const char* text);
QString _(const QString& text);
QString dgettext(const QString& domain, const QString& text);
// Literal arguments: an exact match, so that code outside the namespace (with
// a using-directive) cannot silently pick the C library's dgettext instead.
QString dgettext(const char* domain, const char* text);

// Appends a domain to the list asked for built-in texts ("default" always
// comes first); a domain already listed is not added twice.
void AddResourceStringDomain(const QString& domain);

// All later lookups use this language. An empty code means $LANG, else the
// system locale; either is cut before any "." ("de_DE.UTF-8" -> "de_DE").
// The default locale (QLocale()) follows the language. With an application
// object, also installs the translator that answers Qt's hook for the
// support library's texts, and Qt's own translations (Debian's
// qt6-translations-l10n, found where Qt keeps its translations).
void UseLanguage(const QString& code);
QString CurrentLanguage();

} // namespace vexelto
