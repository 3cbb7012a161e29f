#pragma once

// How long the event loop keeps a 5 ms timer waiting: the gaps between its
// ticks while something runs, summed up as median, 99th percentile and max.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <vector>

class EventLoopGaps {
public:
    EventLoopGaps()
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            gaps_.push_back(double(clock_.nsecsElapsed()) / 1e6);
            clock_.restart();
        });
    }

    void start()
    {
        clock_.start();
        ticker_.start();
    }
    void stop() { ticker_.stop(); }

    // "N ticks, gap median X ms, 99th percentile Y ms, max Z ms"
    QString summary() const
    {
        std::vector<double> sorted = gaps_;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())))];
        };
        return QStringLiteral("%1 ticks, gap median %2 ms, 99th percentile %3 ms, max %4 ms")
            .arg(sorted.size())
            .arg(at(0.5), 0, 'f', 1)
            .arg(at(0.99), 0, 'f', 1)
            .arg(sorted.empty() ? 0.0 : sorted.back(), 0, 'f', 1);
    }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    std::vector<double> gaps_;
};
