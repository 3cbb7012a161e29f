#pragma once

#include "common/TempDir.h"
#include "common/TestImages.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>

// PNG bytes of a small image: a gradient seeded by `seed`, half transparent
// in its right part, so every file differs and compositing shows.
inline QByteArray TestPng(int seed, int width = 23, int height = 17)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 11 + seed * 37) % 256, (y * 13 + seed * 5) % 256,
                                             (x * y + seed) % 256, x > width / 2 ? 128 : 255));
    return PngBytes(image);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
