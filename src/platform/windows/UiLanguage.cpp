/*
 * Gives the user's interface language id, falling back to the user's default language id.
 */
#include "platform/UiLanguage.h"

#include <windows.h>

namespace vexelto {

quint16 UserInterfaceLanguageId()
{
    const LANGID language = ::GetUserDefaultUILanguage();
    return language != 0 ? language : ::GetUserDefaultLangID();
}

} // namespace vexelto
