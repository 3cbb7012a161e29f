#include "imaging/Imaging.h"

#include "imaging/BmpFormat.h"
#include "imaging/Composite.h"
#include "imaging/Palette.h"
#include "imaging/PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace vexelto::imaging {

using detail::BmpLayout;
using detail::Compositor;
using detail::DecodedRow;
using detail::PngReader;
using detail::RowFormat;

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxPngDimension = 0x7FFFFFFFu;

[[noreturn]] void Fail(const std::string& path, const std::string& defect)
{
    throw ImagingError(path + ": " + defect);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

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

// The decoder's row buffer, libspng's own scanline buffers, zlib's window
// and the ancillary chunks libspng may keep.
std::uint64_t DecoderBytes(std::uint32_t width)
{
    return SatAdd(SatMul(width, 8 * 3), (std::uint64_t{1} << 20) + detail::kMaxChunkCacheBytes);
}

std::uint64_t BitmapBytes(std::uint32_t width, std::uint32_t height)
{
    return SatMul(SatMul(width, height), 3);
}

std::string MiB(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

void CheckMemory(const std::string& path, std::uint64_t needed, const ConvertOptions& options)
{
    if (needed > options.memoryLimit)
        throw ImagingError(path + ": image too large to convert: it needs " + MiB(needed) + ", the limit is "
                           + MiB(options.memoryLimit));
}

void CheckBmpFits(const std::string& path, const BmpLayout& layout)
{
    if (!layout.fitsFormat())
        throw ImagingError(path + ": image too large for a BMP file (" + std::to_string(layout.width) + " x "
                           + std::to_string(layout.height) + " pixels)");
}

// Decodes every row of the image and composites it into destRow(y), pixels
// of pixelBytes bytes. Opaque 8-bit rows are decoded straight into their
// destination when its layout allows it.
template <typename DestRow>
void DecodeRows(PngReader& reader, const Compositor& compositor, DestRow destRow, unsigned pixelBytes)
{
    const std::uint32_t width = reader.width();
    const std::uint32_t height = reader.height();
    const bool inPlace = reader.rowFormat() == RowFormat::Rgb8 && !reader.interlaced() && pixelBytes == 3;
    std::vector<std::uint8_t> scratch(inPlace ? 0 : reader.rowBytes());
    reader.start();
    std::uint32_t sequentialRow = 0;
    DecodedRow row;
    for (;;) {
        if (inPlace && sequentialRow >= height && scratch.empty())
            scratch.resize(reader.rowBytes()); // only the end-of-image call gets here
        std::uint8_t* buffer = inPlace && sequentialRow < height ? destRow(sequentialRow) : scratch.data();
        if (!reader.nextRow(buffer, row))
            break;
        if (row.y >= height)
            reader.fail("damaged PNG file: row outside the image");
        compositor.compositeRow(reader.rowFormat(), row, width, destRow(row.y), pixelBytes);
        ++sequentialRow;
    }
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

} // namespace

PngHeader ReadPngHeader(const std::string& path)
{
    // The signature and the header chunk only: the run estimates every file
    // with this, and a full reader would also take in (and hold) metadata.
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13 + 4;
    std::array<std::uint8_t, kHeaderEnd> bytes{};
    const detail::FilePtr file = detail::OpenInputFile(path);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < 8 || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        Fail(path, "not a PNG file");
    if (got < kHeaderEnd)
        Fail(path, "truncated PNG file");
    if (ReadBigEndian32(&bytes[8]) != 13 || std::memcmp(&bytes[12], "IHDR", 4) != 0)
        Fail(path, "damaged PNG file: the header chunk is missing");
    if (crc32(crc32(0, nullptr, 0), &bytes[12], 4 + 13) != ReadBigEndian32(&bytes[29]))
        Fail(path, "CRC mismatch");
    const PngHeader header{ReadBigEndian32(&bytes[16]), ReadBigEndian32(&bytes[20])};
    if (header.width == 0 || header.height == 0 || header.width > kMaxPngDimension
        || header.height > kMaxPngDimension)
        Fail(path, "damaged PNG file: invalid image size");
    return header;
}

std::uint64_t ConversionPeakBytes(std::uint32_t width, std::uint32_t height, PixelFormat format)
{
    const BmpLayout layout = detail::MakeBmpLayout(width, height, format);
    std::uint64_t peak = SatAdd(layout.fileSize, DecoderBytes(width));
    if (format == PixelFormat::pf8bit)
        peak = SatAdd(SatAdd(peak, BitmapBytes(width, height)), detail::IndexedWorkingBytes(width));
    return peak;
}

Bitmap DecodeComposited(const std::string& path, const ConvertOptions& options)
{
    PngReader reader(path);
    CheckMemory(path, SatAdd(BitmapBytes(reader.width(), reader.height()), DecoderBytes(reader.width())), options);
    return DecodeToBitmap(reader, options);
}

std::vector<std::uint8_t> ConvertPngToBmp(const std::string& path, const ConvertOptions& options)
{
    PngReader reader(path);
    const BmpLayout layout = detail::MakeBmpLayout(reader.width(), reader.height(), options.format);
    CheckBmpFits(path, layout);
    CheckMemory(path, ConversionPeakBytes(reader.width(), reader.height(), options.format), options);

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
