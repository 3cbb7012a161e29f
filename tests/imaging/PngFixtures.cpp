/*
 * Builds PNG files in memory for the tests and takes them apart again. MakePng draws samples from
 * a seeded Random, packs them into rows with RowWriter and passes rows, palette and transparency
 * to Encode, which runs libspng's encoder, so the same kind and seed always give the same bytes.
 * SplitChunks, JoinChunks and FixChunkCrc let a test cut a file into chunks, edit them and
 * reassemble it with fresh CRCs. Deflate and Inflate unpack and repack image data with zlib. The
 * path-taking functions at the end open a PngFile and forward to the library call of the same
 * name.
 */
#include "PngFixtures.h"

#include "engine/PngFile.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vexelto::imaging::testing {

namespace {

// Deterministic generator built on a linear congruential step over 32-bit state, so a seed
// reproduces the same sequence on every platform.
class Random {
public:
    // The seed is multiplied and offset before use so that neighbouring small seeds start from
    // well separated states; unsigned arithmetic wraps modulo 2^32.
    explicit Random(std::uint32_t seed)
        : m_state(seed * 2654435761u + 1)
    {
    }
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat with short periods in a power-of-two generator like
        // this, leaving 24-bit results from 0 to 16777215.
        return m_state >> 8;
    }
    // Uses the remainder, so n must be non-zero; with 24-bit results, below(65536) still reaches
    // every 16-bit sample.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint32_t m_state;
};

// Samples per pixel for each PNG colour type: gray and palette index 1, gray plus alpha 2, RGB 3;
// any other value, here type 6 RGBA, counts 4.
unsigned Channels(std::uint8_t colorType)
{
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

// Packs samples into PNG rows (MSB first below 8 bits, host-endian at 16).
class RowWriter {
public:
    // Row length rounds bits up to whole bytes, for example width 13, gray, depth 2 gives
    // (13*1*2+7)/8 = 4 bytes; rows carry no filter-type byte, and the buffer starts zeroed because
    // sub-byte samples are ORed in.
    RowWriter(const PngKind& kind, std::vector<std::uint8_t>& out)
        : m_depth(kind.bitDepth)
        , m_rowBytes((std::size_t{kind.width} * Channels(kind.colorType) * kind.bitDepth + 7) / 8)
        , m_out(out)
    {
        out.assign(m_rowBytes * kind.height, 0);
    }
    // sampleIndex counts samples from the row's start (pixel times channels plus channel); value
    // must fit the bit depth, since sub-byte writes OR it in unmasked.
    void put(std::size_t row, std::size_t sampleIndex, std::uint32_t value)
    {
        std::uint8_t* base = m_out.data() + row * m_rowBytes;
        if (m_depth == 16) {
            auto v = static_cast<std::uint16_t>(value);
            std::memcpy(base + sampleIndex * 2, &v, 2);
        } else if (m_depth == 8) {
            base[sampleIndex] = static_cast<std::uint8_t>(value);
        } else {
            const std::size_t bit = sampleIndex * m_depth;
            // Most significant bits first: at depth 2, sample 0 shifts by 6 and sample 3 (bit 6)
            // by 0, so four samples fill one byte left to right.
            const unsigned shift = 8 - m_depth - bit % 8;
            base[bit / 8] |= static_cast<std::uint8_t>(value << shift);
        }
    }

private:
    unsigned m_depth;
    std::size_t m_rowBytes;
    // Refers to the caller's vector, which must outlive the writer.
    std::vector<std::uint8_t>& m_out;
};

// Turns packed rows into a complete PNG in memory; a null plte or trns leaves that chunk out,
// filter -1 lets libspng choose per row and 0 to 4 forces one filter; throws std::runtime_error
// with libspng's message on failure.
std::vector<std::uint8_t> Encode(const spng_ihdr& ihdr, const spng_plte* plte, const spng_trns* trns,
                                 const std::vector<std::uint8_t>& samples, int filter = -1)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // libspng's filter-choice flags are consecutive bits in filter-number order starting at none,
    // so shifting the none flag by the filter number selects exactly that filter.
    if (filter >= 0)
        spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE << filter);
    // The spng_set_* calls take non-const pointers, so local copies are handed over and the
    // caller's structures stay as they were.
    spng_ihdr header = ihdr;
    spng_set_ihdr(ctx, &header);
    if (plte) {
        spng_plte copy = *plte;
        spng_set_plte(ctx, &copy);
    }
    if (trns) {
        spng_trns copy = *trns;
        spng_set_trns(ctx, &copy);
    }
    // FINALIZE writes the closing chunk, so the buffer holds a whole file.
    int error = spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    // The buffer is only requested when encoding succeeded; if fetching it fails, buffer stays
    // null and error carries the reason.
    void* buffer = error ? nullptr : spng_get_png_buffer(ctx, &length, &error);
    // The context is freed before the throw so neither path leaks it; the fetched buffer is
    // separate memory that the caller releases with free once it is copied.
    spng_ctx_free(ctx);
    if (!buffer)
        throw std::runtime_error(std::string("test PNG encoding failed: ") + spng_strerror(error));
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    std::free(buffer);
    return png;
}

// Alpha that hits both ends often and everything between now and then.
std::uint32_t RandomAlpha(Random& random, std::uint32_t max)
{
    // One draw in four gives 0, one gives max, the other two a uniform value in 0..max, so fully
    // transparent and fully opaque pixels turn up often.
    switch (random.below(4)) {
    case 0:
        return 0;
    case 1:
        return max;
    default:
        return random.below(max + 1);
    }
}

} // namespace

// Label for test traces, built only from these fields: a 2-bit interlaced palette image with
// palette alpha and filter 4 forced reads type3_2bit_palalpha_adam7_filter4; width and height are
// not in it.
std::string PngKind::name() const
{
    std::string n = "type" + std::to_string(colorType) + "_" + std::to_string(bitDepth) + "bit";
    if (transparency == Transparency::Key)
        n += "_key";
    if (transparency == Transparency::PaletteAlpha)
        n += "_palalpha";
    if (interlaced)
        n += "_adam7";
    if (filter >= 0)
        n += "_filter" + std::to_string(filter);
    return n;
}

// Palette entries are drawn first, then samples in row, pixel and channel order, so inserting any
// draw shifts every later value and changes the picture for that seed.
std::vector<std::uint8_t> MakePng(const PngKind& kind, std::uint32_t seed)
{
    Random random(seed);
    // Largest sample at the depth, 15 at depth 4 or 65535 at depth 16; for palette images it is
    // also the largest index drawn.
    const std::uint32_t maxSample = (1u << kind.bitDepth) - 1;
    const unsigned channels = Channels(kind.colorType);
    const bool hasAlpha = kind.colorType == 4 || kind.colorType == 6;

    // Compression and filter method 0 are the only ones PNG defines; interlace method 1 is Adam7.
    spng_ihdr ihdr{kind.width, kind.height, kind.bitDepth, kind.colorType, 0, 0,
                   static_cast<std::uint8_t>(kind.interlaced ? 1 : 0)};
    spng_plte plte{};
    spng_trns trns{};
    if (kind.colorType == 3) {
        // A full palette for the depth, 2 entries at depth 1 and 256 at depth 8, so every index up
        // to maxSample is valid; all entries start opaque.
        plte.n_entries = 1u << kind.bitDepth;
        for (std::uint32_t i = 0; i < plte.n_entries; ++i)
            plte.entries[i] = {static_cast<std::uint8_t>(random.below(256)),
                               static_cast<std::uint8_t>(random.below(256)),
                               static_cast<std::uint8_t>(random.below(256)), 255};
        if (kind.transparency == Transparency::PaletteAlpha) {
            // Shorter than the palette: the entries after it stay opaque.
            trns.n_type3_entries = plte.n_entries > 2 ? plte.n_entries - 1 : plte.n_entries;
            for (std::uint32_t i = 0; i < trns.n_type3_entries; ++i)
                trns.type3_alpha[i] = static_cast<std::uint8_t>(i == 0 ? 0 : i == 1 ? 128 : RandomAlpha(random, 255));
        }
    }

    std::vector<std::uint8_t> samples;
    RowWriter writer(kind, samples);
    // Channel values of pixel (0,0), kept to copy into later pixels and to become the colour key.
    std::vector<std::uint32_t> first(channels);
    for (std::uint32_t y = 0; y < kind.height; ++y)
        for (std::uint32_t x = 0; x < kind.width; ++x)
            for (unsigned c = 0; c < channels; ++c) {
                // Only types 4 and 6 have a last alpha channel; alpha is drawn with RandomAlpha
                // and is never replaced by the copy below.
                const bool alpha = hasAlpha && c == channels - 1;
                std::uint32_t value = alpha ? RandomAlpha(random, maxSample) : random.below(maxSample + 1);
                // Every third pixel repeats the first: the colour key must match often.
                if (x % 3 == 1 && !alpha)
                    value = first[c];
                // Pixel (0,0) has x 0, so it is never a copy itself; pixels 1, 4, 7 and so on of
                // every row then repeat it.
                if (x == 0 && y == 0)
                    first[c] = value;
                writer.put(y, std::size_t{x} * channels + c, value);
            }

    const bool key = kind.transparency == Transparency::Key;
    // The key equals pixel (0,0), so at width 13 pixels 0, 1, 4, 7 and 10 of the first row, and 1,
    // 4, 7 and 10 of every later row, match it.
    if (key && kind.colorType == 0)
        trns.gray = static_cast<std::uint16_t>(first[0]);
    if (key && kind.colorType == 2) {
        trns.red = static_cast<std::uint16_t>(first[0]);
        trns.green = static_cast<std::uint16_t>(first[1]);
        trns.blue = static_cast<std::uint16_t>(first[2]);
    }
    // Both a colour key and palette alpha need a tRNS chunk; the palette is passed only for type
    // 3.
    const bool withTrns = kind.transparency != Transparency::None;
    return Encode(ihdr, kind.colorType == 3 ? &plte : nullptr, withTrns ? &trns : nullptr, samples, kind.filter);
}

// rgba must hold width*height*4 bytes.
std::vector<std::uint8_t> MakeRgbaPng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba)
{
    spng_ihdr ihdr{width, height, 8, 6, 0, 0, 0};
    return Encode(ihdr, nullptr, nullptr, rgba);
}

std::vector<std::uint8_t> MakeRgb16Png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint16_t>& rgb)
{
    std::vector<std::uint8_t> samples(rgb.size() * 2); // libspng takes 16-bit samples in host order
    std::memcpy(samples.data(), rgb.data(), samples.size());
    spng_ihdr ihdr{width, height, 16, 2, 0, 0, 0};
    return Encode(ihdr, nullptr, nullptr, samples);
}

// Returns 52 kinds: gray at five depths with and without key (20), RGB with and without key plus
// gray-alpha and RGBA at 8 and 16 bits (16), and palette at four depths with and without alpha
// (16), each plain and interlaced; size and filter keep their defaults.
std::vector<PngKind> AllPngKinds()
{
    std::vector<PngKind> kinds;
    auto add = [&](std::uint8_t type, std::uint8_t depth, Transparency t) {
        for (bool interlaced : {false, true}) {
            PngKind k;
            k.colorType = type;
            k.bitDepth = depth;
            k.transparency = t;
            k.interlaced = interlaced;
            kinds.push_back(k);
        }
    };
    for (std::uint8_t depth : {1, 2, 4, 8, 16}) {
        add(0, depth, Transparency::None);
        add(0, depth, Transparency::Key);
    }
    for (std::uint8_t depth : {8, 16}) {
        add(2, depth, Transparency::None);
        add(2, depth, Transparency::Key);
        add(4, depth, Transparency::None);
        add(6, depth, Transparency::None);
    }
    for (std::uint8_t depth : {1, 2, 4, 8}) {
        add(3, depth, Transparency::None);
        add(3, depth, Transparency::PaletteAlpha);
    }
    return kinds;
}

std::vector<std::uint8_t> MakeSingleIdatPng(std::uint32_t width, std::uint32_t height)
{
    // IHDR is laid out by hand: width and height big-endian, and bytes 10 to 12 (compression,
    // filter, interlace) left 0.
    std::vector<std::uint8_t> ihdr(13, 0);
    for (int i = 0; i < 4; ++i) {
        ihdr[std::size_t(i)] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[std::size_t(4 + i)] = std::uint8_t(height >> (24 - 8 * i));
    }
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    // Each row is a filter byte 0 (none) plus three zero bytes per pixel: width 2 and height 3
    // give 21 bytes of black.
    const std::vector<std::uint8_t> raw((std::size_t{width} * 3 + 1) * height, 0);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // Level 0 makes zlib emit stored blocks, so the IDAT is about as large as the raw rows.
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 0) != Z_OK)
        throw std::runtime_error("test PNG compression failed");
    packed.resize(packedSize);
    return JoinChunks({{"IHDR", ihdr}, {"IDAT", packed}, {"IEND", {}}});
}

// Skips the 8-byte signature without checking it; each chunk takes 12 + length bytes, CRCs are
// neither checked nor kept, fewer than 12 trailing bytes are ignored and a length reaching past
// the end throws.
std::vector<Chunk> SplitChunks(const std::vector<std::uint8_t>& png)
{
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16)
                                   | (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (at + 12 + length > png.size())
            throw std::runtime_error("test PNG cut inside a chunk");
        chunks.push_back({std::string(png.begin() + long(at + 4), png.begin() + long(at + 8)),
                          std::vector<std::uint8_t>(png.begin() + long(at + 8), png.begin() + long(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

std::vector<std::uint8_t> JoinChunks(const std::vector<Chunk>& chunks)
{
    // PNG signature.
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& chunk : chunks) {
        const std::size_t at = png.size();
        const auto length = static_cast<std::uint32_t>(chunk.data.size());
        for (int i = 0; i < 4; ++i)
            png.push_back(std::uint8_t(length >> (24 - 8 * i)));
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        // Placeholder for the CRC, filled in on the next line from the length just written; the
        // type goes in as given, so it needs four characters for the layout to hold.
        png.insert(png.end(), 4, 0);
        FixChunkCrc(png, at);
        // Flipping the low bit of the last CRC byte leaves the chunk well formed but its CRC
        // wrong.
        if (chunk.wrongCrc)
            png.back() ^= 1;
    }
    return png;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> stream(size);
    // Level 9; the result is a complete zlib stream with header and Adler-32 checksum.
    if (compress2(stream.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK)
        throw std::runtime_error("test PNG compression failed");
    stream.resize(size);
    return stream;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream)
{
    z_stream z{};
    inflateInit(&z);
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> buffer(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    // Inflates through a 64 KiB window, appending what each call produced, until the stream ends
    // or zlib reports anything else; input that stops before the stream's end throws, bytes after
    // it are ignored.
    while (result == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = uInt(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        raw.insert(raw.end(), buffer.data(), z.next_out);
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("test PNG decompression failed");
    return raw;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write reports a failed open as well as a failed write.
    if (!out)
        throw std::runtime_error("cannot write test file " + path);
}

// chunkOffset must point at a chunk's length field, with the whole chunk present; the CRC covers
// type and data, not the length, and is stored big-endian after the data.
void FixChunkCrc(std::vector<std::uint8_t>& png, std::size_t chunkOffset)
{
    const std::uint32_t length = (std::uint32_t{png[chunkOffset]} << 24) | (std::uint32_t{png[chunkOffset + 1]} << 16)
                                 | (std::uint32_t{png[chunkOffset + 2]} << 8) | png[chunkOffset + 3];
    const std::size_t crcAt = chunkOffset + 8 + length;
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + chunkOffset + 4, length + 4));
    for (int i = 0; i < 4; ++i)
        png[crcAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

PngHeader ReadPngHeader(const std::string& path)
{
    // Qualified with imaging:: so the call reaches the library function taking the open file, not
    // this wrapper of the same name.
    PngFile file(path);
    return imaging::ReadPngHeader(file);
}

Bitmap DecodeComposited(const std::string& path, const ConvertOptions& options)
{
    PngFile file(path);
    return imaging::DecodeComposited(file, options);
}

std::vector<std::uint8_t> ConvertPngToBmp(const std::string& path, const ConvertOptions& options)
{
    PngFile file(path);
    return imaging::ConvertPngToBmp(file, options);
}

void ConvertPngFile(const std::string& path, const ConvertOptions& options, BmpDestination& destination)
{
    PngFile file(path);
    imaging::ConvertPngFile(file, options, destination);
}

std::optional<Bitmap> DecodePreview(const std::string& path, const PreviewOptions& options, std::stop_token stop)
{
    PngFile file(path);
    // stop is passed through, so a test can cancel the preview.
    return imaging::DecodePreview(file, options, stop);
}

} // namespace vexelto::imaging::testing
