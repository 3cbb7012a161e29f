#pragma once

#include <QCoreApplication>
#include <QString>

namespace vexelto {

// Texts of the support library reach the translation layer through Qt's
// translator hook, so this library does not depend on localization; the
// localization layer installs a translator that answers from the catalogues.
//
// Built-in texts (message captions and buttons, "Version"): looked up in the
// built-in domain list, "default" first, then the registered domains.
inline QString BuiltInText(const char* text)
{
    return QCoreApplication::translate("BuiltIn", text);
}

// Texts of the option dialog and the directory dialog: domain "dialogs".
inline QString DialogsText(const char* text)
{
    return QCoreApplication::translate("dialogs", text);
}

} // namespace vexelto
