#include "platform/Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace vexelto {

namespace {

const MonitorSource* g_override = nullptr;

// Squared distance from the point to the nearest pixel of the rectangle.
qint64 DistanceSquared(const QRect& rect, QPoint point)
{
    const qint64 dx = point.x() < rect.left()    ? qint64(rect.left()) - point.x()
                      : point.x() > rect.right() ? qint64(point.x()) - rect.right()
                                                 : 0;
    const qint64 dy = point.y() < rect.top()      ? qint64(rect.top()) - point.y()
                      : point.y() > rect.bottom() ? qint64(point.y()) - rect.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

} // namespace

std::vector<MonitorArea> ScreenMonitorSource::Monitors() const
{
    std::vector<MonitorArea> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        result.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.push_back({screen->geometry(), screen->availableGeometry()});
    }
    return result;
}

const MonitorSource& CurrentMonitors()
{
    static const ScreenMonitorSource screens;
    return g_override ? *g_override : screens;
}

ScopedMonitorSource::ScopedMonitorSource(const MonitorSource& source) : previous_(g_override)
{
    g_override = &source;
}

ScopedMonitorSource::~ScopedMonitorSource()
{
    g_override = previous_;
}

QRect WorkAreaNearest(const std::vector<MonitorArea>& monitors, QPoint point)
{
    const MonitorArea* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const MonitorArea& monitor : monitors) {
        const qint64 distance = DistanceSquared(monitor.bounds, point);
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
