/*
 * Draws the preview picture, or a reason in its place, inside a square paint box, and finds and
 * decodes the first PNG that a folder and mask list match, on whichever thread calls it.
 * LoadPreview wraps FindAndDecode: folder read errors become FolderUnreadable, and other escaping
 * exceptions become Failed. FindAndDecode checks the first match's file status before opening it
 * and maps decoder exceptions to outcomes. It and LoadThumbnail both decode through
 * imaging::DecodePreview, with options from Options, and convert the bitmap with ToImage. An empty
 * bitmap counts as stopped.
 */
#include "app/PreviewPane.h"

#include "engine/FileCollection.h"
#include "engine/PngFile.h"
#include "engine/RunTexts.h"
#include "gui/HandlerBoundary.h"
#include "imaging/Preview.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "support/PathUtils.h"

#include <QFileInfo>
#include <QPainter>

namespace vexelto {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    // Not opaque: the parent frame's filled colour shows wherever paintEvent draws nothing.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::setImage(const QImage& image)
{
    m_image = image;
    // ShowPreview sets both image and message; paintEvent draws the image whenever it has one and
    // the message only otherwise.
    update();
}

void TPaintBox::setMessage(const QString& message)
{
    m_message = message;
    update();
}

QRect TPaintBox::imageSquare() const
{
    // For a 300 by 200 box, the square is 200 by 200 at (0, 0), and the image is stretched into it
    // whatever its aspect ratio.
    const int side = std::min(width(), height());
    return QRect(0, 0, side, side);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    RunHandler([&] {
        QPainter painter(this);
        if (!m_image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(imageSquare(), m_image);
        } else if (!m_message.isEmpty()) {
            // Keeps the wrapped message one average character width inside each edge.
            const int margin = fontMetrics().averageCharWidth();
            painter.drawText(rect().adjusted(margin, margin, -margin, -margin),
                             Qt::AlignCenter | Qt::TextWordWrap, m_message);
        }
    });
}

namespace {

QImage ToImage(const imaging::Bitmap& bitmap)
{
    // Copied: QImage rows are aligned to 4 bytes, the bitmap's are not.
    return QImage(bitmap.bgr.data(), int(bitmap.width), int(bitmap.height), qsizetype(bitmap.width) * 3,
                  QImage::Format_BGR888)
        .copy();
}

imaging::PreviewOptions Options(std::uint32_t background, int maxSide)
{
    imaging::PreviewOptions options;
    options.background = background;
    options.maxSide = std::uint32_t(maxSide);
    options.memoryLimit = kPreviewMemoryLimit;
    return options;
}

PreviewResult FindAndDecode(const std::string& folder, const QString& maskList, std::uint32_t background,
                            const std::stop_token& stop)
{
    using Outcome = PreviewResult::Outcome;
    PreviewResult result;
    // An empty folder would search the program's working folder instead.
    if (folder.empty())
        return result;
    const QStringList items = SplitMaskList(maskList);
    const QString first = items.isEmpty() ? QString() : items.first();
    std::vector<std::string> found;
    CollectMatchingFiles(folder, first, found);
    if (found.empty())
        return result;
    // The name's own bytes open the file; the text only shows it.
    const std::string& path = found.front();
    result.filePath = DisplayPath(path);
    result.fileName = QFileInfo(result.filePath).fileName();

    const FileStatus status = StatPath(path);
    // Checked before PngFile opens the path, so a FIFO or device is never read.
    if (status.kind != FileStatus::Kind::Regular) {
        result.outcome = Outcome::NotRegularFile;
        return result;
    }
    if (status.size == 0) {
        result.outcome = Outcome::EmptyFile;
        return result;
    }
    try {
        PngFile file(path);
        const auto bitmap = imaging::DecodePreview(file, Options(background, kPreviewMaxSide), stop);
        if (!bitmap) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        result.image = ToImage(*bitmap);
        result.outcome = Outcome::Shown;
    } catch (const imaging::PreviewTooLarge&) {
        result.outcome = Outcome::TooLarge;
    } catch (const imaging::ImagingError& e) {
        result.outcome = Outcome::Failed;
        result.error = DisplayText(ImagingErrorText(e));
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace

PreviewResult LoadPreview(const std::string& folder, const QString& maskList, std::uint32_t background,
                          std::stop_token stop)
{
    try {
        return FindAndDecode(folder, maskList, background, stop);
    } catch (const FolderReadError& e) {
        PreviewResult unreadable;
        unreadable.outcome = PreviewResult::Outcome::FolderUnreadable;
        unreadable.error = QString::fromUtf8(e.what());
        unreadable.folderError = e.error();
        return unreadable;
    } catch (const std::exception& e) {
        // The folder could not be searched: shown in the preview's place.
        PreviewResult failed;
        failed.outcome = PreviewResult::Outcome::Failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

QImage LoadThumbnail(const QString& path, std::uint32_t background, int maxSide, std::stop_token stop)
{
    try {
        PngFile file(NativePath(path));
        const auto bitmap = imaging::DecodePreview(file, Options(background, maxSide), stop);
        return bitmap ? ToImage(*bitmap) : QImage();
    } catch (const std::exception&) {
        return QImage(); // not a picture we can show: the pane stays empty
    }
}

} // namespace vexelto
