#pragma once

// Row-by-row PNG decoding with libspng. Internal to the imaging library.

#include "imaging/InputFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct spng_ctx;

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

// Ancillary chunks are only parsed, never used; these bounds keep a hostile
// text or profile chunk from holding much memory.
constexpr std::size_t kMaxChunkBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxChunkCacheBytes = std::size_t{8} << 20;

class PngReader {
public:
    // Opens the file and reads everything up to the image data; throws
    // ImagingError naming the file for anything that is not a sound PNG header.
    explicit PngReader(const std::string& path);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    bool interlaced() const { return m_interlaced; }
    RowFormat rowFormat() const { return m_format; }
    std::size_t rowBytes() const;

    // Starts decoding; then call nextRow until it returns false.
    void start();
    // Decodes the next row into rowBuffer (rowBytes() long).
    bool nextRow(std::uint8_t* rowBuffer, DecodedRow& row);

    [[noreturn]] void fail(const std::string& defect) const;
    [[noreturn]] void failWith(int spngError) const;

private:
    void checkTrailer() const;

    struct FreeContext {
        void operator()(spng_ctx* ctx) const;
    };

    std::string m_path;
    // Owned by smart pointers so a constructor that throws frees them too;
    // the context is freed before the file it reads.
    FilePtr m_file;
    std::unique_ptr<spng_ctx, FreeContext> m_ctx;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    bool m_interlaced = false;
    bool m_imageDone = false;
    bool m_finished = false;
    RowFormat m_format = RowFormat::Rgba8;
};

} // namespace vexelto::imaging::detail
