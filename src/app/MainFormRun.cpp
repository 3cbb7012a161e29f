// The conversion run as the main window drives it: started by "Convert", on
// worker threads, with progress, Stop and the final texts.

#include "app/VexeltoMain.h"

#include "app/VexeltoApplication.h"
#include "engine/RunTexts.h"
#include "gui/MessageDialogs.h"
#include "gui/PathWidth.h"
#include "localization/Translation.h"
#include "support/PathUtils.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vexelto {

void TMainForm::bbConvertClick()
{
    if (m_run) {
        m_run->cancel(); // the files in work are finished, then the run ends
        bbConvert->setEnabled(false);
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
    settings.pngFolder = ExpandLeadingTilde(edtImgDir->currentText());
    settings.bmpFolder = ExpandLeadingTilde(edtBmpDir->currentText());
    settings.options.background = BackgroundValue();
    settings.options.format = imaging::PixelFormat(PixelFormat);
    // An empty PNG folder field names no folder, not the working folder.
    if (settings.pngFolder.isEmpty()) {
        lblStatus->clear();
        lblStatusHeader->setText(NoMatchingImagesText());
        return;
    }

    auto run = std::make_unique<ConversionRun>(settings);
    run->setConfirmCreate([this](const QString& question, const QString&) {
        return ConfirmDialog(windowTitle(), question, dmActiveForm);
    });
    // An empty target raises "Unable to create directory" for the general
    // error message, like every unexpected error of a handler.
    if (run->prepare() != ConversionRun::Preparation::Ready)
        return;
    lblStatus->clear();
    if (run->files().isEmpty()) {
        lblStatusHeader->setText(NoMatchingImagesText());
        return;
    }
    lblStatusHeader->setText(ConvertingText());
    m_run = std::move(run);
    m_runSkips.clear();
    m_runFailure.clear();
    ConnectRun();
    SetRunControlsEnabled(false);
    pbProgress->setRange(0, int(m_run->files().size()));
    pbProgress->setValue(0);
    pbProgress->show();
    m_run->start();
}

void TMainForm::ConnectRun()
{
    ConversionRun* run = m_run.get();
    auto advance = [this] { pbProgress->setValue(pbProgress->value() + 1); };
    connect(run, &ConversionRun::converting, this, [this](int, const QString& path) { ShowConverting(path); });
    connect(run, &ConversionRun::converted, this, advance);
    connect(run, &ConversionRun::skipped, this, [this, advance](int index, const QString& reason) {
        m_runSkips << m_run->files().at(index) + QStringLiteral(": ") + reason;
        advance();
    });
    connect(run, &ConversionRun::failed, this, [this](int, const QString& message) { m_runFailure = message; });
    connect(run, &ConversionRun::finished, this, &TMainForm::RunEnded);
}

void TMainForm::ShowConverting(const QString& path)
{
    lblStatus->setText(ShortenPathToWidth(path, lblStatus->fontMetrics(), lblStatus->width()));
    lblStatus->setToolTip(path);
}

void TMainForm::RunEnded(const RunCounts& counts)
{
    // Not deleted inside its own signal; the window is done with it.
    m_run.release()->deleteLater();
    SetRunControlsEnabled(true);
    pbProgress->hide();
    if (counts.stoppedOnError) {
        // The header keeps "Converting:" and the line the failing file.
    } else if (counts.cancelled) {
        lblStatusHeader->setText(FinishedText(counts));
        lblStatus->setText(_("Stopped: the remaining images were not converted."));
    } else {
        lblStatusHeader->setText(FinishedText(counts));
        if (!counts.wroteItsOnlyFile())
            lblStatus->clear();
    }
    if (!m_runFailure.isEmpty())
        VexeltoApplication::reportError(m_runFailure);
    if (!m_runSkips.isEmpty())
        ShowMessageDialog(windowTitle(), _("These images were not converted:") + QStringLiteral("\r\n")
                                             + m_runSkips.join(QStringLiteral("\r\n")),
                          mtWarning, mbOKOnly, QPoint(-1, -1), 0, dmActiveForm);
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
