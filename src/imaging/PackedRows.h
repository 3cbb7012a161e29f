#pragma once

// Composited rows stored as 16-bit or 1-bit BMP pixels, a row at a time, so
// these kinds stream like 24 and 32 bits. Internal.
//
// 16 bits, per channel of max + 1 levels (31 or 63): the nearest level,
//   code = (c · max + 127) / 255, read back as widen(code) = (code · 255 +
//   max / 2) / max. R5G6B5 stores r << 11 | g << 5 | b, X1R5G5B5 r << 10 |
//   g << 5 | b (top bit 0), little-endian.
// 1 bit: luma L = 77 R + 150 G + 29 B (0 to 65280, Rec. 601 weights in
//   1/256); white (index 1) when L ≥ 32768, that is luma ≥ 128, else black.
// Error diffusion (Floyd–Steinberg weights 7, 3, 5, 1 over 16, serpentine:
//   rows counted from the top, even rows left to right, odd rows right to
//   left) works in integers: errors collect in sixteenths, and a pixel takes
//   floor((collected + 8) / 16). 16 bits: want = clamp(c + taken, 0, 255),
//   code as above, error = want − widen(code). 1 bit: want = L + taken (not
//   clamped), white when want ≥ 32768, error = want − (white ? 65280 : 0).

#include "imaging/Imaging.h"

#include <cstdint>
#include <vector>

namespace vexelto::imaging::detail {

class PackedRows {
public:
    // format: pf1bit, pf15bit or pf16bit.
    PackedRows(PixelFormat format, Dither dither, std::uint32_t width);

    static bool Packs(PixelFormat format);

    // With error diffusion rows must come whole (firstX 0, stepX 1), top
    // to bottom, each once; without, pixels are stored each on its own.
    bool diffuses() const { return m_diffuse; }

    // Stores the pixels x = firstX, firstX + stepX, … of bgr (B, G, R bytes
    // a pixel) into the stored row dst, leaving its other pixels and its
    // padding as they are.
    void pack(const std::uint8_t* bgr, std::uint32_t firstX, std::uint32_t stepX, std::uint8_t* dst);

    // Bytes an instance holds.
    static std::uint64_t WorkingBytes(PixelFormat format, Dither dither, std::uint32_t width);

private:
    void packPlain(const std::uint8_t* bgr, std::uint32_t firstX, std::uint32_t stepX, std::uint8_t* dst) const;
    void packDiffused(const std::uint8_t* bgr, std::uint8_t* dst);
    unsigned channels() const { return m_format == PixelFormat::pf1bit ? 1 : 3; }

    PixelFormat m_format;
    bool m_diffuse;
    std::uint32_t m_width;
    std::uint32_t m_row = 0;
    // Errors in sixteenths for this row and the next, per channel, with one
    // pixel of margin on each side.
    std::vector<std::int32_t> m_current, m_next;
};

} // namespace vexelto::imaging::detail
