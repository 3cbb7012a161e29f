#pragma once

#include "gui/BackgroundJobs.h"
#include "app/PreviewPane.h"
#include "engine/ConversionRun.h"
#include "support/ShownPaths.h"

#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vexelto {

class TShellDirDialog;

// The main window: PNG folder, masks and BMP folder with their histories, a
// preview of the first matching image over the background colour, the output
// depth, and the conversion run with progress and Stop.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The designed client size: the default where the work area has room
    // for it. The window may be made smaller; its fields then scroll.
    static constexpr QSize DesignedClientSize{419, 400};

    // The one directory dialog of the program; without one, the window makes
    // its own when it first needs it.
    void setDirectoryDialog(TShellDirDialog* dialog) { ShellDirDialog = dialog; }

    // Refreshes the preview, laSample and the status lines from the fields.
    // The picture is decoded off the window thread, and a newer request
    // stops the older one; previewReady() tells when it is shown.
    void UpdatePreview();
    bool isPreviewPending() const { return m_previewPending; }
    // From "Convert" until runFinished(): the file list is made off the
    // window thread, then the files are converted.
    bool isRunning() const { return m_listing || m_run != nullptr; }

    // "%SubDir%" replaced by the last component of the PNG folder.
    QString ResolveSubDir(const QString& text) const;

    // Opens the window with these paths (the file system's bytes) as if they
    // had been dropped on it.
    void openPaths(const std::vector<std::string>& paths);

    // Fields of the window besides its controls.
    QString ProgVersName;
    QString ProgVersDate;
    QString AppPath;
    QString DefPath;
    QString TmpPath;
    QString Ininame;
    QImage FImage;
    std::uint8_t PixelFormat = 6;

signals:
    void previewReady();
    // The file list is made and the files are being converted.
    void runStarted(int count);
    // Every "Convert" that got past its question ends with this, also when
    // nothing matched or Stop came while the list was being made.
    void runFinished(const vexelto::RunCounts& counts);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateTopPanel();
    QWidget* CreateMainPanel();
    QWidget* CreateBottomPanel();

    void FormCreate();
    void ReadSettings();
    void RestoreGeometry(const class TIniFile& ini);
    void SaveSettings();

    // Event handlers.
    void edtImgDirCloseUp(int index);
    void edtImgDirEditingFinished();
    void edtImgDirReturnPressed();
    void edtImgFilesCloseUp(int index);
    void btnImgDirClick();
    void btnImgFilesClick();
    void btnSubdirClick();
    void btnBmpDirClick();
    void bbBgColorClick();
    void rb8BitClick();
    void rb24BitClick();
    void rb32BitClick();
    void bbConvertClick();
    void btnInfoClick();
    void btnQuitClick();

    void UsePngFolder(const QString& folder);
    bool CarryBmpFolder(const QString& folder);
    void ShowPngFolder(const QString& folder);
    void UsePngFiles(const std::vector<std::string>& paths);
    // The bytes of the folder a path field names: those shown there when
    // its text is unchanged, else the text with "~" expanded.
    std::string FieldPath(const QComboBox* field) const;
    bool ExecuteDirectoryDialog(const QString& title, const QString& homeDir, QString& dir);
    void ShowPreview(const PreviewResult& result);
    QString PreviewMessage(const PreviewResult& result) const;

    void StartRun();
    void FilesListed(std::shared_ptr<ConversionRun> run, const QString& error);
    void StopListing();
    void ConnectRun();
    void ShowRunProgress();
    void StopRun();
    void ShowConverting(const QString& path);
    void RunEnded(const RunCounts& counts);
    void SetRunControlsEnabled(bool enabled);

    QColor BackgroundColor() const;
    std::uint32_t BackgroundValue() const; // 0x00BBGGRR
    void SetBackgroundColor(const QColor& color);
    void SelectPixelFormatButton();

public:
    // Controls, named as in the design so that tests find them.
    QComboBox* edtImgDir = nullptr;
    QComboBox* edtImgFiles = nullptr;
    QComboBox* edtBmpDir = nullptr;
    QToolButton* btnImgDir = nullptr;
    QToolButton* btnImgFiles = nullptr;
    QToolButton* btnSubdir = nullptr;
    QToolButton* btnBmpDir = nullptr;
    QLabel* laSample = nullptr;
    QFrame* paImage = nullptr;
    TPaintBox* PaintBox = nullptr;
    QToolButton* bbConvert = nullptr;
    QGroupBox* gbSettings = nullptr;
    QPushButton* bbBgColor = nullptr;
    QRadioButton* rb8Bit = nullptr;
    QRadioButton* rb24Bit = nullptr;
    QRadioButton* rb32Bit = nullptr;
    QLabel* lblStatusHeader = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QToolButton* btnInfo = nullptr;
    QPushButton* btnQuit = nullptr;

private:
    TShellDirDialog* ShellDirDialog = nullptr;
    ShownPaths m_shownPaths; // folders given as bytes, shown in the path fields
    bool m_pngFolderTyped = false; // edited by the user since the window last set it
    BackgroundJobs m_jobs{this};
    std::shared_ptr<ConversionRun> m_run; // converting
    bool m_listing = false;
    std::stop_source m_listingStop;
    QTimer m_runDisplay; // draws the bar and the line while converting
    QStringList m_runSkips;
    QStringList m_runRemarks; // files written, with what could not be kept of the old ones
    QString m_runFailure;
    bool m_closeAfterRun = false;
    std::stop_source m_previewStop;
    bool m_previewStarted = false;
    bool m_previewPending = false;
    QSet<QString> m_reportedPreviewErrors;
};

} // namespace vexelto
