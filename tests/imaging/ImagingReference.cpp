/*
 * Builds Qt-based references for the conversion and checks our output against them. QtComposite
 * reads a PNG with Qt's reader and paints it over the background. It relies on Rgb16ColourKey,
 * which finds a 16-bit colour key by walking the PNG's chunks. SamePixels compares our BGR bitmap
 * with any QImage, channel by channel, within a tolerance. ExpectMatchesQt decodes the file our
 * way and compares it with the Qt composite, allowing 1 per channel. It then converts the file to
 * a 24-bit BMP and, through BmpReadsBack, requires Qt to read it back exactly.
 */
#include "ImagingReference.h"
#include "PngFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstdlib>
#include <optional>

namespace vexelto::imaging::testing {

namespace {

// The key's three 16-bit samples, plus the file bytes with the whole 18-byte tRNS chunk cut out.
struct Key16 {
    quint16 r, g, b;
    QByteArray pngWithoutKey;
};

// The colour key of a 16-bit truecolour PNG, if it has one, and the file
// without its tRNS chunk.
std::optional<Key16> Rgb16ColourKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray png = file.readAll();
    auto u8 = [&](qsizetype at) { return quint32(quint8(png[at])); };
    auto u32 = [&](qsizetype at) { return (u8(at) << 24) | (u8(at + 1) << 16) | (u8(at + 2) << 8) | u8(at + 3); };
    // 33 bytes cover the signature and an IHDR chunk (8 + 4 + 4 + 13 + 4). Offsets 24 and 25 are
    // IHDR's bit depth and colour type, so 16 and 2 select 16-bit truecolour.
    if (png.size() < 33 || u8(24) != 16 || u8(25) != 2)
        return {};
    // Chunks start after the 8-byte signature, and each is length, type, data and CRC, so the next
    // one is 12 + length bytes on.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const quint32 length = u32(at);
        // In this colour type the tRNS data is 6 bytes: R, G and B as big-endian 16-bit values.
        // The chunk is therefore 4 + 4 + 6 + 4 = 18 bytes long.
        if (png.mid(at + 4, 4) == "tRNS" && length == 6 && at + 18 <= png.size()) {
            QByteArray stripped = png;
            stripped.remove(at, 18);
            // Shifting right by 16 keeps the first two bytes read, which is the big-endian sample
            // at that offset.
            return Key16{quint16(u32(at + 8) >> 16), quint16(u32(at + 10) >> 16), quint16(u32(at + 12) >> 16),
                         stripped};
        }
        // A tRNS chunk can only come before the image data, so the search stops at IDAT.
        if (png.mid(at + 4, 4) == "IDAT")
            break;
        at += 12 + qsizetype(length);
    }
    return {};
}

} // namespace

QImage QtComposite(const QString& path, std::uint32_t background)
{
    QImageReader reader(path, "png");
    QImage source = reader.read();
    if (source.isNull())
        return {};
    // Qt's PNG reader garbles 16-bit truecolour images with a colour key
    // (only part of each row gets its alpha). Read the opaque image instead
    // and apply the key here, on the 16-bit samples.
    if (const auto key = Rgb16ColourKey(path)) {
        // RGBA64 gives every pixel a 16-bit alpha channel that can be cleared where the colour
        // equals the key.
        source = QImage::fromData(key->pngWithoutKey, "png").convertToFormat(QImage::Format_RGBA64);
        for (int y = 0; y < source.height(); ++y) {
            auto* line = reinterpret_cast<QRgba64*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                if (line[x].red() == key->r && line[x].green() == key->g && line[x].blue() == key->b)
                    line[x].setAlpha(0);
        }
    }
    QImage canvas(source.size(), QImage::Format_RGB32);
    // The background is 0x00BBGGRR. For example, 0x2060C0 fills with red 192, green 96 and blue
    // 32.
    canvas.fill(QColor(int(background & 0xFF), int((background >> 8) & 0xFF), int((background >> 16) & 0xFF)));
    QPainter painter(&canvas);
    // QPainter's default source-over mode blends each source pixel over the filled canvas by its
    // alpha.
    painter.drawImage(0, 0, source);
    painter.end();
    return canvas;
}

::testing::AssertionResult SamePixels(const Bitmap& ours, const QImage& reference, int tolerance)
{
    if (reference.isNull())
        return ::testing::AssertionFailure() << "no reference image";
    if (int(ours.width) != reference.width() || int(ours.height) != reference.height())
        return ::testing::AssertionFailure() << "size " << ours.width << "x" << ours.height << " vs "
                                             << reference.width() << "x" << reference.height();
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb ref = reference.pixel(x, y);
            // Our bitmap holds 3 bytes per pixel in B, G, R order with unpadded rows, so px[2] is
            // red.
            const std::uint8_t* px = ours.bgr.data() + (std::size_t(y) * ours.width + std::size_t(x)) * 3;
            const int diffs[3] = {px[2] - qRed(ref), px[1] - qGreen(ref), px[0] - qBlue(ref)};
            for (int d : diffs)
                if (std::abs(d) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << "," << y << ") ours RGB " << int(px[2]) << "," << int(px[1]) << ","
                           << int(px[0]) << " reference " << qRed(ref) << "," << qGreen(ref) << "," << qBlue(ref);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BmpReadsBack(const std::vector<std::uint8_t>& bmp, const Bitmap& bitmap,
                                        PixelFormat format)
{
    // Only 8 and 24 bits are named; every other format is expected to carry 32 in the header.
    const int bits = format == PixelFormat::pf8bit ? 8 : format == PixelFormat::pf24bit ? 24 : 32;
    if (bmp.size() < 54 || bmp[28] != bits)
        return ::testing::AssertionFailure() << "bit count field is not " << bits;
    QByteArray data(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "bmp");
    const QImage image = reader.read();
    if (image.isNull())
        return ::testing::AssertionFailure() << "Qt cannot read the BMP: " << reader.errorString().toStdString();
    // A 256-entry palette BMP must come back from Qt as an indexed image with its full table.
    if (format == PixelFormat::pf8bit && (image.format() != QImage::Format_Indexed8 || image.colorCount() != 256))
        return ::testing::AssertionFailure() << "not an 8-bit image with 256 table entries";
    if (format == PixelFormat::pf8bit)
        return ::testing::AssertionSuccess(); // the pixels depend on the palette; checked by the caller
    return SamePixels(bitmap, image, 0);
}

void ExpectMatchesQt(const std::string& path, std::uint32_t background)
{
    ConvertOptions options;
    options.background = background;
    const Bitmap ours = DecodeComposited(path, options);
    EXPECT_TRUE(SamePixels(ours, QtComposite(QString::fromStdString(path), background), 1)) << path;
    EXPECT_TRUE(BmpReadsBack(ConvertPngToBmp(path, options), ours, PixelFormat::pf24bit)) << path;
}

} // namespace vexelto::imaging::testing
