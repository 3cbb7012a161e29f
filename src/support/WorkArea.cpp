#include "support/WorkArea.h"

namespace vexelto {

void FitIntoWorkArea(int& X, int& Y, int Width, int Height, const MonitorSource& monitors)
{
    const QRect area = WorkAreaNearest(monitors.Monitors(), QPoint(X, Y));
    if (area.isEmpty())
        return;
    // Right and bottom are the first coordinates outside the area.
    const int left = area.left();
    const int top = area.top();
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    if (X + Width > right)
        X = right - Width - 20;
    if (X < left)
        X = left + 20;
    if (Y + Height > bottom)
        Y = bottom - Height - 30;
    if (Y < top)
        Y = top + 20;
}

} // namespace vexelto
