#include "imaging/Imaging.h"

#include "imaging/BmpFormat.h"
#include "imaging/Composite.h"
#include "imaging/Palette.h"
#include "imaging/PngReader.h"
#include "imaging/Saturating.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vexelto::imaging {

using detail::BmpLayout;
using detail::Compositor;
using detail::DecodedRow;
using detail::PngReader;

ImagingError::ImagingError(std::string file, const char* defect, std::vector<std::string> args, int systemError)
    : std::runtime_error((file.empty() ? std::string() : file + ": ") + Fill(defect, args)
                         + (systemError != 0 ? std::string(": ") + std::strerror(systemError) : std::string())),
      m_file(std::move(file)), m_defect(defect), m_args(std::move(args)), m_systemError(systemError)
{
}

std::string ImagingError::Fill(const std::string& defect, const std::vector<std::string>& args)
{
    std::string text;
    for (std::size_t i = 0; i < defect.size(); ++i) {
        const char next = i + 1 < defect.size() ? defect[i + 1] : '\0';
        if (defect[i] == '%' && next >= '1' && next <= '9' && std::size_t(next - '1') < args.size()) {
            text += args[std::size_t(next - '1')];
            ++i;
        } else {
            text += defect[i];
        }
    }
    return text;
}

using detail::MiB;
using detail::SatAdd;
using detail::SatMul;

namespace {

std::uint64_t BitmapBytes(std::uint32_t width, std::uint32_t height)
{
    return SatMul(SatMul(width, height), 3);
}

void CheckMemory(const PngReader& reader, std::uint64_t needed, const ConvertOptions& options)
{
    if (needed > options.memoryLimit)
        reader.fail(N_("image too large to convert: it needs %1, the limit is %2"), {MiB(needed), MiB(options.memoryLimit)});
}

void CheckBmpFits(const PngReader& reader, const BmpLayout& layout)
{
    if (!layout.fitsFormat())
        reader.fail(N_("image too large for a BMP file (%1 x %2 pixels)"),
                    {std::to_string(layout.width), std::to_string(layout.height)});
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

// Composited rows on their way into the file, a block of consecutive rows at
// a time. Rows arrive top-down and stand bottom-up in the file, so a block
// fills from its end and is written with one call.
class RowBlockWriter {
public:
    RowBlockWriter(const BmpLayout& layout, BmpDestination& destination)
        : m_layout(layout), m_destination(destination),
          m_rowsPerBlock(std::max<std::uint64_t>(1, std::min<std::uint64_t>(kRowBlockBytes / layout.stride, layout.height))),
          // Zeroed once: the padding at the end of each row stays zero.
          m_block(std::size_t(m_rowsPerBlock * layout.stride))
    {
    }

    std::uint8_t* row(std::uint32_t y)
    {
        if (m_rows == 0 || y >= m_first + m_rows) {
            flush();
            m_first = y;
            m_rows = std::uint32_t(std::min<std::uint64_t>(m_rowsPerBlock, m_layout.height - y));
        }
        return m_block.data() + std::size_t(m_first + m_rows - 1 - y) * m_layout.stride;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        m_destination.write(m_layout.rowOffset(m_first + m_rows - 1),
                            std::span(m_block.data(), std::size_t(m_rows * m_layout.stride)));
        m_rows = 0;
    }

    static std::uint64_t HeldBytes(const BmpLayout& layout)
    {
        return std::max<std::uint64_t>(layout.stride, std::min<std::uint64_t>(kRowBlockBytes, layout.stride * layout.height));
    }

private:
    static constexpr std::uint64_t kRowBlockBytes = std::uint64_t{1} << 20;

    const BmpLayout& m_layout;
    BmpDestination& m_destination;
    const std::uint64_t m_rowsPerBlock;
    std::vector<std::uint8_t> m_block;
    std::uint32_t m_first = 0;
    std::uint32_t m_rows = 0;
};

// Rows in order, each once: straight into blocks of the file.
void StreamRows(PngReader& reader, const Compositor& compositor, const BmpLayout& layout,
                BmpDestination& destination)
{
    RowBlockWriter writer(layout, destination);
    DecodeRows(reader, compositor, [&](std::uint32_t y) { return writer.row(y); }, layout.bitsPerPixel / 8);
    writer.flush();
}

// Interlaced rows come once per pass with some of their pixels: each pass
// adds its pixels to the row already in the file.
void StreamPasses(PngReader& reader, const Compositor& compositor, const BmpLayout& layout,
                  BmpDestination& destination)
{
    std::vector<std::uint8_t> row(std::size_t(layout.stride));
    reader.start();
    DecodedRow decoded;
    while (reader.nextRow(decoded)) {
        const std::uint64_t offset = layout.rowOffset(decoded.y);
        destination.read(offset, row);
        compositor.compositeRow(reader.rowFormat(), decoded, reader.width(), row.data(), layout.bitsPerPixel / 8);
        destination.write(offset, row);
    }
}

// 8 bits: the palette needs every pixel, so the picture is held whole. Both
// buffers are written in full before they are read: not zeroed first.
void ConvertIndexed(PngReader& reader, const ConvertOptions& options, const BmpLayout& layout,
                    BmpDestination& destination)
{
    const std::size_t stride = std::size_t{reader.width()} * 3;
    const auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(stride * reader.height());
    std::uint8_t* base = pixels.get();
    DecodeRows(reader, Compositor(options.background), [=](std::uint32_t y) { return base + y * stride; }, 3);
    const auto file = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(layout.fileSize));
    detail::WriteBmpHeaders(file.get(), layout);
    detail::WriteIndexedImage(detail::BgrImage(reader.width(), reader.height(), base), options.dither, file.get(), layout);
    destination.resize(layout.fileSize);
    destination.write(0, std::span(file.get(), std::size_t(layout.fileSize)));
}

// Where the destination is memory, the file counts against the limit too.
enum class FileHeld { OnDisk, InMemory };

void Convert(PngReader& reader, const ConvertOptions& options, BmpDestination& destination, FileHeld held)
{
    const BmpLayout layout = detail::MakeBmpLayout(reader.width(), reader.height(), options.format);
    CheckBmpFits(reader, layout);
    std::uint64_t peak = ConversionPeakBytes(reader.width(), reader.height(), options.format);
    if (held == FileHeld::InMemory && options.format != PixelFormat::pf8bit)
        peak = SatAdd(peak, layout.fileSize);
    CheckMemory(reader, peak, options);

    if (options.format == PixelFormat::pf8bit) {
        ConvertIndexed(reader, options, layout, destination);
        return;
    }
    destination.resize(layout.fileSize);
    std::array<std::uint8_t, detail::kBmpHeaderBytes> headers{};
    detail::WriteBmpHeaders(headers.data(), layout);
    destination.write(0, headers);
    const Compositor compositor(options.background);
    if (reader.interlaced())
        StreamPasses(reader, compositor, layout, destination);
    else
        StreamRows(reader, compositor, layout, destination);
}

// A BMP file in memory, for callers that want the bytes.
class MemoryDestination final : public BmpDestination {
public:
    void resize(std::uint64_t size) override
    {
        if (size > std::numeric_limits<std::size_t>::max())
            throw std::bad_alloc();
        bytes.resize(std::size_t(size));
    }
    void write(std::uint64_t offset, std::span<const std::uint8_t> data) override
    {
        std::memcpy(bytes.data() + offset, data.data(), data.size());
    }
    void read(std::uint64_t offset, std::span<std::uint8_t> data) override
    {
        std::memcpy(data.data(), bytes.data() + offset, data.size());
    }
    std::vector<std::uint8_t> bytes;
};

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
    const std::uint64_t reading = PngReader::WorkingBytes(width);
    if (format != PixelFormat::pf8bit)
        return SatAdd(reading, RowBlockWriter::HeldBytes(layout));
    // The whole picture, then the whole file beside it.
    return SatAdd(SatAdd(SatAdd(reading, layout.fileSize), BitmapBytes(width, height)),
                  detail::IndexedWorkingBytes(width));
}

Bitmap DecodeComposited(const std::string& path, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(path);
    CheckMemory(reader, SatAdd(BitmapBytes(reader.width(), reader.height()), PngReader::WorkingBytes(reader.width())),
                options);
    return DecodeToBitmap(reader, options);
}

void ConvertPngFile(const std::string& path, const ConvertOptions& options, BmpDestination& destination)
{
    PngReader reader = OpenPngFile(path);
    Convert(reader, options, destination, FileHeld::OnDisk);
}

std::vector<std::uint8_t> ConvertPngToBmp(const std::string& path, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(path);
    MemoryDestination file;
    Convert(reader, options, file, FileHeld::InMemory);
    return std::move(file.bytes);
}

std::vector<std::uint8_t> ConvertPngBytesToBmp(std::span<const std::uint8_t> png, const std::string& name,
                                               const ConvertOptions& options)
{
    PngReader reader(std::make_unique<detail::MemorySource>(png, name));
    MemoryDestination file;
    Convert(reader, options, file, FileHeld::InMemory);
    return std::move(file.bytes);
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, PixelFormat format, Dither dither)
{
    const BmpLayout layout = detail::MakeBmpLayout(bitmap.width, bitmap.height, format);
    if (BitmapBytes(bitmap.width, bitmap.height) != bitmap.bgr.size())
        throw ImagingError({}, N_("bitmap of %1 x %2 pixels holds %3 bytes"),
                           {std::to_string(bitmap.width), std::to_string(bitmap.height), std::to_string(bitmap.bgr.size())});
    if (!layout.fitsFormat())
        throw ImagingError({}, N_("image too large for a BMP file (%1 x %2 pixels)"),
                           {std::to_string(bitmap.width), std::to_string(bitmap.height)});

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
