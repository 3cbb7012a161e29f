// The conversion run as the main window drives it: started by "Convert", on
// worker threads, with progress, Stop and the final texts.

#include "app/VexeltoMain.h"

#include "engine/RunTexts.h"
#include "gui/HandlerBoundary.h"
#include "gui/MessageDialogs.h"
#include "gui/PathWidth.h"
#include "localization/Translation.h"
#include "support/PathUtils.h"
#include "support/VisibleText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vexelto {

namespace {

// What the file list's thread hands back: the run, ready to start, or why
// its list could not be made.
struct ListedFiles {
    std::shared_ptr<ConversionRun> run;
    QString error;
};

// A count as the user's language writes it: 3,000 or 3.000.
QString CountText(qsizetype count)
{
    return QLocale().toString(qlonglong(count));
}

QString NotConvertedText(qsizetype count)
{
    if (count == 1)
        return _("1 image was not converted:");
    return _("%1 images were not converted:").arg(CountText(count));
}

QString WrittenWithRemarksText(qsizetype count)
{
    if (count == 1)
        return _("1 image was written with a remark:");
    return _("%1 images were written with a remark:").arg(CountText(count));
}

} // namespace

void TMainForm::bbConvertClick()
{
    if (m_run) {
        StopRun();
        return;
    }
    if (m_listing) {
        StopListing();
        return;
    }
    StartRun();
}

void TMainForm::StartRun()
{
    const QString masks = edtImgFiles->currentText();
    if (masks.isEmpty())
        return;
    RunSettings settings;
    settings.maskList = masks;
    settings.pngFolder = FieldPath(edtImgDir);
    settings.bmpFolder = FieldPath(edtBmpDir);
    settings.options.background = BackgroundValue();
    settings.options.format = imaging::PixelFormat(PixelFormat);
    // An empty PNG folder field names no folder, not the working folder.
    if (settings.pngFolder.empty()) {
        lblStatus->clear();
        lblStatusHeader->setText(NoMatchingImagesText());
        return;
    }

    auto run = std::make_shared<ConversionRun>(settings);
    run->setConfirmCreate([this](const QString& question, const QString&) {
        return ConfirmDialog(windowTitle(), question, dmActiveForm);
    });
    // An empty target raises "Unable to create directory" for the general
    // error message, like every unexpected error of a handler.
    const ConversionRun::Preparation preparation = run->prepareTarget();
    if (preparation == ConversionRun::Preparation::TargetNotCreated)
        ShowGeneralError(Capitalized(DisplayText(TargetNotCreatedText(ExactText(run->nativeTarget()), run->targetError()))));
    if (preparation != ConversionRun::Preparation::Ready)
        return;
    // A large folder or a slow network mount takes long to list: the window
    // stays usable meanwhile, and Convert reads Stop.
    lblStatusHeader->setText(_("Looking for images:"));
    const QString pngFolder = DisplayPath(settings.pngFolder);
    lblStatus->setText(ShortenPathToWidth(pngFolder, lblStatus->fontMetrics(), lblStatus->width()));
    lblStatus->setToolTip(pngFolder);
    SetRunControlsEnabled(false);
    m_listing = true;
    m_listingStop = m_jobs.start<ListedFiles>(
        "file list",
        [run](std::stop_token) {
            ListedFiles listed{run, QString()};
            try {
                run->collectFiles();
            } catch (const std::exception& e) {
                listed.error = QString::fromUtf8(e.what());
            }
            return listed;
        },
        [this](ListedFiles& listed) { FilesListed(std::move(listed.run), listed.error); });
}

void TMainForm::FilesListed(std::shared_ptr<ConversionRun> run, const QString& error)
{
    m_listing = false;
    lblStatus->clear();
    lblStatus->setToolTip(QString());
    if (!error.isEmpty() || run->files().isEmpty()) {
        SetRunControlsEnabled(true);
        if (error.isEmpty())
            lblStatusHeader->setText(NoMatchingImagesText());
        else
            lblStatusHeader->clear();
        emit runFinished(RunCounts{});
        if (!error.isEmpty())
            ShowGeneralError(error);
        return;
    }
    lblStatusHeader->setText(ConvertingText());
    m_run = std::move(run);
    m_runSkips.clear();
    m_runRemarks.clear();
    m_runFailure.clear();
    ConnectRun();
    pbProgress->setRange(0, int(m_run->files().size()));
    pbProgress->setValue(0);
    pbProgress->show();
    m_runDisplay.start();
    m_run->start();
    emit runStarted(int(m_run->files().size()));
}

// Nothing has been converted yet: the list's thread is left to end alone.
void TMainForm::StopListing()
{
    m_listingStop.request_stop();
    m_listing = false;
    SetRunControlsEnabled(true);
    RunCounts counts;
    counts.cancelled = true;
    lblStatusHeader->setText(FinishedText(counts, CountText(counts.written)));
    lblStatus->setText(_("Stopped: the remaining images were not converted."));
    lblStatus->setToolTip(QString());
    emit runFinished(counts);
}

// Thousands of small files pass in a second: the bar and the line show what
// the run has done a few times a second (ShowRunProgress) rather than taking
// an event for each file, so the window keeps up with the run and answers
// clicks, Stop among them, at once.
void TMainForm::ConnectRun()
{
    ConversionRun* run = m_run.get();
    connect(run, &ConversionRun::skipped, this, [this](int index, const QString& reason) {
        m_runSkips << m_run->files().at(index) + QStringLiteral(": ") + DisplayText(reason);
    });
    connect(run, &ConversionRun::failed, this,
            [this](int, const QString& message) { m_runFailure = DisplayText(message); });
    connect(run, &ConversionRun::warned, this,
            [this](int, const QString& message) { m_runRemarks << DisplayText(message); });
    connect(run, &ConversionRun::finished, this, Guarded(this, &TMainForm::RunEnded));
}

void TMainForm::ShowRunProgress()
{
    pbProgress->setValue(m_run->handled());
    const QString current = m_run->files().value(m_run->turn());
    if (lblStatus->toolTip() != current)
        ShowConverting(current);
}

// Stop or Quit: the files in work end at their next row, none after them is
// started, and the window says so at once.
void TMainForm::StopRun()
{
    m_run->cancel();
    bbConvert->setEnabled(false);
    ShowRunProgress();
    lblStatusHeader->setText(_("Stopping…"));
}

void TMainForm::ShowConverting(const QString& path)
{
    lblStatus->setText(ShortenPathToWidth(path, lblStatus->fontMetrics(), lblStatus->width()));
    lblStatus->setToolTip(path);
}

void TMainForm::RunEnded(const RunCounts& counts)
{
    // Not deleted inside its own signal: it goes once this event is done.
    const std::shared_ptr<ConversionRun> ended = std::move(m_run);
    QMetaObject::invokeMethod(this, [ended] {}, Qt::QueuedConnection);
    m_runDisplay.stop();
    SetRunControlsEnabled(true);
    pbProgress->hide();
    lblStatusHeader->setText(FinishedText(counts, CountText(counts.written)));
    if (counts.stoppedOnError) {
        // The error message names the file and the reason; the line keeps it too.
        lblStatus->setText(_("Stopped by an error: the remaining images were not converted."));
        lblStatus->setToolTip(m_runFailure);
    } else if (counts.cancelled) {
        lblStatus->setText(_("Stopped: the remaining images were not converted."));
        lblStatus->setToolTip(QString());
    } else if (counts.wroteItsOnlyFile()) {
        ShowConverting(ended->files().first());
    } else {
        lblStatus->clear();
    }
    if (!m_runFailure.isEmpty())
        ShowGeneralError(m_runFailure);
    if (!m_runSkips.isEmpty())
        ListDialog(windowTitle(), NotConvertedText(m_runSkips.size()), m_runSkips, mtWarning, dmActiveForm);
    if (!m_runRemarks.isEmpty())
        ListDialog(windowTitle(), WrittenWithRemarksText(m_runRemarks.size()), m_runRemarks, mtWarning, dmActiveForm);
    emit runFinished(counts);
    if (m_closeAfterRun)
        close();
}

void TMainForm::SetRunControlsEnabled(bool enabled)
{
    // Background and depth are fixed for a run; a second run cannot start.
    gbSettings->setEnabled(enabled);
    bbConvert->setEnabled(true);
    bbConvert->setText(enabled ? _("Convert") : _("Stop"));
    bbConvert->setIcon(style()->standardIcon(enabled ? QStyle::SP_MediaPlay : QStyle::SP_MediaStop));
}

} // namespace vexelto
