#pragma once

#include <QIcon>

namespace vexelto {

// Pictures of the directory dialog's buttons.
enum class ShellIcon { Desktop, Documents, Computer, Network, Home, Up, NewFolder, Ok, Cancel };

// The desktop's icon theme's picture when it has one, otherwise our own,
// drawn at any size (so the dialog looks complete on a bare desktop too).
QIcon ShellIconOf(ShellIcon icon);

} // namespace vexelto
