#include "app/PreviewPane.h"

#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "support/PathUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace vexelto {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPaintBox::setImage(const QImage& image)
{
    m_image = image;
    update();
}

QRect TPaintBox::imageSquare() const
{
    const int side = std::min(width(), height());
    return QRect(0, 0, side, side);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageSquare(), m_image);
}

namespace {

QImage ToPreviewImage(const imaging::Bitmap& bitmap)
{
    const QImage full(bitmap.bgr.data(), int(bitmap.width), int(bitmap.height), qsizetype(bitmap.width) * 3,
                      QImage::Format_BGR888);
    if (int(bitmap.width) <= kPreviewMaxSide && int(bitmap.height) <= kPreviewMaxSide)
        return full.copy();
    return full.scaled(kPreviewMaxSide, kPreviewMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

PreviewResult LoadPreview(const QString& folder, const QString& maskList, std::uint32_t background)
{
    PreviewResult result;
    // An empty folder would search the program's working folder instead.
    if (folder.isEmpty())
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
    if (status.kind != FileStatus::Kind::Regular) {
        result.error = result.filePath + QStringLiteral(": ") + SkipReasonText(SkipReason::NotRegularFile);
        return result;
    }
    if (status.size == 0)
        return result; // an empty file: nothing to show, nothing wrong
    imaging::ConvertOptions options;
    options.background = background;
    options.memoryLimit = kPreviewMemoryLimit;
    try {
        result.image = ToPreviewImage(imaging::DecodeComposited(path, options));
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace vexelto
