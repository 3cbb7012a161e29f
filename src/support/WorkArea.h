#pragma once

#include "platform/Monitors.h"

#include <QSize>

namespace vexelto {

// Moves the top-left corner (X, Y) of a window of the given outer size so
// that the window lies inside the work area of the monitor nearest to the
// point: 20 pixels from the left, top and right edges, 30 from the bottom.
void FitIntoWorkArea(int& X, int& Y, int Width, int Height, const MonitorSource& monitors);

// The largest outer size of a window that FitIntoWorkArea can place inside
// the area with its margins; never negative.
QSize RoomInWorkArea(const QRect& area);

} // namespace vexelto
