#pragma once

// Qt's PNG and BMP readers as the reference our pipeline is compared with.

#include "imaging/Imaging.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace vexelto::imaging::testing {

// Qt's decoder drawn with QPainter over a background (0x00BBGGRR); a null
// image when Qt cannot read the file.
QImage QtComposite(const QString& path, std::uint32_t background);

// Every pixel of ours within ±tolerance per channel of the reference.
::testing::AssertionResult SamePixels(const Bitmap& ours, const QImage& reference, int tolerance);

// The BMP bytes read back by Qt: right size, right bit count, same pixels as
// the bitmap (exactly for 24 and 32 bit).
::testing::AssertionResult BmpReadsBack(const std::vector<std::uint8_t>& bmp, const Bitmap& bitmap,
                                        PixelFormat format);

// The full differential check of one PNG file: composite against Qt within
// ±1 and the 24-bit BMP read back by Qt.
void ExpectMatchesQt(const std::string& path, std::uint32_t background);

} // namespace vexelto::imaging::testing
