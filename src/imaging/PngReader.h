#pragma once

// Row-by-row PNG decoding: our own chunk reader, ISA-L's streaming inflate,
// row filters and sample expansion. Internal to the imaging library.

#include "imaging/ByteSource.h"
#include "imaging/PngChunks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct inflate_state;

namespace vexelto::imaging::detail {

// The sample layout rows are delivered in.
enum class RowFormat : std::uint8_t {
    Rgb8,   // no transparency at all: R, G, B bytes
    Rgba8,  // R, G, B, A bytes (alpha channel, tRNS key or palette alpha)
    Rgba16, // R, G, B, A host-endian 16-bit samples
};

// One decoded row. For interlaced images a row arrives once per pass and only
// the pixels x = firstX, firstX + stepX, … are valid in it.
struct DecodedRow {
    std::uint32_t y = 0;
    std::uint32_t firstX = 0;
    std::uint32_t stepX = 1;
    const std::uint8_t* samples = nullptr;
};

// Metadata is never kept, only passed over; these bounds on text, colour
// profile and Exif chunks stay as they were when a decoder kept them.
// Larger single chunks are passed over uncounted.
constexpr std::size_t kMaxCountedChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxMetadataBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxMetadataChunks = 1000;

// The signature and the header chunk.
constexpr std::size_t kPngHeaderBytes = 8 + 8 + 13 + 4;
// Files are read in blocks of this size.
constexpr std::size_t kFileReadBytes = std::size_t{64} << 10;

class PngReader {
public:
    // Reads the signature and the header chunk, and nothing more; throws
    // ImagingError naming the source for anything but a sound PNG header.
    explicit PngReader(std::unique_ptr<ByteSource> source);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Most bytes a reader holds while decoding an image of this width, a file
    // read buffer of kFileReadBytes included.
    static std::uint64_t WorkingBytes(std::uint32_t width);

    const std::string& name() const { return m_source->name(); }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    bool interlaced() const { return m_interlaced; }

    // Reads the chunks before the image data and sets up decoding; then
    // rowFormat() is known and nextRow gives the rows.
    void start();
    RowFormat rowFormat() const { return m_format; }
    // The next row; its samples stay valid until the next call. False after
    // the last row, once the rest of the file has been checked. Throws
    // ConversionStopped once stop (see stopWhen) holds true.
    bool nextRow(DecodedRow& row);
    void stopWhen(const std::atomic<bool>* stop) { m_stop = stop; }

    // Back to the start of the same input for another pass; start() comes
    // next. Throws ImagingError when the header is no longer the same.
    void rewind();

    [[noreturn]] void fail(const char* defect, std::vector<std::string> args = {}) const;

private:
    PngReader& operator=(PngReader&&);

    struct Pass {
        std::uint32_t firstX, firstY, stepX, stepY, width, height;
        std::size_t rowBytes; // without the filter-type byte
    };

    void readHeader();
    void readChunksBeforeImage();
    void readPalette();
    void readTransparency();
    void passOverAncillary();
    void setUpDecoding();
    void planPasses();
    void buildSampleTable();
    bool rowsAreNative() const;

    void inflateRow(std::uint8_t* out, std::size_t count);
    bool inflateStep();
    bool feedInflater();
    void checkInflateResult(int result) const;
    const std::uint8_t* expandRow(const std::uint8_t* raw, const Pass& pass);

    void finishImage();
    void finishCompressedStream();
    void readChunksAfterImage();

    std::unique_ptr<ByteSource> m_source;
    ChunkReader m_chunks;

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint8_t m_bitDepth = 0;
    std::uint8_t m_colorType = 0;
    bool m_interlaced = false;
    RowFormat m_format = RowFormat::Rgb8;

    std::vector<std::uint8_t> m_palette; // R, G, B per entry
    bool m_havePalette = false;
    bool m_haveTransparency = false;
    std::vector<std::uint8_t> m_paletteAlpha;
    std::array<std::uint16_t, 3> m_colourKey{}; // gray in [0], or R, G, B
    std::size_t m_metadataChunks = 0;
    std::uint64_t m_metadataBytes = 0;

    // Every sample value of an image with at most 8 bits per pixel and one
    // channel (gray or palette index) as R, G, B, A.
    std::array<std::array<std::uint8_t, 4>, 256> m_sampleTable{};

    std::unique_ptr<inflate_state> m_inflate;
    bool m_inImageData = false; // the chunk reader is inside an IDAT chunk
    bool m_chunkPending = false; // a chunk's header was read but not handled

    std::vector<Pass> m_passes;
    std::size_t m_pass = 0;
    std::uint32_t m_rowInPass = 0;
    unsigned m_filterBytesPerPixel = 1;
    std::vector<std::uint8_t> m_row; // filter-type byte, then the samples
    std::vector<std::uint8_t> m_prior;
    std::vector<std::uint8_t> m_expanded;
    bool m_finished = false;
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace vexelto::imaging::detail
