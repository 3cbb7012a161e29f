// The window under real-world load: the preview of large pictures (time and
// the memory it takes), and how long the event loop waits while the file list
// of a folder of many files is made.
//
// Usage: vexelto-bench-window-load [FILES]
// Makes 1920x1080, 12000x12000 and 20000x20000 PNG files and a folder of FILES
// (default 100000) empty .png files in a temporary folder, then measures.
// Settings go to a temporary folder too.

#include "app/VexeltoMain.h"
#include "gui/DialogAnswers.h"
#include "platform/Allocator.h"

#include "EventLoopGaps.h"
#include "common/LargePng.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

using namespace vexelto;

namespace {

// Resident memory now and its peak since the last reset, in MiB (Linux).
double StatusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void ResetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A picture with smooth bands of colour and some detail, RGB, 8 bits.
bool WritePicture(const QString& path, std::uint32_t width, std::uint32_t height)
{
    LargePngFormat format;
    format.width = width;
    format.height = height;
    return WriteLargePng(path.toStdString(), format, [&](std::uint32_t y, std::vector<std::uint8_t>& row) {
        for (std::uint32_t x = 0; x < width; ++x) {
            row[x * 3] = std::uint8_t(x * 255 / width);
            row[x * 3 + 1] = std::uint8_t(y * 255 / height);
            row[x * 3 + 2] = std::uint8_t((x ^ y) & 0x3F);
        }
    });
}

void MeasurePreview(TMainForm& form, const QString& folder, const char* what)
{
    form.edtImgDir->setEditText(folder);
    QSignalSpy ready(&form, &TMainForm::previewReady);
    const double before = StatusMiB("VmRSS:");
    ResetPeak();
    QElapsedTimer clock;
    clock.start();
    form.UpdatePreview();
    ready.wait(600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double peak = StatusMiB("VmHWM:");
    std::printf("preview of %s: %.0f ms, peak %.1f MiB above the %.1f MiB before (%dx%d shown)\n", what, ms,
                peak - before, before, form.FImage.width(), form.FImage.height());
}

bool MakeEmptyFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("/e%1.png").arg(i, 6, 10, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Gaps between ticks of a 5 ms timer from "Convert" until the list is made.
void MeasureListing(TMainForm& form, const QString& folder, int count)
{
    form.edtImgDir->setEditText(folder);
    form.edtBmpDir->setEditText(folder);
    form.edtImgFiles->setEditText(QStringLiteral("*.png"));
    EventLoopGaps gaps;
    QSignalSpy started(&form, &TMainForm::runStarted);
    QSignalSpy finished(&form, &TMainForm::runFinished);
    QElapsedTimer listing;
    gaps.start();
    listing.start();
    form.bbConvert->click();
    const double clickMs = double(listing.nsecsElapsed()) / 1e6;
    started.wait(600000);
    const double listMs = double(listing.nsecsElapsed()) / 1e6;
    gaps.stop();
    // The files are empty: stop the run rather than pass over all of them.
    form.bbConvert->click();
    if (finished.isEmpty())
        finished.wait(600000);
    std::printf("listing %d files: %.0f ms (the click itself %.1f ms); event loop: %s\n", count, listMs, clickMs,
                qPrintable(gaps.summary()));
}

} // namespace

int main(int argc, char** argv)
{
    LimitAllocatorArenas();
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    // Every dialog (files not converted, say) answers at once.
    ScopedDialogAnswers answers;

    struct Picture {
        const char* name;
        std::uint32_t width, height;
    };
    const Picture pictures[] = {{"1920x1080", 1920, 1080}, {"12000x12000", 12000, 12000}, {"20000x20000", 20000, 20000}};
    for (const Picture& p : pictures) {
        const QString folder = scratch.filePath(QString::fromLatin1(p.name));
        QDir().mkpath(folder);
        if (!WritePicture(folder + QStringLiteral("/picture.png"), p.width, p.height)) {
            std::fprintf(stderr, "cannot write the %s picture\n", p.name);
            return 1;
        }
        std::printf("%s PNG: %.1f MiB\n", p.name,
                    double(QFile(folder + QStringLiteral("/picture.png")).size()) / (1 << 20));
    }
    const QString many = scratch.filePath(QStringLiteral("many"));
    if (!MakeEmptyFiles(many, files)) {
        std::fprintf(stderr, "cannot make %d files\n", files);
        return 1;
    }

    TMainForm form;
    form.edtImgFiles->setEditText(QStringLiteral("*.png"));
    form.show();
    QSignalSpy first(&form, &TMainForm::previewReady);
    first.wait(10000);
    for (const Picture& p : pictures)
        MeasurePreview(form, scratch.filePath(QString::fromLatin1(p.name)), p.name);
    MeasureListing(form, many, files);
    form.close();
    return 0;
}
