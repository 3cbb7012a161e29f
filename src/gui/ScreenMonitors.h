#pragma once

#include "platform/Monitors.h"
#include "support/WorkArea.h"

namespace vexelto {

// The monitors the windowing system reports (QScreen).
class ScreenMonitorSource final : public MonitorSource {
public:
    std::vector<MonitorArea> Monitors() const override;
};

// The source in use: the screens, unless a ScopedMonitorSource replaces them.
const MonitorSource& CurrentMonitors();

// Replaces the current monitor source for its lifetime (tests of code that
// places windows without being handed a source).
class ScopedMonitorSource {
public:
    explicit ScopedMonitorSource(const MonitorSource& source);
    ~ScopedMonitorSource();
    ScopedMonitorSource(const ScopedMonitorSource&) = delete;
    ScopedMonitorSource& operator=(const ScopedMonitorSource&) = delete;

private:
    const MonitorSource* previous_;
};

// FitIntoWorkArea over the current monitors.
void FitIntoWorkArea(int& X, int& Y, int Width, int Height);

} // namespace vexelto
