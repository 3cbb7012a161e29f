#pragma once

namespace vexelto {

// Gives the program's windows the identity of its installed desktop entry:
// the desktop file name (the application id), by which desktops match a
// window to its entry, icon and launcher, and the program's icon. Call once,
// after the application object exists and before the first window is shown.
void ApplyDesktopIdentity();

} // namespace vexelto
