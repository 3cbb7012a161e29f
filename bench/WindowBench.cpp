// How the main window feels: the time from a new folder to its preview, and
// how long the window's event loop waits while a run converts a folder.
//
// Usage: vexelto-bench-window FOLDER [RUNS]
// FOLDER holds the PNG files (the first one is previewed); the BMP files go to
// a temporary folder. Settings go to a temporary folder too.

#include "EventLoopGaps.h"
#include "app/VexeltoMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    EventLoopGaps gaps;
    QSignalSpy finished(&form, &TMainForm::runFinished);
    QElapsedTimer run;
    run.start();
    gaps.start();
    form.bbConvert->click();
    finished.wait(600000);
    gaps.stop();
    std::printf("run: %.0f ms; event loop: %s\n", double(run.nsecsElapsed()) / 1e6, qPrintable(gaps.summary()));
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
