/*
 * Reports the windowing system's monitors, primary first, and lets a scoped override replace that
 * source for the whole process. Each override restores the previous one when destroyed, so nested
 * overrides must end in reverse order.
 */
#include "gui/ScreenMonitors.h"

#include <QGuiApplication>
#include <QScreen>

namespace vexelto {

namespace {
// Null means the real screens are used.
const MonitorSource* g_override = nullptr;
} // namespace

std::vector<MonitorArea> ScreenMonitorSource::Monitors() const
{
    std::vector<MonitorArea> result;
    // The primary screen is added first, so index 0 is the primary whenever one exists.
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

void FitIntoWorkArea(int& X, int& Y, int Width, int Height)
{
    FitIntoWorkArea(X, Y, Width, Height, CurrentMonitors());
}

} // namespace vexelto
