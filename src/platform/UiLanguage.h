#pragma once

#include <QtGlobal>

namespace vexelto {

// The Windows language id of the user's user-interface language (its low 10
// bits are the primary language); 0 when there is none. Windows: the UI
// language, else the user's default language. Linux: the desktop's locale
// mapped to those ids (platform/linux/LocaleLanguageIds.h).
quint16 UserInterfaceLanguageId();

} // namespace vexelto
