#include "imaging/PngReader.h"

#include "imaging/Imaging.h"

#include <spng.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vexelto::imaging::detail {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const std::array<std::uint32_t, 7> kAdam7FirstX{0, 4, 0, 2, 0, 1, 0};
const std::array<std::uint32_t, 7> kAdam7StepX{8, 8, 4, 4, 2, 2, 1};

bool isTruncation(int error)
{
    return error == SPNG_IO_EOF || error == SPNG_EIO || error == SPNG_EOF || error == SPNG_EIDAT_TOO_SHORT;
}

} // namespace

PngReader::PngReader(const std::string& path)
    : m_path(path)
{
    m_file = OpenInputFile(path);
    // Large reads: the file is consumed front to back exactly once.
    std::setvbuf(m_file.get(), nullptr, _IOFBF, 1 << 16);

    std::array<std::uint8_t, 8> signature{};
    if (std::fread(signature.data(), 1, signature.size(), m_file.get()) != signature.size()
        || signature != kSignature) {
        if (std::ferror(m_file.get()))
            fail(std::string("cannot read file: ") + std::strerror(errno));
        fail("not a PNG file");
    }
    std::rewind(m_file.get());

    // Every IDAT chunk's CRC already guards the compressed stream; skipping
    // zlib's second checksum of the inflated bytes saves a pass over them.
    m_ctx.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!m_ctx)
        fail("out of memory");
    spng_set_chunk_limits(m_ctx.get(), kMaxChunkBytes, kMaxChunkCacheBytes);
    if (int error = spng_set_png_file(m_ctx.get(), m_file.get()))
        failWith(error);

    spng_ihdr ihdr{};
    if (int error = spng_get_ihdr(m_ctx.get(), &ihdr))
        failWith(error);
    m_width = ihdr.width;
    m_height = ihdr.height;
    m_interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;

    spng_trns trns{};
    int trnsResult = spng_get_trns(m_ctx.get(), &trns);
    if (trnsResult != 0 && trnsResult != SPNG_ECHUNKAVAIL)
        failWith(trnsResult);
    const bool hasAlphaChannel = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
                                 || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (ihdr.bit_depth == 16)
        m_format = RowFormat::Rgba16;
    else if (hasAlphaChannel || trnsResult == 0)
        m_format = RowFormat::Rgba8;
    else
        m_format = RowFormat::Rgb8;
}

PngReader::~PngReader() = default;

void PngReader::FreeContext::operator()(spng_ctx* ctx) const
{
    spng_ctx_free(ctx);
}

std::size_t PngReader::rowBytes() const
{
    const std::size_t bytesPerPixel = m_format == RowFormat::Rgb8 ? 3 : m_format == RowFormat::Rgba8 ? 4 : 8;
    return std::size_t{m_width} * bytesPerPixel;
}

void PngReader::start()
{
    const int fmt = m_format == RowFormat::Rgb8    ? SPNG_FMT_RGB8
                    : m_format == RowFormat::Rgba8 ? SPNG_FMT_RGBA8
                                                   : SPNG_FMT_RGBA16;
    // Gamma chunks are deliberately not applied: pixels stay as stored.
    if (int error = spng_decode_image(m_ctx.get(), nullptr, 0, fmt, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        failWith(error);
}

bool PngReader::nextRow(std::uint8_t* rowBuffer, DecodedRow& row)
{
    if (m_finished)
        return false;
    if (m_imageDone) {
        m_finished = true;
        checkTrailer();
        return false;
    }
    spng_row_info info{};
    int error = spng_get_row_info(m_ctx.get(), &info);
    if (error == SPNG_EOI) {
        m_finished = true;
        checkTrailer();
        return false;
    }
    if (error)
        failWith(error);
    error = spng_decode_row(m_ctx.get(), rowBuffer, rowBytes());
    if (error != 0 && error != SPNG_EOI)
        failWith(error);
    if (error == SPNG_EOI)
        m_imageDone = true;
    row.y = info.row_num;
    row.samples = rowBuffer;
    if (m_interlaced && info.pass >= 0 && info.pass < 7) {
        row.firstX = kAdam7FirstX[static_cast<std::size_t>(info.pass)];
        row.stepX = kAdam7StepX[static_cast<std::size_t>(info.pass)];
    } else {
        row.firstX = 0;
        row.stepX = 1;
    }
    return true;
}

void PngReader::checkTrailer() const
{
    // The last image data chunk's checksum is only read here. A file that
    // ends after complete image data (no IEND) still gives its picture.
    const int error = spng_decode_chunks(m_ctx.get());
    if (error != 0 && !isTruncation(error))
        failWith(error);
}

void PngReader::fail(const std::string& defect) const
{
    throw ImagingError(m_path + ": " + defect);
}

void PngReader::failWith(int error) const
{
    if (m_file && std::ferror(m_file.get()))
        fail(std::string("cannot read file: ") + std::strerror(errno));
    switch (error) {
    case SPNG_ESIGNATURE:
        fail("not a PNG file");
    case SPNG_ECHUNK_CRC:
        fail("CRC mismatch");
    case SPNG_EMEM:
        fail("out of memory");
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_EOVERFLOW:
        fail("image too large");
    case SPNG_ECHUNK_LIMITS:
        // Larger single ancillary chunks are passed over; what is refused is
        // more kept metadata (text, profile, Exif) than these bounds, the
        // count being the decoder's own.
        fail("too much metadata (over " + std::to_string(kMaxChunkCacheBytes >> 20)
             + " MiB or over 1000 chunks of text, colour profile or Exif data)");
    default:
        break;
    }
    if (isTruncation(error))
        fail("truncated PNG file");
    fail(std::string("damaged PNG file: ") + spng_strerror(error));
}

} // namespace vexelto::imaging::detail
