/*
 * Keeps a window inside a monitor's work area with fixed margins, and gives the largest size that
 * fits there.
 */
#include "support/WorkArea.h"

namespace vexelto {

namespace {
constexpr int kSideMargin = 20; // left, top and right
constexpr int kBottomMargin = 30;
} // namespace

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
    // Right is checked before left, so a window wider than the area ends at the left margin. With
    // an area of 0..1024, a width of 300 and X at 900, X becomes 704.
    if (X + Width > right)
        X = right - Width - kSideMargin;
    if (X < left)
        X = left + kSideMargin;
    if (Y + Height > bottom)
        Y = bottom - Height - kBottomMargin;
    if (Y < top)
        Y = top + kSideMargin;
}

QSize RoomInWorkArea(const QRect& area)
{
    // For example, 512 x 384 gives 472 x 334.
    return QSize(qMax(0, area.width() - 2 * kSideMargin), qMax(0, area.height() - kSideMargin - kBottomMargin));
}

} // namespace vexelto
