#pragma once

#include <QLocale>

namespace vexelto {

// The Windows primary language id of a language (0 for one without an id).
quint16 LanguageIdOf(QLocale::Language language);

// The id of the locale's first user-interface language, else of its own
// language; 0 when neither has one.
quint16 UiLanguageIdOf(const QLocale& locale);

} // namespace vexelto
