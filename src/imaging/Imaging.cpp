#include "imaging/Imaging.h"

#include "imaging/BmpFormat.h"
#include "imaging/Composite.h"
#include "imaging/PackedRows.h"
#include "imaging/Palette.h"
#include "imaging/PngReader.h"
#include "imaging/RowsAhead.h"
#include "imaging/Saturating.h"
#include "imaging/StraightAlpha.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace vexelto::imaging {

using detail::BmpLayout;
using detail::Compositor;
using detail::DecodedRow;
using detail::PackedRows;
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

PngReader OpenPngFile(PngInput& file)
{
    return PngReader(std::make_unique<detail::FileSource>(file, detail::kFileReadBytes));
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

// The whole picture over the background, 3 bytes a pixel, rows top-down.
// Every byte is written before it is read: not zeroed first.
std::unique_ptr<std::uint8_t[]> DecodeWholePicture(PngReader& reader, const Compositor& compositor)
{
    const std::size_t stride = std::size_t{reader.width()} * 3;
    auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(stride * reader.height());
    std::uint8_t* base = pixels.get();
    DecodeRows(reader, compositor, [=](std::uint32_t y) { return base + y * stride; }, 3);
    return pixels;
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

// Rows on their way into the file, a block of consecutive rows at a time.
// Rows arrive top-down; stored bottom-up a block fills from its end, stored
// top-down from its start, and is written with one call.
class RowBlockWriter {
public:
    RowBlockWriter(const BmpLayout& layout, BmpDestination& destination)
        : m_layout(layout), m_destination(destination),
          m_rowsPerBlock(std::max<std::uint64_t>(1, std::min<std::uint64_t>(kRowBlockBytes / layout.stride, layout.height))),
          // Zeroed once: the padding at the end of each row (and the unused
          // bits of a 1-bit row's last byte) stays zero.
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
        const std::uint32_t slot = m_layout.topDown ? y - m_first : m_first + m_rows - 1 - y;
        return m_block.data() + std::size_t(slot) * m_layout.stride;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        const std::uint32_t firstStored = m_layout.topDown ? m_first : m_first + m_rows - 1;
        m_destination.write(m_layout.rowOffset(firstStored),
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

// Stores the valid pixels of a decoded row (all of them, or those an
// interlaced pass gives) into the stored row dst, leaving the others.
using EncodeRow = std::function<void(const DecodedRow& row, std::uint8_t* dst)>;

// Rows in order, each once: straight into blocks of the file.
void StreamRows(PngReader& reader, const BmpLayout& layout, BmpDestination& destination, const EncodeRow& encode)
{
    RowBlockWriter writer(layout, destination);
    reader.start();
    DecodedRow row;
    while (reader.nextRow(row))
        encode(row, writer.row(row.y));
    writer.flush();
}

// Interlaced rows come once per pass with some of their pixels: each pass
// adds its pixels to the row already in the file.
void StreamPasses(PngReader& reader, const BmpLayout& layout, BmpDestination& destination, const EncodeRow& encode)
{
    std::vector<std::uint8_t> stored(std::size_t(layout.stride));
    reader.start();
    DecodedRow row;
    while (reader.nextRow(row)) {
        const std::uint64_t offset = layout.rowOffset(row.y);
        destination.read(offset, stored);
        encode(row, stored.data());
        destination.write(offset, stored);
    }
}

void Stream(PngReader& reader, const BmpLayout& layout, BmpDestination& destination, const EncodeRow& encode)
{
    if (reader.interlaced())
        StreamPasses(reader, layout, destination, encode);
    else
        StreamRows(reader, layout, destination, encode);
}

// Error diffusion runs over whole rows from the top, which an interlaced
// file completes only in its last pass: the picture is held first.
void PackHeldPicture(PngReader& reader, const Compositor& compositor, PackedRows& packer, const BmpLayout& layout,
                     BmpDestination& destination)
{
    const std::size_t stride = std::size_t{reader.width()} * 3;
    const auto pixels = DecodeWholePicture(reader, compositor);
    RowBlockWriter writer(layout, destination);
    for (std::uint32_t y = 0; y < reader.height(); ++y)
        packer.pack(pixels.get() + y * stride, 0, 1, writer.row(y));
    writer.flush();
}

// 1, 15 and 16 bits: each row is drawn over the background, then packed.
void StreamPacked(PngReader& reader, const ConvertOptions& options, const BmpLayout& layout,
                  BmpDestination& destination)
{
    const Compositor compositor(options.background);
    PackedRows packer(options.format, options.dither, reader.width());
    if (packer.diffuses() && reader.interlaced()) {
        PackHeldPicture(reader, compositor, packer, layout, destination);
        return;
    }
    std::vector<std::uint8_t> bgr(std::size_t{reader.width()} * 3);
    Stream(reader, layout, destination, [&](const DecodedRow& row, std::uint8_t* dst) {
        compositor.compositeRow(reader.rowFormat(), row, reader.width(), bgr.data(), 3);
        packer.pack(bgr.data(), row.firstX, row.stepX, dst);
    });
}

// The headers, masks and colour table: the bytes before the rows.
void WriteHeaders(const BmpLayout& layout, BmpDestination& destination, const detail::ColourTable* table = nullptr)
{
    std::vector<std::uint8_t> headers(std::size_t(layout.pixelOffset));
    detail::WriteBmpHeaders(headers.data(), layout);
    if (table)
        detail::WriteColourTable(headers.data(), layout, *table);
    destination.resize(layout.fileSize);
    destination.write(0, headers);
}

// 4 and 8 bits: the colour table stands before the rows and is made from
// every pixel, so the picture is gone over twice: once for the table, once
// to map its rows into the file.
void WriteIndexed(const detail::PicturePass& pass, Dither dither, const BmpLayout& layout, BmpDestination& destination)
{
    const detail::ColourTable table = detail::MakeColourTable(pass, layout.width, layout.height, layout.colours);
    WriteHeaders(layout, destination, &table);
    RowBlockWriter writer(layout, destination);
    detail::MapRows(pass, table, dither, layout, [&](std::uint32_t y) { return writer.row(y); });
    writer.flush();
}

// stop, when set, is looked at between rows, as the reader does.
detail::PicturePass HeldPicture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                const std::atomic<bool>* stop = nullptr)
{
    return [=](const detail::RowVisit& visit) {
        const std::size_t stride = std::size_t{width} * 3;
        for (std::uint32_t y = 0; y < height; ++y) {
            if (stop && stop->load(std::memory_order_relaxed))
                throw ConversionStopped();
            visit(pixels + y * stride);
        }
    };
}

// Whether the 4- and 8-bit passes go over the picture held in memory: a
// small one, and an interlaced one, which completes its rows only in its
// last pass. Otherwise each pass decodes the file anew.
bool HoldsPicture(const PngHeader& header, const ConvertOptions& options)
{
    return header.interlaced || BitmapBytes(header.width, header.height) <= options.heldPictureBytes;
}

// Each pass decodes the file anew, from the same open file, ahead of the
// work on the rows; or both go over the picture held.
void ConvertIndexed(PngReader& reader, const ConvertOptions& options, const BmpLayout& layout,
                    BmpDestination& destination)
{
    const Compositor compositor(options.background);
    if (HoldsPicture(PngHeader{reader.width(), reader.height(), reader.interlaced()}, options)) {
        const auto pixels = DecodeWholePicture(reader, compositor);
        WriteIndexed(HeldPicture(pixels.get(), reader.width(), reader.height(), options.stop), options.dither, layout,
                     destination);
        return;
    }
    bool decodedBefore = false;
    const auto decodePass = [&](const detail::RowVisit& visit) {
        if (decodedBefore)
            reader.rewind();
        decodedBefore = true;
        detail::ForEachCompositedRow(reader, compositor, visit);
    };
    WriteIndexed(decodePass, options.dither, layout, destination);
}

// Where the destination is memory, the file counts against the limit too.
enum class FileHeld { OnDisk, InMemory };

void Convert(PngReader& reader, const ConvertOptions& options, BmpDestination& destination, FileHeld held)
{
    reader.stopWhen(options.stop);
    const BmpLayout layout = detail::MakeBmpLayout(reader.width(), reader.height(), options);
    CheckBmpFits(reader, layout);
    std::uint64_t peak = ConversionPeakBytes(PngHeader{reader.width(), reader.height(), reader.interlaced()}, options);
    if (held == FileHeld::InMemory)
        peak = SatAdd(peak, layout.fileSize);
    CheckMemory(reader, peak, options);

    if (detail::IsIndexed(options.format)) {
        ConvertIndexed(reader, options, layout, destination);
        return;
    }
    WriteHeaders(layout, destination);
    if (PackedRows::Packs(options.format)) {
        StreamPacked(reader, options, layout, destination);
    } else if (detail::KeepsAlpha(options)) {
        Stream(reader, layout, destination, [&](const DecodedRow& row, std::uint8_t* dst) {
            detail::StraightAlphaRow(reader.rowFormat(), row, reader.width(), dst);
        });
    } else {
        const Compositor compositor(options.background);
        Stream(reader, layout, destination, [&](const DecodedRow& row, std::uint8_t* dst) {
            compositor.compositeRow(reader.rowFormat(), row, reader.width(), dst, layout.bitsPerPixel / 8);
        });
    }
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

PngHeader ReadPngHeader(PngInput& file)
{
    // The signature and the header chunk only: the run estimates every file
    // with this, so it neither reads on nor holds more.
    const PngReader reader(std::make_unique<detail::FileSource>(file, detail::kPngHeaderBytes));
    return {reader.width(), reader.height(), reader.interlaced()};
}

std::uint64_t ConversionPeakBytes(const PngHeader& header, const ConvertOptions& options)
{
    const BmpLayout layout = detail::MakeBmpLayout(header.width, header.height, options);
    const std::uint64_t streamed = SatAdd(PngReader::WorkingBytes(header.width), RowBlockWriter::HeldBytes(layout));
    const std::uint64_t row = SatMul(header.width, 3);
    const std::uint64_t picture = BitmapBytes(header.width, header.height);
    // Rows drawn before they are reduced, or the whole picture where it is
    // held.
    if (detail::IsIndexed(options.format))
        return SatAdd(SatAdd(streamed, detail::IndexedWorkingBytes(header.width)),
                      HoldsPicture(header, options) ? picture : detail::RowsAheadBytes(header.width));
    if (!PackedRows::Packs(options.format))
        return streamed;
    const bool wholePicture = header.interlaced && options.dither == Dither::FloydSteinberg;
    return SatAdd(SatAdd(streamed, PackedRows::WorkingBytes(options.format, options.dither, header.width)),
                  wholePicture ? picture : row);
}

std::uint64_t ConversionPeakBytes(std::uint32_t width, std::uint32_t height, PixelFormat format)
{
    ConvertOptions options;
    options.format = format;
    return ConversionPeakBytes(PngHeader{width, height, false}, options);
}

Bitmap DecodeComposited(PngInput& file, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(file);
    CheckMemory(reader, SatAdd(BitmapBytes(reader.width(), reader.height()), PngReader::WorkingBytes(reader.width())),
                options);
    return DecodeToBitmap(reader, options);
}

void ConvertPngFile(PngInput& file, const ConvertOptions& options, BmpDestination& destination)
{
    PngReader reader = OpenPngFile(file);
    Convert(reader, options, destination, FileHeld::OnDisk);
}

std::vector<std::uint8_t> ConvertPngToBmp(PngInput& file, const ConvertOptions& options)
{
    PngReader reader = OpenPngFile(file);
    MemoryDestination bmp;
    Convert(reader, options, bmp, FileHeld::InMemory);
    return std::move(bmp.bytes);
}

std::vector<std::uint8_t> ConvertPngBytesToBmp(std::span<const std::uint8_t> png, const std::string& name,
                                               const ConvertOptions& options)
{
    PngReader reader(std::make_unique<detail::MemorySource>(png, name));
    MemoryDestination file;
    Convert(reader, options, file, FileHeld::InMemory);
    return std::move(file.bytes);
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, const ConvertOptions& options)
{
    ConvertOptions composited = options; // a composited bitmap has no alpha to keep
    composited.alpha = Alpha::Composite;
    const BmpLayout layout = detail::MakeBmpLayout(bitmap.width, bitmap.height, composited);
    if (BitmapBytes(bitmap.width, bitmap.height) != bitmap.bgr.size())
        throw ImagingError({}, N_("bitmap of %1 x %2 pixels holds %3 bytes"),
                           {std::to_string(bitmap.width), std::to_string(bitmap.height), std::to_string(bitmap.bgr.size())});
    if (!layout.fitsFormat())
        throw ImagingError({}, N_("image too large for a BMP file (%1 x %2 pixels)"),
                           {std::to_string(bitmap.width), std::to_string(bitmap.height)});

    if (detail::IsIndexed(options.format)) {
        MemoryDestination file;
        WriteIndexed(HeldPicture(bitmap.bgr.data(), bitmap.width, bitmap.height), options.dither, layout, file);
        return std::move(file.bytes);
    }
    std::vector<std::uint8_t> file(layout.fileSize);
    detail::WriteBmpHeaders(file.data(), layout);
    const std::size_t srcStride = std::size_t{bitmap.width} * 3;
    if (PackedRows::Packs(options.format)) {
        PackedRows packer(options.format, options.dither, bitmap.width);
        for (std::uint32_t y = 0; y < bitmap.height; ++y)
            packer.pack(bitmap.bgr.data() + y * srcStride, 0, 1, file.data() + layout.rowOffset(y));
        return file;
    }
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.bgr.data() + y * srcStride;
        std::uint8_t* dst = file.data() + layout.rowOffset(y);
        if (layout.bitsPerPixel == 24) {
            std::memcpy(dst, src, srcStride);
            continue;
        }
        for (std::uint32_t x = 0; x < bitmap.width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
    return file;
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, PixelFormat format, Dither dither)
{
    ConvertOptions options;
    options.format = format;
    options.dither = dither;
    return EncodeBmp(bitmap, options);
}

} // namespace vexelto::imaging
