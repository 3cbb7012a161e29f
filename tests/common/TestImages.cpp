/*
 * Encodes a QImage as PNG bytes in memory through a QBuffer, throwing when encoding fails.
 */
#include "TestImages.h"

#include <QBuffer>
#include <stdexcept>

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode a test PNG");
    return bytes;
}
