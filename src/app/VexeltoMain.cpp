#include "app/VexeltoMain.h"

#include "app/Choosers.h"
#include "dirdialog/ShellDirDlg.h"
#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "engine/ResolveSubDir.h"
#include "engine/RunTexts.h"
#include "gui/ComboHistory.h"
#include "gui/HandlerBoundary.h"
#include "gui/MessageDialogs.h"
#include "gui/PathWidth.h"
#include "gui/SmallScreens.h"
#include "gui/TranslateComponent.h"
#include "localization/Translation.h"
#include "platform/BuildInfo.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/ProgramLocations.h"
#include "support/IniFile.h"
#include "support/VisibleText.h"
#include "support/VersionInfo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace vexelto {

namespace {

constexpr std::uint32_t kDefaultBackground = 8421504; // 0x808080, grey
constexpr std::uint8_t kDefaultPixelFormat = 6;
const QString SubDirPlaceholder = QStringLiteral("%SubDir%");

// Fills the "%s" placeholders of format from left to right; an inserted
// value is never searched again.
QString FillInOrder(const QString& format, const QStringList& values)
{
    QString text;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text += format.mid(from, at - from) + value;
        from = at + 2;
    }
    return text + format.mid(from);
}

QColor ColorFromWindows(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool IsPixelFormat(int value)
{
    return value == 3 || value == 6 || value == 7;
}

// A folder as the path fields show it: ending in "/".
std::string WithDelimiter(const std::string& folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + '/';
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Vexelto"));
    setAcceptDrops(true);
    m_runDisplay.setInterval(100);
    connect(&m_runDisplay, &QTimer::timeout, this, Guarded(this, &TMainForm::ShowRunProgress));
    CreateControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Never waited for: they end at their next look, their results dropped.
    m_previewStop.request_stop();
    m_listingStop.request_stop();
    // Hiding the controls while the base class destroys them makes a combo
    // box report its text as chosen; this window is gone by then.
    for (QWidget* control : findChildren<QWidget*>())
        disconnect(control, nullptr, this, nullptr);
}

void TMainForm::FormCreate()
{
    TranslateComponent(this);
    GetUserFolders(AppPath, DefPath);
    const QString temp = qEnvironmentVariable("TEMP", QDir::tempPath());
    TmpPath = AppendPathDelimiter(temp);
    GetProgramVersion(QStringLiteral("Vexelto"), QString::fromLatin1(build::Version),
                      QString::fromUtf8(build::Copyright), 3, ProgVersName, ProgVersDate);
    Ininame = JoinPath(AppPath, ProgramName(), QStringLiteral("ini"));
    ReadSettings();
    SelectPixelFormatButton();
    const std::pair<const char*, QComboBox*> histories[] = {
        {"Source", edtImgDir}, {"Files", edtImgFiles}, {"Dest", edtBmpDir}};
    for (const auto& [section, box] : histories) {
        LoadHistory(Ininame, QString::fromLatin1(section), box, 0, false);
        if (box->count() > 0)
            box->setCurrentIndex(0);
    }
    FImage = QImage();
}

void TMainForm::ReadSettings()
{
    const TIniFile ini(Ininame);
    RestoreGeometry(ini);
    const int background = ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("BackgroundColor"),
                                           int(kDefaultBackground));
    SetBackgroundColor(ColorFromWindows(background >= 0 && background <= 0xFFFFFF ? std::uint32_t(background)
                                                                                   : kDefaultBackground));
    const int format = ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("PixelFormat"),
                                       kDefaultPixelFormat) & 0xFF;
    PixelFormat = IsPixelFormat(format) ? std::uint8_t(format) : kDefaultPixelFormat;
}

void TMainForm::RestoreGeometry(const TIniFile& ini)
{
    const QString config = QStringLiteral("Config");
    const QSize minimum = minimumSizeHint();
    // The designed size, or what the fields need in the user's font.
    const QSize standard = DesignedClientSize.expandedTo(sizeHint());
    QSize size(ini.ReadInteger(config, QStringLiteral("Width"), standard.width()),
               ini.ReadInteger(config, QStringLiteral("Height"), standard.height()));
    if (size.width() < minimum.width() || size.height() < minimum.height())
        size = standard;
    // Without a stored place the window manager places the window.
    const QString unset;
    const bool placed = !ini.ReadString(config, QStringLiteral("Left"), unset).isEmpty()
                        && !ini.ReadString(config, QStringLiteral("Top"), unset).isEmpty();
    int left = ini.ReadInteger(config, QStringLiteral("Left"), 0);
    int top = ini.ReadInteger(config, QStringLiteral("Top"), 0);
    // No larger than the work area it opens on, whatever it was elsewhere.
    const QRect area = placed ? WorkAreaNearest(CurrentMonitors().Monitors(), QPoint(left, top))
                              : TargetWorkArea(dmPrimary);
    const QSize room = ClientRoom(*this, area);
    // Cut in height, the fields scroll, and their scroll bar takes width too.
    if (size.height() > room.height())
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    resize(size.boundedTo(room).expandedTo(minimum));
    if (!placed)
        return;
    // A place on a monitor that is gone would open the window out of sight.
    FitIntoWorkArea(left, top, frameGeometry().width(), frameGeometry().height());
    move(left, top);
}

void TMainForm::SaveSettings()
{
    TIniFile ini(Ininame);
    ini.WriteStrings(QStringLiteral("Config"),
                     {{QStringLiteral("Top"), QString::number(pos().y())},
                      {QStringLiteral("Left"), QString::number(pos().x())},
                      {QStringLiteral("Width"), QString::number(width())},
                      {QStringLiteral("Height"), QString::number(height())},
                      {QStringLiteral("BackgroundColor"), QString::number(qint32(BackgroundValue()))},
                      {QStringLiteral("PixelFormat"), QString::number(PixelFormat)}},
                     false);
    SaveHistory(Ininame, QStringLiteral("Source"), true, edtImgDir, false);
    SaveHistory(Ininame, QStringLiteral("Files"), true, edtImgFiles, false);
    SaveHistory(Ininame, QStringLiteral("Dest"), true, edtBmpDir, false);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    RunHandler([&] {
        if (!event->spontaneous() && !m_previewStarted)
            UpdatePreview();
    });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_run) {
        // Closes once the run has ended, which is soon: nothing is left half-written.
        m_closeAfterRun = true;
        StopRun();
        event->ignore();
        return;
    }
    // A list still being made is forgotten: nothing is written yet.
    m_listingStop.request_stop();
    // Settings that cannot be written are reported; the window still closes.
    RunHandler([&] { SaveSettings(); });
    event->accept();
}

// ---- Preview ----

void TMainForm::UpdatePreview()
{
    m_previewStop.request_stop(); // outdated: it ends at its next row
    m_previewStarted = true;
    m_previewPending = true;
    lblStatusHeader->clear();
    lblStatus->clear();
    const std::string folder = FieldPath(edtImgDir);
    const QString masks = edtImgFiles->currentText();
    const std::uint32_t background = BackgroundValue();
    m_previewStop = m_jobs.start<PreviewResult>(
        "preview",
        [folder, masks, background](std::stop_token stop) { return LoadPreview(folder, masks, background, stop); },
        [this](PreviewResult& result) { ShowPreview(result); });
}

void TMainForm::ShowPreview(const PreviewResult& result)
{
    using Outcome = PreviewResult::Outcome;
    m_previewPending = false;
    FImage = result.image;
    PaintBox->setImage(FImage);
    PaintBox->setMessage(PreviewMessage(result));
    if (result.outcome == Outcome::FolderUnreadable) {
        // No sample to name: the preview says why, the tip which folder.
        laSample->clear();
        laSample->setToolTip(result.error);
    } else if (result.fileName.isEmpty()) {
        laSample->setText(_("No matching image found!"));
        laSample->setToolTip(QString());
    } else {
        laSample->setText(_("Sample: ") + result.fileName);
        laSample->setToolTip(result.filePath);
    }
    // Once per file: the preview is refreshed often, the message need not be.
    if (result.outcome == Outcome::Failed && !m_reportedPreviewErrors.contains(result.filePath)) {
        m_reportedPreviewErrors.insert(result.filePath);
        ShowGeneralError(result.error);
    }
    emit previewReady();
}

// Shown in the preview's place when there is no picture: the reason, without
// the path that laSample's tool tip holds.
QString TMainForm::PreviewMessage(const PreviewResult& result) const
{
    using Outcome = PreviewResult::Outcome;
    QString reason;
    switch (result.outcome) {
    case Outcome::EmptyFile:
        reason = SkipReasonText(SkipReason::NoImage);
        break;
    case Outcome::NotRegularFile:
        reason = SkipReasonText(SkipReason::NotRegularFile);
        break;
    case Outcome::TooLarge:
        return _("This image is too wide to preview. Converting it works.");
    case Outcome::FolderUnreadable:
        reason = FolderUnreadableReason(result.folderError);
        break;
    case Outcome::Failed: {
        const QString prefix = result.filePath + QStringLiteral(": ");
        reason = result.error.startsWith(prefix) ? result.error.mid(prefix.size()) : result.error;
        break;
    }
    default:
        return QString();
    }
    return Capitalized(reason);
}

QString TMainForm::ResolveSubDir(const QString& text) const
{
    return vexelto::ResolveSubDir(text, ExpandLeadingTilde(edtImgDir->currentText()));
}

std::string TMainForm::FieldPath(const QComboBox* field) const
{
    return m_shownPaths.pathOf(ExpandLeadingTilde(field->currentText()));
}

// ---- Choosers ----

void TMainForm::edtImgDirCloseUp(int index)
{
    if (index < 0)
        return; // closed without a choice: the typed text stays
    const QString folder = edtImgDir->itemText(index);
    ShowPngFolder(folder);
    // The BMP list's own spelling of the folder where it has one.
    const int at = FindHistoryEntry(ComboItems(edtBmpDir), folder);
    CarryBmpFolder(at >= 0 ? edtBmpDir->itemText(at) : folder);
    UpdatePreview();
}

// Enter, or leaving the box after typing in it: a typed folder leads the BMP
// folder as a chosen one does (it is not added to the history).
void TMainForm::edtImgDirEditingFinished()
{
    if (!m_pngFolderTyped)
        return;
    m_pngFolderTyped = false;
    CarryBmpFolder(edtImgDir->currentText());
    UpdatePreview();
}

void TMainForm::edtImgDirReturnPressed()
{
    if (m_pngFolderTyped)
        edtImgDirEditingFinished();
    else
        UpdatePreview();
}

void TMainForm::ShowPngFolder(const QString& folder)
{
    edtImgDir->setEditText(folder);
    m_pngFolderTyped = false;
}

// The BMP folder follows the PNG folder unless it names its own place with
// "%SubDir%"; true when it followed.
bool TMainForm::CarryBmpFolder(const QString& folder)
{
    if (edtBmpDir->currentText().contains(SubDirPlaceholder))
        return false;
    edtBmpDir->setEditText(folder);
    return true;
}

void TMainForm::edtImgFilesCloseUp(int)
{
    UpdatePreview();
}

bool TMainForm::ExecuteDirectoryDialog(const QString& title, const QString& homeDir, QString& dir)
{
    if (!ShellDirDialog)
        ShellDirDialog = new TShellDirDialog(this);
    return ShellDirDialog->Execute(title, true, true, false, homeDir, dir);
}

// The dialog takes and gives folders as exact text, which keeps every byte.
void TMainForm::btnImgDirClick()
{
    QString dir = ExactText(FieldPath(edtImgDir));
    if (dir.isEmpty())
        dir = DefPath;
    if (!ExecuteDirectoryDialog(_("Folder with PNG images"), QString(), dir))
        return;
    UsePngFolder(m_shownPaths.show(ExactBytes(dir)));
}

void TMainForm::UsePngFolder(const QString& folder)
{
    ShowPngFolder(folder);
    AddToHistory(edtImgDir, folder);
    if (CarryBmpFolder(folder))
        AddToHistory(edtBmpDir, folder);
    if (edtImgFiles->currentText().isEmpty()) {
        edtImgFiles->setEditText(QStringLiteral("*.png"));
        AddToHistory(edtImgFiles, QStringLiteral("*.png"));
    }
    UpdatePreview();
}

void TMainForm::btnImgFilesClick()
{
    const QStringList files = ChoosePngFiles(this, _("Select PNG images"), ExpandLeadingTilde(edtImgDir->currentText()),
                                             _("PNG images|*.png"), BackgroundValue());
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(NativePath(QFileInfo(file).absoluteFilePath()));
    if (!paths.empty())
        UsePngFiles(paths);
}

// paths: absolute, all in one folder.
void TMainForm::UsePngFiles(const std::vector<std::string>& paths)
{
    const std::string nativeFolder = FolderOf(paths.front());
    const QString folder = m_shownPaths.show(WithDelimiter(nativeFolder));
    if (folder != edtImgDir->currentText()) {
        ShowPngFolder(folder);
        AddToHistory(edtImgDir, folder);
    }
    // Each chosen file exactly, whatever its name holds.
    QStringList names;
    for (const std::string& path : paths)
        names << MaskItemForFile(nativeFolder, DisplayPath(NameOf(path)));
    const QString list = names.join(u';');
    edtImgFiles->setEditText(list);
    AddToHistory(edtImgFiles, list);
    // With no BMP folder yet the run could only ask to create "" and fail;
    // the images' own folder is what a first run wants.
    if (edtBmpDir->currentText().isEmpty()) {
        edtBmpDir->setEditText(folder);
        AddToHistory(edtBmpDir, folder);
    }
    UpdatePreview();
}

void TMainForm::btnSubdirClick()
{
    const QString text = edtBmpDir->currentText();
    if (!text.contains(SubDirPlaceholder))
        edtBmpDir->setEditText(AppendPathDelimiter(text) + SubDirPlaceholder);
}

void TMainForm::btnBmpDirClick()
{
    const QString pngFolder = ExactText(FieldPath(edtImgDir));
    QString dir = ExactText(FieldPath(edtBmpDir));
    if (dir.isEmpty())
        dir = pngFolder;
    if (dir.isEmpty())
        dir = DefPath;
    if (!ExecuteDirectoryDialog(_("Folder for BMP images"), pngFolder, dir))
        return;
    const QString folder = m_shownPaths.show(ExactBytes(dir));
    edtBmpDir->setEditText(folder);
    AddToHistory(edtBmpDir, folder);
}

void TMainForm::bbBgColorClick()
{
    if (const auto color = ChooseColor(this, BackgroundColor())) {
        SetBackgroundColor(*color);
        UpdatePreview();
    }
}

void TMainForm::rb8BitClick()
{
    PixelFormat = 3;
}

void TMainForm::rb24BitClick()
{
    PixelFormat = 6;
}

void TMainForm::rb32BitClick()
{
    PixelFormat = 7;
}

void TMainForm::SelectPixelFormatButton()
{
    QRadioButton* button = PixelFormat == 3 ? rb8Bit : PixelFormat == 7 ? rb32Bit : rb24Bit;
    button->setChecked(true);
}

void TMainForm::btnInfoClick()
{
    const QString text = FillInOrder(_("%s - %s\r\n%s\r\nE-Mail: %s"),
                                     {ProgVersName, ProgVersDate, QString::fromUtf8(build::Copyright),
                                      QString::fromUtf8(build::Contact)});
    InfoDialog(QStringLiteral("Vexelto"), text, dmActiveForm);
}

void TMainForm::btnQuitClick()
{
    close();
}

// ---- Dropped or opened paths ----

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(NativePath(url.toLocalFile()));
    if (paths.empty())
        return;
    event->acceptProposedAction();
    RunHandler([&] { openPaths(paths); });
}

void TMainForm::openPaths(const std::vector<std::string>& paths)
{
    if (isRunning())
        return;
    const std::string currentFolder = CurrentFolder();
    std::vector<std::string> absolute;
    for (const std::string& path : paths)
        absolute.push_back(AbsoluteCleanPath(path, currentFolder));
    for (const std::string& path : absolute) {
        if (StatPath(path).kind == FileStatus::Kind::Folder) {
            UsePngFolder(m_shownPaths.show(WithDelimiter(path)));
            return;
        }
    }
    // Files of the first file's folder: the masks name files of one folder.
    std::vector<std::string> files;
    for (const std::string& path : absolute) {
        const bool png = QFileInfo(DisplayPath(path)).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
        if (!png || StatPath(path).kind != FileStatus::Kind::Regular)
            continue;
        if (files.empty() || FolderOf(path) == FolderOf(files.front()))
            files.push_back(path);
    }
    if (!files.empty())
        UsePngFiles(files);
}

// ---- Colour ----

QColor TMainForm::BackgroundColor() const
{
    return paImage->palette().color(QPalette::Window);
}

std::uint32_t TMainForm::BackgroundValue() const
{
    const QColor color = BackgroundColor();
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

void TMainForm::SetBackgroundColor(const QColor& color)
{
    QPalette palette = paImage->palette();
    palette.setColor(QPalette::Window, color);
    paImage->setPalette(palette);
    QPixmap swatch(16, 16);
    swatch.fill(color);
    bbBgColor->setIcon(QIcon(swatch));
}

} // namespace vexelto
