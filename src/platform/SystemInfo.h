#pragma once

#include <QString>

namespace vexelto {

// Login name of the user the program runs as; empty when it cannot be read.
QString CurrentUserName();

// Name of this computer; empty when it cannot be read.
QString CurrentComputerName();

// The folder that holds the system's own settings: the Windows folder on
// Windows, /etc on Linux.
QString SystemFolder();

// Replaces every %NAME% whose variable is set in the process environment by
// its value. A name that is not set stays as written, "%" signs included.
QString ExpandEnvironmentVariables(const QString& text);

} // namespace vexelto
