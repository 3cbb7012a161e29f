#include "SpngOracle.h"

#include "imaging/PngReader.h"

#include <spng.h>
#include <zlib.h>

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

const std::array<std::uint32_t, 7> kAdam7FirstX{0, 4, 0, 2, 0, 1, 0};
const std::array<std::uint32_t, 7> kAdam7StepX{8, 8, 4, 4, 2, 2, 1};

unsigned PixelBytes(RowFormat format)
{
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
        spng_set_chunk_limits(m_ctx.get(), std::size_t{4} << 20, std::size_t{8} << 20);
        // Streamed like the file it used to read, not handed over whole.
        check(spng_set_png_stream(m_ctx.get(), &SpngRows::read, this));
        spng_ihdr ihdr{};
        check(spng_get_ihdr(m_ctx.get(), &ihdr));
        width = ihdr.width;
        height = ihdr.height;
        m_interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
        spng_trns trns{};
        const int trnsResult = spng_get_trns(m_ctx.get(), &trns);
        if (trnsResult != 0 && trnsResult != SPNG_ECHUNKAVAIL)
            check(trnsResult);
        const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
                           || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        format = ihdr.bit_depth == 16 ? RowFormat::Rgba16
                 : alpha || trnsResult == 0 ? RowFormat::Rgba8
                                            : RowFormat::Rgb8;
    }

    void start()
    {
        const int fmt = format == RowFormat::Rgb8    ? SPNG_FMT_RGB8
                        : format == RowFormat::Rgba8 ? SPNG_FMT_RGBA8
                                                     : SPNG_FMT_RGBA16;
        check(spng_decode_image(m_ctx.get(), nullptr, 0, fmt, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
        m_row.resize(std::size_t{width} * PixelBytes(format));
    }

    bool next(DecodedRow& row)
    {
        if (m_done)
            return false;
        spng_row_info info{};
        int error = spng_get_row_info(m_ctx.get(), &info);
        if (error == SPNG_EOI) {
            m_done = true;
            checkTrailer();
            return false;
        }
        check(error);
        error = spng_decode_row(m_ctx.get(), m_row.data(), m_row.size());
        if (error != 0 && error != SPNG_EOI)
            check(error);
        if (error == SPNG_EOI) {
            m_done = true;
            checkTrailer();
        }
        row.y = info.row_num;
        row.samples = m_row.data();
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
        return error == SPNG_IO_EOF || error == SPNG_EIO || error == SPNG_EOF || error == SPNG_EIDAT_TOO_SHORT;
    }

    void checkTrailer()
    {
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
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> m_ctx;
    bool m_interlaced = false;
    bool m_done = false;
    std::vector<std::uint8_t> m_row;
};

std::string SameRow(const DecodedRow& ours, const DecodedRow& spng, std::uint32_t width, unsigned pixelBytes)
{
    if (ours.y != spng.y || ours.firstX != spng.firstX || ours.stepX != spng.stepX)
        return "rows in a different order: ours y " + std::to_string(ours.y) + ", libspng y " + std::to_string(spng.y);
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

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// libspng compares a gray key with the samples as it is, so a key with bits
// set above the bit depth makes nothing transparent, while the PNG rules mask
// those bits off (as libspng does itself for colour keys). The reference is
// given the file with such a key masked.
std::vector<std::uint8_t> WithGrayKeyMasked(std::span<const std::uint8_t> png)
{
    std::vector<std::uint8_t> out(png.begin(), png.end());
    if (out.size() < 33 || out[25] != 0 || out[24] >= 16)
        return out;
    const unsigned mask = (1u << out[24]) - 1;
    for (std::size_t at = 8; at + 12 <= out.size();) {
        const std::size_t length = Read32(out, at);
        if (length > out.size() - at - 12 || std::memcmp(&out[at + 4], "IDAT", 4) == 0)
            break;
        const std::size_t crcAt = at + 8 + length;
        const bool crcRight = crc32(0, &out[at + 4], uInt(length + 4)) == Read32(out, crcAt);
        if (std::memcmp(&out[at + 4], "tRNS", 4) == 0 && length == 2 && crcRight) {
            out[at + 8] = 0;
            out[at + 9] = std::uint8_t(out[at + 9] & mask);
            const auto crc = std::uint32_t(crc32(0, &out[at + 4], uInt(length + 4)));
            for (int i = 0; i < 4; ++i)
                out[crcAt + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
        }
        at = crcAt + 4;
    }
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
    const std::vector<std::uint8_t> reference = WithGrayKeyMasked(png);
    bool spngLive = Attempt(result.spngError, [&] { spng.emplace(reference); });
    if ((oursLive && ours->width() > maxWidth) || (spngLive && spng->width > maxWidth)) {
        result.skipped = true;
        return result;
    }
    oursLive = oursLive && Attempt(result.oursError, [&] { ours->start(); });
    spngLive = spngLive && Attempt(result.spngError, [&] { spng->start(); });
    if (oursLive && spngLive) {
        if (ours->width() != spng->width || ours->height() != spng->height)
            result.difference = "image size differs";
        else if (ours->rowFormat() != spng->format)
            result.difference = "row format differs";
    }

    std::uint64_t oursRows = 0;
    std::uint64_t spngRows = 0;
    while (oursLive || spngLive) {
        DecodedRow a;
        DecodedRow b;
        bool haveA = false;
        bool haveB = false;
        oursLive = oursLive && Attempt(result.oursError, [&] { haveA = ours->nextRow(a); }) && haveA;
        spngLive = spngLive && Attempt(result.spngError, [&] { haveB = spng->next(b); }) && haveB;
        oursRows += haveA;
        spngRows += haveB;
        if (haveA && haveB && result.difference.empty())
            result.difference = SameRow(a, b, ours->width(), PixelBytes(ours->rowFormat()));
    }
    if (result.oursAccepts() && result.spngAccepts() && oursRows != spngRows && result.difference.empty())
        result.difference = "row count differs: ours " + std::to_string(oursRows) + ", libspng "
                            + std::to_string(spngRows);
    return result;
}

} // namespace vexelto::imaging::testing
