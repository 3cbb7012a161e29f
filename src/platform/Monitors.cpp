/*
 * Picks a monitor's work area for a point. Each monitor's bounds are measured by squared distance
 * to the point, and the first monitor at the smallest distance wins; the primary work area is
 * simply the first entry's.
 */
#include "platform/Monitors.h"

#include <limits>

namespace vexelto {

namespace {

// Squared distance from the point to the nearest pixel of the rectangle.
qint64 DistanceSquared(const QRect& rect, QPoint point)
{
    // dx is 0 when x lies from left() to right() inclusive (right() is left + width - 1). It is
    // computed in qint64 so that squaring cannot overflow int. Example: left 0, right 1919, x 2000
    // gives dx 81.
    const qint64 dx = point.x() < rect.left()    ? qint64(rect.left()) - point.x()
                      : point.x() > rect.right() ? qint64(point.x()) - rect.right()
                                                 : 0;
    const qint64 dy = point.y() < rect.top()      ? qint64(rect.top()) - point.y()
                      : point.y() > rect.bottom() ? qint64(point.y()) - rect.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

} // namespace

QRect WorkAreaNearest(const std::vector<MonitorArea>& monitors, QPoint point)
{
    const MonitorArea* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const MonitorArea& monitor : monitors) {
        const qint64 distance = DistanceSquared(monitor.bounds, point);
        // The strict < keeps the earlier monitor on a tie. A point inside a monitor scores 0,
        // which no later monitor can beat.
        if (distance < best) {
            best = distance;
            nearest = &monitor;
        }
    }
    return nearest ? nearest->workArea : QRect();
}

QRect PrimaryWorkArea(const std::vector<MonitorArea>& monitors)
{
    return monitors.empty() ? QRect() : monitors.front().workArea;
}

} // namespace vexelto
