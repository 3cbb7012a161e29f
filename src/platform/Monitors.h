#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

namespace vexelto {

// One monitor: its whole area and its work area (without panels and docks),
// in the desktop's logical coordinates.
struct MonitorArea {
    QRect bounds;
    QRect workArea;
};

// Where the monitors are. The window program asks the windowing system
// (gui/ScreenMonitors.h); tests give any arrangement they like. The first
// monitor is the primary one.
class MonitorSource {
public:
    virtual ~MonitorSource() = default;
    virtual std::vector<MonitorArea> Monitors() const = 0;
};

// A fixed arrangement, for tests and for callers that already know it.
class FixedMonitorSource final : public MonitorSource {
public:
    explicit FixedMonitorSource(std::vector<MonitorArea> monitors) : monitors_(std::move(monitors)) {}
    std::vector<MonitorArea> Monitors() const override { return monitors_; }

private:
    std::vector<MonitorArea> monitors_;
};

// Work area of the monitor that contains the point, else of the one nearest
// to it (ties go to the earlier monitor, so to the primary one). An empty
// rectangle when there is no monitor at all.
QRect WorkAreaNearest(const std::vector<MonitorArea>& monitors, QPoint point);

// Work area of the primary monitor; empty when there is none.
QRect PrimaryWorkArea(const std::vector<MonitorArea>& monitors);

} // namespace vexelto
