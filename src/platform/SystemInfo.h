#pragma once

#include <QString>

namespace vexelto {

// Login name of the user the program runs as; empty when it cannot be read.
QString CurrentUserName();

// Home folder of that user in the account database (not $HOME).
QString AccountHomeFolder();

// Host name of this computer; empty when it cannot be read.
QString CurrentComputerName();

// Replaces every %NAME% whose variable is set in the process environment by
// its value. A name that is not set stays as written, "%" signs included.
QString ExpandEnvironmentVariables(const QString& text);

} // namespace vexelto
