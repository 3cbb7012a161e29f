#include "app/PreviewPane.h"

#include "engine/FileCollection.h"
#include "engine/ImageFileSteps.h"
#include "support/PathUtils.h"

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
    QString masks = maskList;
    const QString first = CutFirstItem(masks, u';');
    QStringList found;
    CollectMatchingFiles(folder, first, found);
    if (found.isEmpty())
        return result;
    result.filePath = found.first();
    result.fileName = QFileInfo(result.filePath).fileName();

    imaging::ConvertOptions options;
    options.background = background;
    options.memoryLimit = kPreviewMemoryLimit;
    try {
        imaging::Bitmap bitmap;
        if (ConvertImageFile(result.filePath, options, bitmap))
            result.image = ToPreviewImage(bitmap);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace vexelto
