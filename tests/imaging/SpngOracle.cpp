/*
 * Checks the project's PngReader against libspng by decoding the same bytes with both, row by row.
 * SpngRows wraps a libspng context fed from memory through a read callback: its constructor reads
 * the header and picks a row format, start() begins progressive decoding, and next() returns rows
 * with their Adam7 column placement. Before libspng sees a file, ReferenceCopy rewrites it where
 * libspng's behaviour changes the picture. CompareWithSpng runs both readers in step and records
 * each one's first error plus the first difference in size, format, row placement, pixels or row
 * count. DecodeWithSpng assembles libspng's rows into an 8-bit RGBA picture.
 */
#include "SpngOracle.h"

#include "imaging/PngReader.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vexelto::imaging::testing {

namespace {

using detail::DecodedRow;
using detail::RowFormat;

// Adam7 first column and column step for passes 0 to 6; pass 0, for instance, holds columns 0, 8,
// 16 and so on.
const std::array<std::uint32_t, 7> kAdam7FirstX{0, 4, 0, 2, 0, 1, 0};
const std::array<std::uint32_t, 7> kAdam7StepX{8, 8, 4, 4, 2, 2, 1};

unsigned PixelBytes(RowFormat format)
{
    // RGB8 is 3 bytes and RGBA8 is 4; the remaining format, RGBA16, is four 16-bit samples, which
    // makes 8 bytes.
    return format == RowFormat::Rgb8 ? 3 : format == RowFormat::Rgba8 ? 4 : 8;
}

// The row-by-row decoding the conversion did with libspng: progressive,
// transparency applied, no gamma, the Adler-32 not checked, metadata bounded,
// and a file that ends after complete image data accepted.
class SpngRows {
public:
    explicit SpngRows(std::span<const std::uint8_t> png)
        : m_rest(png)
        , m_ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), spng_ctx_free)
    {
        if (!m_ctx)
            throw std::runtime_error("out of memory");
        // Bounds chunk sizes at 4 MiB and chunk memory at 8 MiB, so oversized metadata is refused
        // instead of cached.
        spng_set_chunk_limits(m_ctx.get(), std::size_t{4} << 20, std::size_t{8} << 20);
        // Streamed like the file it used to read, not handed over whole.
        check(spng_set_png_stream(m_ctx.get(), &SpngRows::read, this));
        spng_ihdr ihdr{};
        // Reads through the stream up to IHDR; a bad signature or header throws here, from the
        // constructor.
        check(spng_get_ihdr(m_ctx.get(), &ihdr));
        width = ihdr.width;
        height = ihdr.height;
        m_interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
        spng_trns trns{};
        // SPNG_ECHUNKAVAIL means the file has no tRNS chunk; any other failure throws.
        const int trnsResult = spng_get_trns(m_ctx.get(), &trns);
        if (trnsResult != 0 && trnsResult != SPNG_ECHUNKAVAIL)
            check(trnsResult);
        const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
                           || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        // 16-bit files always use RGBA16. Lower depths use RGBA8 when the colour type has alpha or
        // a tRNS was found, e.g. a palette with tRNS, and otherwise RGB8.
        format = ihdr.bit_depth == 16 ? RowFormat::Rgba16
                 : alpha || trnsResult == 0 ? RowFormat::Rgba8
                                            : RowFormat::Rgb8;
    }

    void start()
    {
        const int fmt = format == RowFormat::Rgb8    ? SPNG_FMT_RGB8
                        : format == RowFormat::Rgba8 ? SPNG_FMT_RGBA8
                                                     : SPNG_FMT_RGBA16;
        // A null buffer with SPNG_DECODE_PROGRESSIVE only sets decoding up; next() then fetches
        // one row at a time, with tRNS applied.
        check(spng_decode_image(m_ctx.get(), nullptr, 0, fmt, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
        // Sized for the full width even for interlaced passes, because SameRow and DecodeWithSpng
        // read a pass's pixels at their final columns.
        m_row.resize(std::size_t{width} * PixelBytes(format));
    }

    bool next(DecodedRow& row)
    {
        if (m_done)
            return false;
        spng_row_info info{};
        // Row info must be read before decoding the row, because afterwards it describes the next
        // row.
        int error = spng_get_row_info(m_ctx.get(), &info);
        // SPNG_EOI here means every row was already delivered, so the trailing chunks are checked
        // and no row is returned.
        if (error == SPNG_EOI) {
            m_done = true;
            checkTrailer();
            return false;
        }
        check(error);
        error = spng_decode_row(m_ctx.get(), m_row.data(), m_row.size());
        if (error != 0 && error != SPNG_EOI)
            check(error);
        // SPNG_EOI from spng_decode_row means this was the last row: it is still returned, and the
        // trailer is checked now so the next call returns false.
        if (error == SPNG_EOI) {
            m_done = true;
            checkTrailer();
        }
        row.y = info.row_num;
        // Points into m_row, so the samples are valid only until the next call.
        row.samples = m_row.data();
        // Pass numbers are used only for interlaced files; other rows cover every column from 0.
        const bool pass = m_interlaced && info.pass >= 0 && info.pass < 7;
        row.firstX = pass ? kAdam7FirstX[std::size_t(info.pass)] : 0;
        row.stepX = pass ? kAdam7StepX[std::size_t(info.pass)] : 1;
        return true;
    }

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    RowFormat format = RowFormat::Rgb8;

private:
    static int read(spng_ctx*, void* user, void* dest, std::size_t length)
    {
        auto* self = static_cast<SpngRows*>(user);
        // When fewer bytes remain than libspng asks for, none are copied and the rest is dropped,
        // so a cut-off file ends with SPNG_IO_EOF.
        if (self->m_rest.size() < length) {
            self->m_rest = {};
            return SPNG_IO_EOF;
        }
        std::memcpy(dest, self->m_rest.data(), length);
        self->m_rest = self->m_rest.subspan(length);
        return 0;
    }

    static bool isTruncation(int error)
    {
        // Errors that mean the file ended early; checkTrailer treats them as acceptable.
        return error == SPNG_IO_EOF || error == SPNG_EIO || error == SPNG_EOF || error == SPNG_EIDAT_TOO_SHORT;
    }

    void checkTrailer()
    {
        // Reads the chunks after the image data. A trailer cut short, e.g. with no IEND, is
        // accepted, while any other error throws.
        const int error = spng_decode_chunks(m_ctx.get());
        if (error != 0 && !isTruncation(error))
            check(error);
    }

    static void check(int error)
    {
        if (error)
            throw std::runtime_error(spng_strerror(error));
    }

    std::span<const std::uint8_t> m_rest;
    // The deleter spng_ctx_free frees the context with the object.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> m_ctx;
    bool m_interlaced = false;
    bool m_done = false;
    std::vector<std::uint8_t> m_row;
};

std::string SameRow(const DecodedRow& ours, const DecodedRow& spng, std::uint32_t width, unsigned pixelBytes)
{
    // Placement is compared first, because pixel comparison is only meaningful when both rows
    // cover the same columns.
    if (ours.y != spng.y || ours.firstX != spng.firstX || ours.stepX != spng.stepX)
        return "rows in a different order: ours y " + std::to_string(ours.y) + ", libspng y " + std::to_string(spng.y);
    // Only the columns this pass owns are compared; other bytes in the buffers are not looked at.
    // An empty result means the rows match.
    for (std::uint32_t x = ours.firstX; x < width; x += ours.stepX) {
        const std::size_t at = std::size_t{x} * pixelBytes;
        if (std::memcmp(ours.samples + at, spng.samples + at, pixelBytes) != 0)
            return "pixel (" + std::to_string(x) + ", " + std::to_string(ours.y) + ") differs";
    }
    return {};
}

// Runs step(), recording the first error; false once it fails.
template <typename Step>
bool Attempt(std::string& error, Step step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

template <typename Bytes>
std::uint32_t Read32(const Bytes& b, std::size_t at)
{
    // Big-endian 32-bit read, the byte order of PNG lengths and CRCs.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The file as libspng is given it. Where libspng departs from the PNG rules
// in a way that changes the picture, the copy reads as the rules say:
// - an ancillary chunk with a wrong CRC is dropped: libspng discards it too,
//   but still counts it as seen, so that a sound tRNS after a damaged one is
//   refused as a duplicate;
// - a gray key's bits above the bit depth are masked off: libspng compares
//   the key with the samples as it is (so it matches nothing), though it
//   masks colour keys.
std::vector<std::uint8_t> ReferenceCopy(std::span<const std::uint8_t> png)
{
    // 33 bytes is the signature plus a complete IHDR chunk; anything shorter is passed on
    // unchanged.
    if (png.size() < 33)
        return {png.begin(), png.end()};
    // Offsets 24 and 25 are the IHDR bit depth and colour type, with colour type 0 meaning gray;
    // at depth 4 grayMask is 0x0F.
    const bool lowBitGray = png[25] == 0 && png[24] < 16;
    const unsigned grayMask = (1u << std::min<unsigned>(png[24], 15)) - 1;
    std::vector<std::uint8_t> out(png.begin(), png.begin() + 8);
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = Read32(png, at);
        // A length running past the file ends chunk copying; the remaining bytes are appended raw
        // below.
        if (length > png.size() - at - 12)
            break;
        const std::size_t end = at + 12 + length;
        std::vector<std::uint8_t> chunk(png.begin() + long(at), png.begin() + long(end));
        // The CRC covers the type and data and is stored after the data, at offset length + 8.
        const bool crcRight = crc32(0, &chunk[4], uInt(length + 4)) == Read32(chunk, length + 8);
        // Bit 5 of the first type byte, a lowercase letter, marks an ancillary chunk.
        const bool ancillary = (chunk[4] & 0x20) != 0;
        // A gray tRNS holds a two-byte big-endian key: the high byte is cleared, the low byte
        // masked, and the CRC rewritten so the chunk stays valid.
        if (lowBitGray && crcRight && length == 2 && std::memcmp(&chunk[4], "tRNS", 4) == 0) {
            chunk[8] = 0;
            chunk[9] = std::uint8_t(chunk[9] & grayMask);
            const auto crc = std::uint32_t(crc32(0, &chunk[4], uInt(length + 4)));
            for (int i = 0; i < 4; ++i)
                chunk[length + 8 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        }
        // Damaged critical chunks are kept, so libspng still fails on them as the PNG rules
        // require.
        if (crcRight || !ancillary)
            out.insert(out.end(), chunk.begin(), chunk.end());
        at = end;
        if (std::memcmp(&chunk[4], "IEND", 4) == 0)
            break;
    }
    // Whatever follows IEND or a broken length reaches libspng unchanged.
    out.insert(out.end(), png.begin() + long(at), png.end());
    return out;
}

} // namespace

ReaderComparison CompareWithSpng(std::span<const std::uint8_t> png, std::uint32_t maxWidth)
{
    ReaderComparison result;
    std::unique_ptr<detail::PngReader> ours;
    std::optional<SpngRows> spng;
    bool oursLive = Attempt(result.oursError, [&] {
        ours = std::make_unique<detail::PngReader>(std::make_unique<detail::MemorySource>(png, "png"));
    });
    const std::vector<std::uint8_t> reference = ReferenceCopy(png);
    // libspng decodes the rewritten copy while PngReader reads the original bytes.
    bool spngLive = Attempt(result.spngError, [&] { spng.emplace(reference); });
    // Either reader reporting a width above maxWidth skips the file before any rows are decoded.
    if ((oursLive && ours->width() > maxWidth) || (spngLive && spng->width > maxWidth)) {
        result.skipped = true;
        return result;
    }
    oursLive = oursLive && Attempt(result.oursError, [&] { ours->start(); });
    spngLive = spngLive && Attempt(result.spngError, [&] { spng->start(); });
    // Size and format are compared only when both readers started.
    if (oursLive && spngLive) {
        if (ours->width() != spng->width || ours->height() != spng->height)
            result.difference = "image size differs";
        else if (ours->rowFormat() != spng->format)
            result.difference = "row format differs";
    }

    std::uint64_t oursRows = 0;
    std::uint64_t spngRows = 0;
    // Each reader advances until it fails or runs out of rows; one that stops early leaves the
    // other running, so each reader's own error or acceptance is still recorded.
    while (oursLive || spngLive) {
        DecodedRow a;
        DecodedRow b;
        bool haveA = false;
        bool haveB = false;
        oursLive = oursLive && Attempt(result.oursError, [&] { haveA = ours->nextRow(a); }) && haveA;
        spngLive = spngLive && Attempt(result.spngError, [&] { haveB = spng->next(b); }) && haveB;
        oursRows += haveA;
        spngRows += haveB;
        // Only the first difference is kept. When size or format differ it is already set, so
        // SameRow only runs when both share width and row format.
        if (haveA && haveB && result.difference.empty())
            result.difference = SameRow(a, b, ours->width(), PixelBytes(ours->rowFormat()));
    }
    // Row counts are compared only when both readers are judged to accept the file.
    if (result.oursAccepts() && result.spngAccepts() && oursRows != spngRows && result.difference.empty())
        result.difference = "row count differs: ours " + std::to_string(oursRows) + ", libspng "
                            + std::to_string(spngRows);
    return result;
}

SpngPicture DecodeWithSpng(std::span<const std::uint8_t> png)
{
    const std::vector<std::uint8_t> reference = ReferenceCopy(png);
    // Errors from libspng throw out of this function; none are caught here.
    SpngRows rows(reference);
    // The buffer starts zero-filled, so any pixel no row writes stays 0 in every channel.
    SpngPicture picture{rows.width, rows.height, std::vector<std::uint8_t>(std::size_t{rows.width} * rows.height * 4)};
    rows.start();
    DecodedRow row;
    while (rows.next(row)) {
        std::uint8_t* out = picture.rgba.data() + std::size_t{row.y} * rows.width * 4;
        for (std::uint32_t x = row.firstX; x < rows.width; x += row.stepX) {
            for (std::size_t c = 0; c < 4; ++c) {
                std::uint8_t& sample = out[std::size_t{x} * 4 + c];
                switch (rows.format) {
                case RowFormat::Rgb8:
                    // RGB8 rows have no alpha, so the pixel is made opaque with 255.
                    sample = c < 3 ? row.samples[std::size_t{x} * 3 + c] : 255;
                    break;
                case RowFormat::Rgba8:
                    sample = row.samples[std::size_t{x} * 4 + c];
                    break;
                case RowFormat::Rgba16: {
                    std::uint16_t v = 0;
                    std::memcpy(&v, row.samples + (std::size_t{x} * 4 + c) * 2, 2);
                    // Adding 128 before dividing by 257 rounds 16-bit samples to 8 bits: 65535
                    // becomes 255 and 257 becomes 1.
                    sample = std::uint8_t((std::uint32_t{v} + 128) / 257);
                    break;
                }
                }
            }
        }
    }
    return picture;
}

} // namespace vexelto::imaging::testing
