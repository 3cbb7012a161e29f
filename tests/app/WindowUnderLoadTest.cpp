// The window with the folders and pictures real users bring: pictures of any
// size, thousands of files, folders that are slow to list, German.

#include "MainWindowFixture.h"

#include "app/Choosers.h"
#include "gui/DialogDriver.h"

#include "common/LargePng.h"
#include "platform/FileFaults.h"

#include <QAbstractProxyModel>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

#include <zlib.h>

#include <thread>

namespace {

// 2 bits a pixel: black, white, red.
const std::vector<std::uint8_t> kPalette{0, 0, 0, 255, 255, 255, 255, 0, 0};

// Top half a checkerboard of single black and white pixels, bottom half red.
bool WriteCheckerAndRed(const QString& path, std::uint32_t side)
{
    LargePngFormat format;
    format.width = side;
    format.height = side;
    format.bitDepth = 2;
    format.colorType = 3;
    format.palette = kPalette;
    return WriteLargePng(path.toStdString(), format, [side](std::uint32_t y, std::vector<std::uint8_t>& row) {
        const std::uint8_t pattern = y >= side / 2 ? 0xAA : y % 2 == 0 ? 0x11 : 0x44;
        std::fill(row.begin(), row.end(), pattern);
    });
}

QString EmptyPngs(const TempDir& dir, const QString& folder, int count)
{
    for (int i = 0; i < count; ++i)
        dir.write(folder + QStringLiteral("/e%1.png").arg(i, 5, 10, QLatin1Char('0')), QByteArray());
    return dir.file(folder) + u'/';
}

} // namespace

TEST_F(MainWindow, APictureOfAnySizeIsPreviewedAveragedDown)
{
    // 144 million pixels: 412 MiB as a whole bitmap, far past the preview's memory.
    ASSERT_TRUE(WriteCheckerAndRed(dir.mkdir("huge") + "/huge.png", 12000));
    auto form = Open();
    form->edtImgFiles->setEditText("*.png");
    form->edtImgDir->setEditText(dir.file("huge"));
    QSignalSpy ready(form.get(), &TMainForm::previewReady);
    form->UpdatePreview();
    ASSERT_TRUE(ready.wait(240000)) << "preview never came";

    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: huge.png"));
    EXPECT_TRUE(DialogAnswers::shown().isEmpty()) << DialogAnswers::lastShown().text.toStdString();
    ASSERT_EQ(form->FImage.size(), QSize(1024, 1024));
    for (const int x : {0, 333, 1023}) {
        // Each preview pixel averages about 12 x 12 black and white pixels.
        const QColor grey = form->FImage.pixelColor(x, 100);
        EXPECT_NEAR(grey.red(), 128, 3) << x;
        EXPECT_EQ(grey.red(), grey.green());
        EXPECT_EQ(grey.red(), grey.blue());
        EXPECT_EQ(form->FImage.pixelColor(x, 900), QColor(Qt::red)) << x;
    }
}

TEST_F(MainWindow, ANewerPreviewStopsTheOlderOneAndOnlyTheNewestIsShown)
{
    const QString folder = WritePngs("art", {"a.png"});
    auto form = Open();
    JobGate gate("preview");
    form->edtImgDir->setEditText(folder);
    form->edtImgFiles->setEditText("*.png");
    form->UpdatePreview();
    ASSERT_TRUE(WaitUntil([&] { return gate.arrived() == 1; }));
    form->UpdatePreview();
    ASSERT_TRUE(WaitUntil([&] { return gate.arrived() == 2; }));
    EXPECT_TRUE(gate.stopRequested(0));
    EXPECT_FALSE(gate.stopRequested(1));

    QSignalSpy ready(form.get(), &TMainForm::previewReady);
    gate.open();
    ASSERT_TRUE(ready.wait(60000));
    ASSERT_TRUE(WaitForBackgroundJobs());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Sample: a.png"));
    EXPECT_FALSE(gate.timedOut());
}

TEST_F(MainWindow, ClosingNeverWaitsForAPreview)
{
    WritePngs("art", {"a.png"});
    JobGate gate("preview"); // a picture on a mount that does not answer
    auto form = std::make_unique<TMainForm>();
    form->edtImgDir->setEditText(dir.file("art"));
    form->edtImgFiles->setEditText("*.png");
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return gate.arrived() == 1; }));
    EXPECT_TRUE(form->close());
    form.reset();
    // Had closing waited, the gate would have had to give way by itself.
    EXPECT_FALSE(gate.timedOut());
    EXPECT_TRUE(gate.stopRequested(0));
    gate.open(); // the late result finds no window, and is dropped
}

TEST_F(MainWindow, TheFileListIsMadeOffTheWindowThreadAndStopOrCloseDoNotWaitForIt)
{
    const QString folder = WritePngs("art", {"a.png", "b.png"});
    auto form = Open();
    JobGate gate("file list"); // a folder that takes long to list
    StartRunOver(*form, folder);
    ASSERT_TRUE(WaitUntil([&] { return gate.arrived() == 1; }));
    EXPECT_TRUE(form->isRunning());
    EXPECT_EQ(form->lblStatusHeader->text(), QStringLiteral("Looking for images:"));
    EXPECT_EQ(form->lblStatus->toolTip(), QDir::fromNativeSeparators(folder)); // as messages name paths
    EXPECT_EQ(form->bbConvert->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(form->bbConvert->isEnabled());
    EXPECT_FALSE(form->gbSettings->isEnabled());
    // The window's events flow meanwhile.
    bool handled = false;
    QTimer::singleShot(0, form.get(), [&] { handled = true; });
    EXPECT_TRUE(WaitUntil([&] { return handled; }));

    QSignalSpy finished(form.get(), &TMainForm::runFinished);
    QTest::mouseClick(form->bbConvert, Qt::LeftButton); // Stop
    ASSERT_EQ(finished.count(), 1) << "Stop waited for the list";
    EXPECT_TRUE(finished.first().first().value<RunCounts>().cancelled);
    EXPECT_FALSE(form->isRunning());
    EXPECT_EQ(form->bbConvert->text(), QStringLiteral("Convert"));
    EXPECT_TRUE(form->gbSettings->isEnabled());
    EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Stopped: the remaining images were not converted."));
    gate.open();
    ASSERT_TRUE(WaitForBackgroundJobs());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isRunning()) << "the stopped list started a run after all";
    EXPECT_TRUE(QDir(folder).entryList({"*.bmp"}).isEmpty());

    // Closing while a list is being made closes at once and saves.
    gate.close();
    QTest::mouseClick(form->bbConvert, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return gate.arrived() == 2; }));
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(gate.timedOut());
    EXPECT_EQ(TIniFile(form->Ininame).ReadInteger("Config", "PixelFormat", 0), 6);
}

TEST_F(MainWindow, ThousandsOfFilesNotConvertedEndWithOneDialogOfNormalSize)
{
    const QString folder = EmptyPngs(dir, "empty", 3000);
    auto form = Open();
    StartRunOver(*form, folder);
    const RunCounts counts = WaitForRun(*form);
    EXPECT_EQ(counts.skipped, 3000);
    ASSERT_EQ(DialogAnswers::shown().size(), 1);
    const ShownDialog shown = DialogAnswers::lastShown();
    EXPECT_EQ(shown.type, mtWarning);
    const QStringList lines = shown.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + kListDialogLines + 1) << shown.text.toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("3,000 images were not converted:"));
    EXPECT_EQ(lines[1], folder + QStringLiteral("e00000.png: the file holds no image"));
    EXPECT_EQ(lines.last(), QStringLiteral("\u2026"));
    const QStringList all = shown.details.value(QStringLiteral("lines")).toStringList();
    ASSERT_EQ(all.size(), 3000);
    EXPECT_EQ(all.last(), folder + QStringLiteral("e02999.png: the file holds no image"));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Thousands of small files a second: the bar and the line are drawn a few
// times a second, not once a file, so the window keeps up with the run, and
// the info button answers meanwhile.
TEST_F(MainWindow, AQuickRunKeepsTheWindowResponsive)
{
#ifdef _WIN32
    const int files = 500; // under wine each file's system calls take milliseconds
#else
    const int files = 3000;
#endif
    const QString folder = WritePngs("many", Numbered("p", files), {2, 2});
    auto form = Open();
    PaintCounter paints(form->pbProgress);
    QElapsedTimer clock;
    clock.start();
    StartRunOver(*form, folder);
    WaitUntilConverting(*form);
    QTest::mouseClick(form->btnInfo, Qt::LeftButton);
    EXPECT_EQ(DialogAnswers::lastShown().type, mtInformation);
    EXPECT_TRUE(DialogAnswers::lastShown().text.contains(form->ProgVersName));
    EXPECT_EQ(WaitForRun(*form).written, files);
    EXPECT_LE(paints.count, clock.elapsed() / 50 + 10) << clock.elapsed() << " ms";
}

// Stop over thousands of small files whose commits are slowed down: only
// the file being written then is finished, the window says at once that it
// is stopping, and the bar shows the files written.
TEST_F(MainWindow, StopComesAtOnceAndTheBarShowsTheFilesWritten)
{
#ifdef _WIN32
    const int files = 2000; // under wine each file's system calls take milliseconds
#else
    const int files = 20000;
#endif
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("t%1.png").arg(i, 5, 10, QLatin1Char('0'));
    const QString folder = WritePngs("tiny", names, {1, 1});
    const ScopedFileFault slowCommits(
        FileStep::Rename, ScopedFileFault::kEveryCall, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
        ".bmp");
    auto form = Open();
    StartRunOver(*form, folder);
    WaitUntilConverting(*form);
    ASSERT_TRUE(WaitUntil([&] { return slowCommits.calls() >= 200; }));
    // Clicked as a person would: behind whatever the window has still to do.
    int committedAtStop = -1;
    int barAtStop = -1;
    QString headerAtStop;
    QMetaObject::invokeMethod(
        form.get(),
        [&] {
            committedAtStop = slowCommits.calls();
            QTest::mouseClick(form->bbConvert, Qt::LeftButton);
            barAtStop = form->pbProgress->value();
            headerAtStop = form->lblStatusHeader->text();
        },
        Qt::QueuedConnection);
    const RunCounts counts = WaitForRun(*form);
    ASSERT_GE(committedAtStop, 200);
    const int jobs = QThread::idealThreadCount();
    EXPECT_TRUE(counts.cancelled);
    EXPECT_EQ(headerAtStop, QStringLiteral("Stopping…"));
    EXPECT_LE(counts.written - committedAtStop, jobs + 2);
    EXPECT_LE(std::abs(barAtStop - committedAtStop), jobs);
    EXPECT_EQ(QDir(folder).entryList({"*.bmp"}).size(), counts.written);
}

// Quit during one large picture, at 24 and at 8 bits: the window says at
// once that it is stopping, and closes as soon as the picture has stopped
// between its rows, not once it is done.
TEST_F(MainWindow, ClosingDuringOneSlowPictureStopsItBetweenItsRows)
{
    const QString folder = dir.mkdir("large") + u'/';
    LargePngFormat format;
    format.width = 4000;
    format.height = 2000; // rows written a block at a time, each block slowly
    ASSERT_TRUE(WriteLargePng((folder + "big.png").toStdString(), format,
                              [](std::uint32_t y, std::vector<std::uint8_t>& row) {
                                  std::fill(row.begin(), row.end(), std::uint8_t(y));
                              }));
    for (const int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        const ScopedFileFault slowWrites(
            FileStep::Write, ScopedFileFault::kEveryCall,
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }, ".bmp");
        auto form = Open();
        QTest::mouseClick(depth == 8 ? form->rb8Bit : form->rb24Bit, Qt::LeftButton);
        StartRunOver(*form, folder);
        WaitUntilConverting(*form);
        ASSERT_TRUE(WaitUntil([&] { return slowWrites.calls() >= 2; })); // inside the picture
        const int writesAtClose = slowWrites.calls();
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(WaitUntil([&] { return form->lblStatusHeader->text() == QStringLiteral("Stopping…"); }, 10000));
        EXPECT_FALSE(form->bbConvert->isEnabled());
        const RunCounts counts = WaitForRun(*form);
        EXPECT_TRUE(counts.cancelled);
        EXPECT_EQ(counts.written, 0);
        EXPECT_FALSE(form->isVisible());
        // The block in work when Quit came is the last one written.
        EXPECT_LE(slowWrites.calls(), writesAtClose + 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"big.png"});
    }
}

TEST_F(MainWindow, TheWindowIsGermanThroughout)
{
    ScopedLanguage german("de");
    auto form = Open();
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), QStringLiteral("PNG-Ordner:"));
    EXPECT_EQ(form->findChild<QLabel*>("Label4")->text(), QStringLiteral("Konvertiere nach"));
    EXPECT_EQ(form->btnImgDir->toolTip(), QStringLiteral("Verzeichnis auswählen"));
    EXPECT_EQ(form->btnSubdir->toolTip(), QStringLiteral("Gleiches Unterverzeichnis verwenden"));
    EXPECT_EQ(form->gbSettings->title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(form->bbBgColor->text(), QStringLiteral("Hintergrund"));
    EXPECT_EQ(form->rb8Bit->text(), QStringLiteral("8-bit-Farben"));
    EXPECT_EQ(form->bbConvert->text(), QStringLiteral("Konvertiere"));
    EXPECT_EQ(form->btnQuit->text(), QStringLiteral("Ende"));
    EXPECT_EQ(form->laSample->text(), QStringLiteral("Kein passendes Bild gefunden!"));
    // Opened large enough for the German texts: nothing scrolls.
    auto* fields = form->findChild<QScrollArea*>();
    ASSERT_NE(fields, nullptr);
    EXPECT_FALSE(fields->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(fields->verticalScrollBar()->isVisible());

    // The count is written the German way.
    const QString folder = EmptyPngs(dir, "empty", 1200);
    StartRunOver(*form, folder);
    WaitForRun(*form);
    const QString shown = DialogAnswers::lastShown().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1.200 Bilder wurden nicht konvertiert:\r\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("e00000.png: die Datei enthält kein Bild"))) << shown.toStdString();
}

// A PNG whose header claims width x height pixels, with no image data after it.
QByteArray PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char(v >> shift));
    png.append("\x08\x02\0\0\0", 5); // 8-bit RGB
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char(crc >> shift));
    return png;
}

// In German, what goes wrong in a run is told in German: a damaged picture,
// and one too large for a BMP file.
TEST_F(MainWindow, WhatGoesWrongInARunIsToldInTheUsersLanguage)
{
    ScopedLanguage german("de");
    dir.write("bad/a.png", "this is not a PNG file");
    dir.write("large/l.png", PngHeaderOnly(40000, 40000));
    auto form = Open();
    StartRunOver(*form, dir.file("bad"));
    EXPECT_EQ(WaitForRun(*form).failed, 1);
    EXPECT_TRUE(DialogAnswers::lastShown().text.contains(dir.file("bad/a.png") + ": keine PNG-Datei"))
        << DialogAnswers::lastShown().text.toStdString();
    StartRunOver(*form, dir.file("large"));
    EXPECT_EQ(WaitForRun(*form).failed, 1);
    EXPECT_TRUE(DialogAnswers::lastShown().text.contains(
        dir.file("large/l.png") + ": Bild zu groß für eine BMP-Datei (40000 x 40000 Pixel)"))
        << DialogAnswers::lastShown().text.toStdString();
}

// The chooser's own dialog, shown for real: no answers are queued.
TEST(Chooser, TheThumbnailIsDecodedOffTheWindowThreadAndReducedWhileDecoding)
{
    TempDir dir;
    QImage wide(1600, 800, QImage::Format_ARGB32);
    wide.fill(QColor(255, 0, 0, 128)); // half transparent over the background
    const QString path = dir.write("wide.png", PngBytes(wide));
    JobGate gate("thumbnail");
    bool checked = false;
    vexelto::testing::OnNextModal([&](QWidget* window) {
        auto* dialog = window->findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        auto* preview = dialog->findChild<QLabel*>(QStringLiteral("filePreview"));
        ASSERT_NE(preview, nullptr);
        // As a click on the file does, once the dialog has listed its folder.
        auto* files = dialog->findChild<QFileSystemModel*>();
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(files && list);
        ASSERT_TRUE(WaitUntil([&] { return files->index(path).isValid(); }));
        list->setCurrentIndex(dialog->proxyModel()->mapFromSource(files->index(path)));
        ASSERT_TRUE(WaitUntil([&] { return gate.arrived() >= 1; }));
        // Held in its decoding, yet the dialog goes on: it is not decoded here.
        EXPECT_TRUE(preview->pixmap().isNull());
        gate.open();
        ASSERT_TRUE(WaitUntil([&] { return !preview->pixmap().isNull(); }));
        const QImage shown = preview->pixmap().toImage();
        EXPECT_EQ(shown.size(), QSize(160, 80));
        // (255·128 + 0x80·127 + 127) / 255 = 192 for red; 0x80·127 / 255 = 64 for the others.
        EXPECT_EQ(shown.pixelColor(80, 40), QColor(192, 64, 64));
        checked = true;
        dialog->reject();
    });
    EXPECT_TRUE(ChoosePngFiles(nullptr, QStringLiteral("Select PNG images"), dir.path(),
                               QStringLiteral("PNG images|*.png"), 0x808080)
                    .isEmpty());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(gate.timedOut());
}

// Qt's colour and file dialogs are larger than a small screen at twice the
// scale: each is shown in a window that fits, and its buttons can be reached.
TEST(Chooser, TheColourAndFileDialogsFitASmallWorkArea)
{
    const QRect area(0, 0, 512, 384);
    const FixedMonitorSource small({{area, area}});
    ScopedMonitorSource monitors(small);
    bool checked = false;
    vexelto::testing::OnNextModal([&](QWidget* window) {
        EXPECT_TRUE(area.contains(window->frameGeometry())) << window->width() << " x " << window->height();
        auto* picker = window->findChild<QColorDialog*>();
        ASSERT_NE(picker, nullptr);
        QPushButton* ok = picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(vexelto::testing::CanBeBroughtIntoView(ok));
        picker->setCurrentColor(Qt::red);
        checked = true;
        ok->click();
    });
    EXPECT_EQ(ChooseColor(nullptr, Qt::gray), QColor(Qt::red));
    EXPECT_TRUE(checked);

    vexelto::testing::OnNextModal([](QWidget* window) {
        vexelto::testing::PressKey(window->findChild<QColorDialog*>(), Qt::Key_Escape);
    });
    EXPECT_EQ(ChooseColor(nullptr, Qt::gray), std::nullopt);

    TempDir dir;
    checked = false;
    vexelto::testing::OnNextModal([&](QWidget* window) {
        EXPECT_TRUE(area.contains(window->frameGeometry())) << window->width() << " x " << window->height();
        auto* buttons = window->findChild<QFileDialog*>()->findChild<QDialogButtonBox*>();
        for (QPushButton* button : {buttons->button(QDialogButtonBox::Open), buttons->button(QDialogButtonBox::Cancel)})
            EXPECT_TRUE(vexelto::testing::CanBeBroughtIntoView(button)) << button->text().toStdString();
        checked = true;
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_TRUE(ChoosePngFiles(nullptr, "Select PNG images", dir.path(), "PNG images|*.png", 0x808080).isEmpty());
    EXPECT_TRUE(checked);
}
