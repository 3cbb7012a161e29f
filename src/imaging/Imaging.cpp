#include "imaging/Imaging.h"

#include "imaging/BmpFormat.h"
#include "imaging/Composite.h"
#include "imaging/Palette.h"
#include "imaging/PngReader.h"

#include <cstring>
#include <limits>

namespace vexelto::imaging {

using detail::BmpLayout;
using detail::Compositor;
using detail::DecodedRow;
using detail::PngReader;

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SatAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? kMaxU64 : r;
}

std::uint64_t SatMul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMaxU64 : r;
}

std::uint64_t BitmapBytes(std::uint32_t width, std::uint32_t height)
{
    return SatMul(SatMul(width, height), 3);
}

std::string MiB(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

void CheckMemory(const PngReader& reader, std::uint64_t needed, const ConvertOptions& options)
{
    if (needed > options.memoryLimit)
        reader.fail("image too large to convert: it needs " + MiB(needed) + ", the limit is "
                    + MiB(options.memoryLimit));
}

void CheckBmpFits(const PngReader& reader, const BmpLayout& layout)
{
    if (!layout.fitsFormat())
        reader.fail("image too large for a BMP file (" + std::to_string(layout.width) + " x "
                    + std::to_string(layout.height) + " pixels)");
}

PngReader OpenPngFile(const std::string& path)
{
    return PngReader(std::make_unique<detail::FileSource>(path, detail::kFileReadBytes));
}

// Decodes every row of the image and composites it into destRow(y), pixels
// of pixelBytes bytes.
template <typename DestRow>
void DecodeRows(PngReader& reader, const Compositor& compositor, DestRow destRow, unsigned pixelBytes)
{
    reader.start();
    DecodedRow row;
    while (reader.nextRow(row))
        compositor.compositeRow(reader.rowFormat(), row, reader.width(), destRow(row.y), pixelBytes);
}

Bitmap DecodeToBitmap(PngReader& reader, const ConvertOptions& options)
{
    Bitmap bitmap;
    bitmap.width = reader.width();
    bitmap.height = reader.height();
    bitmap.bgr.resize(std::size_t{bitmap.width} * bitmap.height * 3);
    const std::size_t stride = std::size_t{bitmap.width} * 3;
    std::uint8_t* pixels = bitmap.bgr.data();
    DecodeRows(reader, Compositor(options.background), [=](std::uint32_t y) { return pixels + y * stride; }, 3);
    return bitmap;
}

std::vector<std::uint8_t> Convert(PngReader& reader, const ConvertOptions& options)
{
    const BmpLayout layout = detail::MakeBmpLayout(reader.width(), reader.height(), options.format);
    CheckBmpFits(reader, layout);
    CheckMemory(reader, ConversionPeakBytes(reader.width(), reader.height(), options.format), options);

    if (options.format == PixelFormat::pf8bit)
        return EncodeBmp(DecodeToBitmap(reader, options), options.format, options.dither);

    std::vector<std::uint8_t> file(layout.fileSize);
    detail::WriteBmpHeaders(file.data(), layout);
    std::uint8_t* base = file.data();
    DecodeRows(
        reader, Compositor(options.background), [&](std::uint32_t y) { return base + layout.rowOffset(y); },
        layout.bitsPerPixel / 8);
    return file;
}

} // namespace

PngHeader ReadPngHeader(const std::string& path)
{
    // The signature and the header chunk only: the run estimates every file
    // with this, so it neither reads on nor holds more.
    const PngReader reader(std::make_unique<detail::FileSource>(path, detail::kPngHeaderBytes));
    return {reader.width(), reader.height()};
}

std::uint64_t ConversionPeakBytes(std::uint32_t width, std::uint32_t height, PixelFormat format)
{
    const BmpLayout layout = detail::MakeBmpLayout(width, height, format);
    std::uint64_t peak = SatAdd(layout.fileSize, PngReader::WorkingBytes(width));
    if (format == PixelFormat::pf8bit)
        peak = SatAdd(SatAdd(peak, BitmapBytes(width, height)), detail::IndexedWorkingBytes(width));
    return peak;
}

Bitmap DecodeComposited(const std::string& path, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(path);
    CheckMemory(reader, SatAdd(BitmapBytes(reader.width(), reader.height()), PngReader::WorkingBytes(reader.width())),
                options);
    return DecodeToBitmap(reader, options);
}

std::vector<std::uint8_t> ConvertPngToBmp(const std::string& path, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(path);
    return Convert(reader, options);
}

std::vector<std::uint8_t> ConvertPngBytesToBmp(std::span<const std::uint8_t> png, const std::string& name,
                                               const ConvertOptions& options)
{
    PngReader reader(std::make_unique<detail::MemorySource>(png, name));
    return Convert(reader, options);
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, PixelFormat format, Dither dither)
{
    const BmpLayout layout = detail::MakeBmpLayout(bitmap.width, bitmap.height, format);
    if (BitmapBytes(bitmap.width, bitmap.height) != bitmap.bgr.size())
        throw ImagingError("bitmap of " + std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height)
                           + " pixels holds " + std::to_string(bitmap.bgr.size()) + " bytes");
    if (!layout.fitsFormat())
        throw ImagingError("image too large for a BMP file (" + std::to_string(bitmap.width) + " x "
                           + std::to_string(bitmap.height) + " pixels)");

    std::vector<std::uint8_t> file(layout.fileSize);
    detail::WriteBmpHeaders(file.data(), layout);
    const std::size_t srcStride = std::size_t{bitmap.width} * 3;
    switch (format) {
    case PixelFormat::pf8bit:
        detail::WriteIndexedImage(bitmap, dither, file.data(), layout);
        break;
    case PixelFormat::pf24bit:
        for (std::uint32_t y = 0; y < bitmap.height; ++y)
            std::memcpy(file.data() + layout.rowOffset(y), bitmap.bgr.data() + y * srcStride, srcStride);
        break;
    case PixelFormat::pf32bit:
        for (std::uint32_t y = 0; y < bitmap.height; ++y) {
            const std::uint8_t* src = bitmap.bgr.data() + y * srcStride;
            std::uint8_t* dst = file.data() + layout.rowOffset(y);
            for (std::uint32_t x = 0; x < bitmap.width; ++x, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
        break;
    }
    return file;
}

} // namespace vexelto::imaging
