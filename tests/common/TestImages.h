#pragma once

#include <QByteArray>
#include <QImage>

// The bytes of an image saved as a PNG file by Qt's own writer.
QByteArray PngBytes(const QImage& image);
