/*
 * Decodes a PNG one row at a time. The constructor reads only the signature and IHDR. start()
 * walks the chunks up to the first IDAT, keeping PLTE and tRNS and counting metadata, then plans
 * the passes and sets up the inflater. Each nextRow call inflates one filtered row out of the IDAT
 * chunks, unfilters it against the row above and expands its samples to RGB8, RGBA8 or RGBA16.
 * Once the last row has been delivered, the rest of the compressed stream and the chunks up to
 * IEND are checked. Every defect goes through fail(), which reports it through the chunk reader.
 */
#include "imaging/PngReader.h"

#include "imaging/CpuFeatures.h"
#include "imaging/Imaging.h"
#include "imaging/Unfilter.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexelto::imaging::detail {

namespace {

// Chunk type codes, compared against m_chunks.type(); TypeName shows that the first letter sits in
// the highest byte.
constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kTRNS = ChunkType("tRNS");

// The kinds of metadata a decoder used to keep, and that the limits count.
constexpr std::array<std::uint32_t, 6> kCountedMetadata{ChunkType("tEXt"), ChunkType("zTXt"), ChunkType("iTXt"),
                                                        ChunkType("iCCP"), ChunkType("eXIf"), ChunkType("sPLT")};

// PNG's limit of 2^31−1 for each side.
constexpr std::uint32_t kMaxDimension = 0x7FFFFFFFu;

// One Adam7 pass covers the pixels at firstX + k·stepX, firstY + j·stepY.
struct Adam7Step {
    std::uint32_t firstX, firstY, stepX, stepY;
};
// The seven Adam7 passes in file order; each row of a pass arrives as its own filtered row.
constexpr std::array<Adam7Step, 7> kAdam7{{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

// Samples per pixel for each PNG colour type: truecolour has 3, gray with alpha 2, RGBA 4; gray
// (0) and palette (3) fall to the default of 1.
unsigned Channels(std::uint8_t colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The depths PNG allows for each colour type; an unknown colour type is rejected here, so later
// code sees only 0, 2, 3, 4 or 6.
bool IsValidDepth(std::uint8_t colorType, std::uint8_t depth)
{
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Bytes per delivered pixel: 3 for Rgb8, 4 for Rgba8, 8 for Rgba16.
unsigned OutputBytes(RowFormat format)
{
    return format == RowFormat::Rgb8 ? 3 : format == RowFormat::Rgba8 ? 4 : 8;
}

// PNG stores 16-bit values big-endian, high byte first.
std::uint16_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Turns a packed chunk type back into its four letters for error messages.
std::string TypeName(std::uint32_t type)
{
    return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

// ---- Sample expansion: pixel i of a row goes to out + i * stride ----

// Gray at up to 8 bits and palette indices, through a table of R, G, B, A.
template <unsigned OutBytes>
void ExpandThroughTable(const std::uint8_t* raw, std::uint32_t count, unsigned depth,
                        const std::array<std::array<std::uint8_t, 4>, 256>& table, std::uint8_t* out,
                        std::size_t stride)
{
    if (depth == 8) {
        for (std::uint32_t i = 0; i < count; ++i, out += stride)
            std::memcpy(out, table[raw[i]].data(), OutBytes);
        return;
    }
    // Packed samples are read from the high bits down. At depth 2, perByte is 4 and mask is 3, so
    // pixel 5 comes from raw[1] with shift 8 − 2·(1 + 1) = 4.
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    for (std::uint32_t i = 0; i < count; ++i, out += stride) {
        const unsigned shift = 8 - depth * (i % perByte + 1);
        std::memcpy(out, table[(raw[i / perByte] >> shift) & mask].data(), OutBytes);
    }
}

// Truecolour and gray with alpha at 8 bits.
void Expand8(const std::uint8_t* raw, std::uint32_t count, std::uint8_t colorType, RowFormat format,
             const std::array<std::uint16_t, 3>& key, std::uint8_t* out, std::size_t stride)
{
    // Called only for colour types 2, 4 and 6 at depth 8. Gray with alpha spreads its gray to R, G
    // and B. RGBA is copied whole. RGB gets an alpha byte only when the format is Rgba8, which for
    // RGB means a tRNS key exists: an exact match on all three channels becomes transparent.
    for (std::uint32_t i = 0; i < count; ++i, out += stride) {
        if (colorType == 4) {
            const std::uint8_t* p = raw + std::size_t{i} * 2;
            out[0] = out[1] = out[2] = p[0];
            out[3] = p[1];
        } else if (colorType == 6) {
            std::memcpy(out, raw + std::size_t{i} * 4, 4);
        } else {
            const std::uint8_t* p = raw + std::size_t{i} * 3;
            std::memcpy(out, p, 3);
            if (format == RowFormat::Rgba8)
                out[3] = p[0] == key[0] && p[1] == key[1] && p[2] == key[2] ? 0 : 255;
        }
    }
}

// Every colour type at 16 bits, to host-endian R, G, B, A.
void Expand16(const std::uint8_t* raw, std::uint32_t count, std::uint8_t colorType, bool keyed,
              const std::array<std::uint16_t, 3>& key, std::uint8_t* out, std::size_t stride)
{
    // Two bytes per channel: 2 for gray, 4 for gray with alpha, 6 for RGB, 8 for RGBA. Pixel 3 of
    // an RGB row starts at byte 18.
    const std::size_t inBytes = std::size_t{Channels(colorType)} * 2;
    for (std::uint32_t i = 0; i < count; ++i, out += stride) {
        const std::uint8_t* p = raw + i * inBytes;
        std::array<std::uint16_t, 4> px{};
        if (colorType == 0 || colorType == 4) {
            px[0] = px[1] = px[2] = Read16(p);
            px[3] = colorType == 4 ? Read16(p + 2) : keyed && px[0] == key[0] ? 0 : 0xFFFF;
        } else {
            px[0] = Read16(p);
            px[1] = Read16(p + 2);
            px[2] = Read16(p + 4);
            px[3] = colorType == 6                                                ? Read16(p + 6)
                    : keyed && px[0] == key[0] && px[1] == key[1] && px[2] == key[2] ? 0
                                                                                      : 0xFFFF;
        }
        // The pixel is written as the host's own uint16_t values, so the output byte order follows
        // the machine rather than PNG.
        std::memcpy(out, px.data(), 8);
    }
}

} // namespace

// m_chunks is built on the source that was just moved into m_source, which works because m_source
// is declared before m_chunks.
PngReader::PngReader(std::unique_ptr<ByteSource> source)
    : m_source(std::move(source))
    , m_chunks(*m_source)
{
    readHeader();
}

PngReader::~PngReader() = default;

PngReader& PngReader::operator=(PngReader&&) = default;

// Builds a fresh reader on the same source, which reads the header again, and then takes over all
// of its state. This drops the palette, the passes and the inflater of the earlier pass.
void PngReader::rewind()
{
    std::unique_ptr<ByteSource> source = std::move(m_source);
    source->rewind();
    PngReader again(std::move(source));
    // Rewritten in place since the first pass: its rows would not fit what
    // that pass made.
    if (again.m_width != m_width || again.m_height != m_height || again.m_interlaced != m_interlaced)
        again.fail(N_("the file changed while it was converted"));
    // The stop flag set through stopWhen belongs to the caller, so it carries over to the new
    // state.
    again.m_stop = m_stop;
    *this = std::move(again);
}

std::uint64_t PngReader::WorkingBytes(std::uint32_t width)
{
    // This row and the one above it as stored, with their filter-type bytes,
    // and one expanded row; the widest pixel is 16-bit RGBA.
    const std::uint64_t rowBytes = std::uint64_t{width} * 8 + kUnfilterSlack;
    // Palette, transparency and the list of passes.
    constexpr std::uint64_t kSmallParts = 4096;
    // An upper bound for one decoding: the inflater's state, a file read buffer, the current and
    // prior rows with their filter-type bytes, one expanded row and small parts. For width 1000
    // the rows come to 8000 + kUnfilterSlack bytes each.
    return sizeof(inflate_state) + kFileReadBytes + 2 * (rowBytes + 1) + rowBytes + kSmallParts;
}

void PngReader::readHeader()
{
    // IHDR must be the first chunk and exactly 13 bytes long; anything else is treated as a
    // missing header.
    m_chunks.readSignature();
    if (!m_chunks.next())
        m_chunks.failTruncated();
    if (m_chunks.type() != kIHDR || m_chunks.length() != 13)
        fail(N_("damaged PNG file: the header chunk is missing"));
    std::array<std::uint8_t, 13> header{};
    m_chunks.readData(header.data(), header.size());
    if (!m_chunks.finish())
        fail(N_("CRC mismatch"));

    m_width = ReadBigEndian32(header.data());
    m_height = ReadBigEndian32(header.data() + 4);
    // Zero or over-large sides are rejected here, so the pass and buffer arithmetic later can rely
    // on 1 … 2^31−1.
    if (m_width == 0 || m_height == 0 || m_width > kMaxDimension || m_height > kMaxDimension)
        fail(N_("damaged PNG file: invalid image size"));
    m_bitDepth = header[8];
    m_colorType = header[9];
    if (!IsValidDepth(m_colorType, m_bitDepth))
        fail(N_("damaged PNG file: invalid colour type or bit depth"));
    // Compression method and filter method 0 are the only ones PNG defines.
    if (header[10] != 0 || header[11] != 0)
        fail(N_("damaged PNG file: unknown compression or filter method"));
    if (header[12] > 1)
        fail(N_("damaged PNG file: unknown interlace method"));
    // Interlace method 1 is Adam7; 0 means rows in plain order.
    m_interlaced = header[12] == 1;
}

void PngReader::start()
{
    readChunksBeforeImage();
    setUpDecoding();
}

void PngReader::readChunksBeforeImage()
{
    // Stops at the first IDAT with its header already read, so that feedInflater can start on its
    // data. IHDR or IEND before any image data ends decoding with an error.
    for (;;) {
        if (!m_chunks.next())
            m_chunks.failTruncated();
        switch (m_chunks.type()) {
        case kIDAT:
            if (m_colorType == 3 && !m_havePalette)
                fail(N_("damaged PNG file: the palette is missing"));
            m_inImageData = true;
            return;
        case kPLTE:
            readPalette();
            break;
        case kTRNS:
            readTransparency();
            break;
        case kIHDR:
            fail(N_("damaged PNG file: a second header chunk"));
        case kIEND:
            fail(N_("damaged PNG file: no image data"));
        default:
            passOverAncillary();
            break;
        }
    }
}

void PngReader::readPalette()
{
    const std::uint32_t length = m_chunks.length();
    // A palette image may have at most 2^depth entries, so depth 4 allows 16 entries, which is 48
    // bytes. Other colour types accept up to 256 entries, and their PLTE goes unused. A second
    // PLTE is an error.
    const std::uint32_t maxEntries = m_colorType == 3 ? 1u << m_bitDepth : 256;
    if (m_havePalette || length == 0 || length % 3 != 0 || length / 3 > maxEntries)
        fail(N_("damaged PNG file: invalid palette"));
    m_palette.resize(length);
    m_chunks.readData(m_palette.data(), length);
    if (!m_chunks.finish())
        fail(N_("CRC mismatch"));
    m_havePalette = true;
}

void PngReader::readTransparency()
{
    // A tRNS chunk that does not fit the image is ignored, like any damaged
    // ancillary chunk.
    const std::uint32_t length = m_chunks.length();
    // A second tRNS, one that comes before PLTE in a palette image, and any tRNS on a colour type
    // that already has alpha all leave fits false, so the chunk is skipped.
    bool fits = !m_haveTransparency;
    switch (m_colorType) {
    case 0:
        fits = fits && length == 2;
        break;
    case 2:
        fits = fits && length == 6;
        break;
    case 3:
        fits = fits && m_havePalette && length >= 1 && length <= m_palette.size() / 3;
        break;
    default:
        fits = false;
        break;
    }
    // 256 bytes are enough: a palette tRNS may not exceed the palette's entry count, which is at
    // most 256, and the other kinds are 2 or 6 bytes.
    std::array<std::uint8_t, 256> data{};
    if (fits)
        m_chunks.readData(data.data(), length);
    // finish() also skips an unread chunk body, so a tRNS that does not fit is passed over, and
    // one with a bad CRC is dropped.
    if (!m_chunks.finish() || !fits)
        return;
    m_haveTransparency = true;
    if (m_colorType == 3)
        m_paletteAlpha.assign(data.begin(), data.begin() + length);
    else
        // Below 16 bits only the key's low bits count, as for the samples.
        for (std::uint32_t i = 0; i < length / 2; ++i)
            m_colourKey[i] = static_cast<std::uint16_t>(Read16(data.data() + 2 * i) & ((1u << m_bitDepth) - 1));
}

void PngReader::passOverAncillary()
{
    const std::uint32_t type = m_chunks.type();
    // An unknown chunk that is marked critical cannot be passed over, so decoding stops.
    if (m_chunks.critical())
        fail(N_("damaged PNG file: unknown critical chunk %1"), {TypeName(type)});
    const bool counted = std::find(kCountedMetadata.begin(), kCountedMetadata.end(), type) != kCountedMetadata.end();
    // Only the six counted kinds add to the totals, and only when a single chunk is at most
    // kMaxCountedChunkBytes. Going over 1000 chunks or over kMaxMetadataBytes in total fails.
    if (counted && m_chunks.length() <= kMaxCountedChunkBytes) {
        ++m_metadataChunks;
        m_metadataBytes += m_chunks.length();
        if (m_metadataChunks > kMaxMetadataChunks || m_metadataBytes > kMaxMetadataBytes)
            fail(N_("too much metadata (over %1 MiB or over %2 chunks of text, colour profile or Exif data)"),
                 {std::to_string(kMaxMetadataBytes >> 20), std::to_string(kMaxMetadataChunks)});
    }
    // Not used, so a CRC mismatch here costs nothing: the chunk is skipped either way.
    (void)m_chunks.finish();
}

void PngReader::setUpDecoding()
{
    // Any 16-bit image becomes Rgba16. At 8 bits or less, alpha is needed when the colour type has
    // an alpha channel or a tRNS chunk was kept; otherwise three bytes per pixel suffice.
    if (m_bitDepth == 16)
        m_format = RowFormat::Rgba16;
    else if (m_colorType == 4 || m_colorType == 6 || m_haveTransparency)
        m_format = RowFormat::Rgba8;
    else
        m_format = RowFormat::Rgb8;
    planPasses();
    buildSampleTable();

    m_inflate = std::make_unique<inflate_state>();
    isal_inflate_init(m_inflate.get());
    // With the zlib wrapper on, a bad Adler-32 shows up as ISAL_INCORRECT_CHECKSUM in
    // checkInflateResult.
    m_inflate->crc_flag = ISAL_ZLIB; // checks the header and the Adler-32 too

    std::size_t rowBytes = 0;
    for (const Pass& pass : m_passes)
        rowBytes = std::max(rowBytes, pass.rowBytes);
    // Both buffers fit the widest pass plus its filter-type byte, and kUnfilterSlack bytes past
    // the end for Unfilter.
    m_row.assign(1 + rowBytes + kUnfilterSlack, 0);
    m_prior.assign(1 + rowBytes + kUnfilterSlack, 0);
    // Rows that are already in the delivered layout and are not interlaced go out straight from
    // m_row, so the expanded row is needed only in the other cases.
    if (m_interlaced || !rowsAreNative())
        m_expanded.assign(std::size_t{m_width} * OutputBytes(m_format), 0);
}

void PngReader::planPasses()
{
    const std::uint64_t bitsPerPixel = std::uint64_t{Channels(m_colorType)} * m_bitDepth;
    // The filter's pixel distance in whole bytes, never less than 1. It is 8 for 16-bit RGBA and 3
    // for 8-bit RGB; a 4-bit palette has 4 / 8 = 0 bits per byte, so it gets 1.
    m_filterBytesPerPixel = static_cast<unsigned>(std::max<std::uint64_t>(1, bitsPerPixel / 8));
    auto add = [&](const Adam7Step& step) {
        if (m_width <= step.firstX || m_height <= step.firstY)
            return; // an empty pass has no rows at all, not even filter-type bytes
        // Pixels of the pass in one row, rounded up. For width 10, pass 2 ({4, 0, 8, 8}) has (10 −
        // 4 + 7) / 8 = 1 pixel, and pass 1 has (10 + 7) / 8 = 2.
        const std::uint32_t width = (m_width - step.firstX + step.stepX - 1) / step.stepX;
        const std::uint32_t height = (m_height - step.firstY + step.stepY - 1) / step.stepY;
        // Bits rounded up to whole bytes: two 8-bit RGB pixels take (2·24 + 7) / 8 = 6 bytes.
        const std::size_t rowBytes = (std::uint64_t{width} * bitsPerPixel + 7) / 8;
        m_passes.push_back({step.firstX, step.firstY, step.stepX, step.stepY, width, height, rowBytes});
    };
    if (m_interlaced)
        std::for_each(kAdam7.begin(), kAdam7.end(), add);
    else
        add({0, 0, 1, 1});
}

void PngReader::buildSampleTable()
{
    // Fills the table only for palette images and for gray at 8 bits or less, the two cases
    // ExpandThroughTable serves. A palette entry without a tRNS value is opaque.
    if (m_colorType == 3) {
        const std::size_t entries = m_palette.size() / 3;
        for (std::size_t i = 0; i < 256; ++i) {
            auto& e = m_sampleTable[i];
            // An index past the palette's end shows as opaque black.
            if (i < entries)
                std::copy_n(m_palette.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, e.begin());
            e[3] = i < m_paletteAlpha.size() ? m_paletteAlpha[i] : 255;
        }
    } else if (m_colorType == 0 && m_bitDepth <= 8) {
        const unsigned maxSample = (1u << m_bitDepth) - 1;
        for (unsigned s = 0; s <= maxSample; ++s) {
            auto& e = m_sampleTable[s];
            // Scales gray up to 8 bits: at depth 2 maxSample is 3, so samples 1, 2 and 3 become
            // 85, 170 and 255. Only the sample equal to the key is transparent.
            e[0] = e[1] = e[2] = static_cast<std::uint8_t>(s * 255 / maxSample);
            e[3] = m_haveTransparency && s == m_colourKey[0] ? 0 : 255;
        }
    }
}

bool PngReader::rowsAreNative() const
{
    // Rows as stored are already in the delivered layout.
    return m_bitDepth == 8 && (m_colorType == 6 || (m_colorType == 2 && m_format == RowFormat::Rgb8));
}

bool PngReader::nextRow(DecodedRow& row)
{
    // The stop flag is checked once per row, so a stop takes effect between rows.
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        throw ConversionStopped();
    // After the last row, the remaining data is checked only once. Calls after that return false
    // without reading.
    if (m_pass == m_passes.size()) {
        if (!m_finished) {
            m_finished = true;
            finishImage();
        }
        return false;
    }
    const Pass& pass = m_passes[m_pass];
    // Filters that look at the row above see zeros at the top of each pass, because each Adam7
    // pass is filtered as its own small image.
    if (m_rowInPass == 0) // every pass starts below a row of zeros
        std::fill_n(m_prior.begin(), pass.rowBytes + 1, 0);
    inflateRow(m_row.data(), pass.rowBytes + 1);
    // m_row[0] is the filter-type byte; Unfilter rewrites the samples in place using the prior
    // row.
    if (!Unfilter(m_row[0], m_row.data() + 1, m_prior.data() + 1, pass.rowBytes, m_filterBytesPerPixel))
        fail(N_("damaged PNG file: unknown row filter"));

    // Maps the row back to picture coordinates: row 2 of pass 3 ({0, 4, 4, 8}) is y = 4 + 2·8 =
    // 20.
    row.y = pass.firstY + m_rowInPass * pass.stepY;
    row.firstX = pass.firstX;
    row.stepX = pass.stepX;
    row.samples = expandRow(m_row.data() + 1, pass);
    // After the swap, this row becomes the prior row for the next call. Returned samples that
    // point into it stay readable until the next call inflates into the other buffer.
    std::swap(m_row, m_prior);
    // An empty pass is never planned, so height is at least 1 and this count always reaches it.
    if (++m_rowInPass == pass.height) {
        m_rowInPass = 0;
        ++m_pass;
    }
    return true;
}

const std::uint8_t* PngReader::expandRow(const std::uint8_t* raw, const Pass& pass)
{
    // Non-interlaced native rows need no copy: the unfiltered bytes are already the delivered
    // layout.
    if (pass.stepX == 1 && rowsAreNative())
        return raw;
    const unsigned outBytes = OutputBytes(m_format);
    // Each pass writes only its own columns into the shared expanded row. Pixels written by
    // earlier passes stay in place between them.
    std::uint8_t* out = m_expanded.data() + std::size_t{pass.firstX} * outBytes;
    const std::size_t stride = std::size_t{pass.stepX} * outBytes;
    if (m_bitDepth == 16)
        Expand16(raw, pass.width, m_colorType, m_haveTransparency, m_colourKey, out, stride);
    else if ((m_colorType == 0 || m_colorType == 3) && outBytes == 3)
        ExpandThroughTable<3>(raw, pass.width, m_bitDepth, m_sampleTable, out, stride);
    else if (m_colorType == 0 || m_colorType == 3)
        ExpandThroughTable<4>(raw, pass.width, m_bitDepth, m_sampleTable, out, stride);
    else
        Expand8(raw, pass.width, m_colorType, m_format, m_colourKey, out, stride);
    return m_expanded.data();
}

void PngReader::inflateRow(std::uint8_t* out, std::size_t count)
{
    // Fills count bytes with decompressed data, feeding the inflater one IDAT chunk at a time as
    // its input runs out.
    while (count > 0) {
        // The inflater counts in 32 bits; rows of a very wide image go in parts.
        const auto part = static_cast<std::uint32_t>(std::min<std::size_t>(count, std::size_t{1} << 30));
        m_inflate->next_out = out;
        m_inflate->avail_out = part;
        while (m_inflate->avail_out > 0) {
            // If the stream has ended while the row still needs bytes, the image data is short.
            if (m_inflate->block_state == ISAL_BLOCK_FINISH)
                fail(N_("damaged PNG file: the image data is too short"));
            if (inflateStep())
                continue;
            // If the inflater made no progress although input remains, the data cannot be decoded.
            if (m_inflate->avail_in > 0)
                fail(N_("damaged PNG file: the image data cannot be decompressed"));
            // With no more image data: a non-IDAT chunk coming next means the data ran short
            // inside the file, while the end of the file means the file is cut off.
            if (!feedInflater()) {
                if (m_chunkPending)
                    fail(N_("damaged PNG file: the image data is too short"));
                m_chunks.failTruncated();
            }
        }
        out += part;
        count -= part;
    }
}

bool PngReader::inflateStep()
{
    // The inflater may hold decompressed bytes back, so it is asked first
    // and given more input only when it makes no progress without.
    const std::uint32_t inBefore = m_inflate->avail_in;
    const std::uint32_t outBefore = m_inflate->avail_out;
    const int result = isal_inflate(m_inflate.get());
    ClearUpperVectorState();
    checkInflateResult(result);
    // Progress means input was used or output was made. A finished stream also counts, so that
    // callers stop asking for more.
    return m_inflate->avail_in != inBefore || m_inflate->avail_out != outBefore
           || m_inflate->block_state == ISAL_BLOCK_FINISH;
}

bool PngReader::feedInflater()
{
    // Hands over the rest of the current IDAT's data. At the end of a chunk it checks the CRC and
    // moves on. A following chunk of another type ends the image data, and its header is kept as
    // pending for readChunksAfterImage.
    while (m_inImageData) {
        const auto bytes = m_chunks.data(std::numeric_limits<std::size_t>::max());
        if (!bytes.empty()) {
            // The inflater's input pointer is not const, so the cast is needed here.
            m_inflate->next_in = const_cast<std::uint8_t*>(bytes.data()); // only read
            m_inflate->avail_in = static_cast<std::uint32_t>(bytes.size());
            return true;
        }
        if (!m_chunks.finish())
            fail(N_("CRC mismatch"));
        if (!m_chunks.next()) {
            m_inImageData = false;
        } else if (m_chunks.type() != kIDAT) {
            m_inImageData = false;
            m_chunkPending = true;
        }
    }
    return false;
}

void PngReader::checkInflateResult(int result) const
{
    // These three results mean the inflater stopped for lack of input or output space, so they are
    // not errors.
    switch (result) {
    case ISAL_DECOMP_OK:
    case ISAL_END_INPUT:
    case ISAL_OUT_OVERFLOW:
        return;
    case ISAL_INCORRECT_CHECKSUM:
        fail(N_("damaged PNG file: checksum mismatch in the image data"));
    default:
        fail(N_("damaged PNG file: invalid compressed image data"));
    }
}

void PngReader::finishImage()
{
    // Runs after the last row has been delivered. Only a file cut short is forgiven; a bad CRC, a
    // bad checksum or a misplaced chunk still fails.
    try {
        finishCompressedStream();
        readChunksAfterImage();
    } catch (const TruncatedPng&) {
        // A file cut short after its image data still gives its picture.
    }
}

void PngReader::finishCompressedStream()
{
    // Reads on to the end of the compressed data, so that its checksum is
    // checked. Data beyond what the image needs is ignored, as is a stream
    // whose end is missing: the picture is whole either way.
    std::array<std::uint8_t, 64> surplus{};
    // Inflates into a 64-byte scratch buffer until the stream ends, so that its Adler-32 gets
    // checked. Any output at all is surplus data and ends the check early, as does a stall with
    // input left or no more IDAT data.
    while (m_inflate->block_state != ISAL_BLOCK_FINISH) {
        m_inflate->next_out = surplus.data();
        m_inflate->avail_out = surplus.size();
        if (inflateStep()) {
            if (m_inflate->avail_out != surplus.size())
                return;
        } else if (m_inflate->avail_in > 0 || !feedInflater()) {
            return;
        }
    }
}

void PngReader::readChunksAfterImage()
{
    // The rest of the image data and IDAT chunks right after it: passed over.
    while (m_inImageData) {
        if (!m_chunks.finish())
            fail(N_("CRC mismatch"));
        if (!m_chunks.next())
            return;
        if (m_chunks.type() != kIDAT) {
            m_inImageData = false;
            m_chunkPending = true;
        }
    }
    for (;;) {
        // A pending header from the image-data loop is handled first, before the next chunk is
        // read.
        if (!m_chunkPending && !m_chunks.next())
            return; // no end chunk: the picture is whole all the same
        m_chunkPending = false;
        switch (m_chunks.type()) {
        case kIEND:
            if (m_chunks.length() != 0)
                fail(N_("damaged PNG file: invalid end chunk"));
            if (!m_chunks.finish())
                fail(N_("CRC mismatch"));
            return;
        case kIDAT:
            // Any IDAT after another chunk has come between is rejected.
            fail(N_("damaged PNG file: image data chunks are not consecutive"));
        case kIHDR:
            fail(N_("damaged PNG file: a second header chunk"));
        case kPLTE:
            // Too late to change the picture; out of place, but harmless.
            if (!m_chunks.finish())
                fail(N_("CRC mismatch"));
            break;
        default:
            passOverAncillary();
            break;
        }
    }
}

// Passes the defect to the chunk reader, which raises the error.
void PngReader::fail(const char* defect, std::vector<std::string> args) const
{
    m_chunks.fail(defect, std::move(args));
}

} // namespace vexelto::imaging::detail
