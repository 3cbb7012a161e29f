// How the main window feels: the time from a new folder to its preview, and
// how long the window's event loop waits while a run converts a folder.
//
// Usage: vexelto-bench-window FOLDER [RUNS]
// FOLDER holds the PNG files (the first one is previewed); the BMP files go to
// a temporary folder. Settings go to a temporary folder too.

#include "app/VexeltoMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexelto;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

double PreviewMilliseconds(TMainForm& form, const QString& folder)
{
    QSignalSpy ready(&form, &TMainForm::previewReady);
    QElapsedTimer clock;
    clock.start();
    form.edtImgDir->setEditText(folder);
    form.UpdatePreview();
    ready.wait(60000);
    return double(clock.nsecsElapsed()) / 1e6;
}

// Largest gaps between ticks of a 5 ms timer while a run goes on.
void MeasureRun(TMainForm& form, const QString& folder, const QString& target)
{
    QDir().mkpath(target); // no question before the run
    form.edtImgDir->setEditText(folder);
    form.edtBmpDir->setEditText(target);
    form.edtImgFiles->setEditText(QStringLiteral("*.png"));
    std::vector<double> gaps;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    QSignalSpy finished(&form, &TMainForm::runFinished);
    QElapsedTimer run;
    run.start();
    clock.start();
    ticker.start();
    form.bbConvert->click();
    finished.wait(600000);
    ticker.stop();
    std::printf("run: %.0f ms; event loop: %zu ticks, gap median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
                double(run.nsecsElapsed()) / 1e6, gaps.size(), Median(gaps), Percentile(gaps, 0.99),
                gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexelto-bench-window FOLDER [RUNS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    TMainForm form;
    form.edtImgFiles->setEditText(QStringLiteral("*.png"));
    form.show();
    std::vector<double> previews;
    for (int i = 0; i < runs; ++i)
        previews.push_back(PreviewMilliseconds(form, folder));
    std::printf("preview of the first file: median %.1f ms over %d (first %.1f ms)\n", Median(previews), runs,
                previews.front());
    MeasureRun(form, folder, scratch.filePath(QStringLiteral("bmp")));
    form.close();
    return 0;
}
