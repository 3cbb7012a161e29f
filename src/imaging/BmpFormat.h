#pragma once

// Layout of the BMP files we write: the 14-byte file header, an info header,
// bit masks or a colour table where the kind has them, then rows padded to 4
// bytes, bottom-up unless asked for top-down, never compressed. Internal.
//
//   kind                 info header   compression    after the header
//   1, 4, 8 bits         40 bytes      BI_RGB         2, 16, 256 colours
//   15 bits (X1R5G5B5)   40 bytes      BI_RGB         (BI_RGB 16-bit is 5-5-5)
//   16 bits (R5G6B5)     40 bytes      BI_BITFIELDS   the R, G, B masks
//   24, 32 bits          40 bytes      BI_RGB         (32: fourth byte 255)
//   32 bits, alpha kept  124 (V5)      BI_BITFIELDS   masks in the header, sRGB

#include "imaging/Imaging.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexelto::imaging::detail {

struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    bool topDown = false;
    std::uint32_t infoHeaderBytes = 40;
    bool bitFields = false;                // BI_BITFIELDS with masks (R, G, B, A)
    std::array<std::uint32_t, 4> masks{};
    std::uint32_t colours = 0;             // entries of the colour table
    std::uint64_t stride = 0;      // bytes per row, padding included
    std::uint64_t pixelOffset = 0; // headers, masks and colour table
    std::uint64_t fileSize = 0;    // may exceed what the format can hold

    bool fitsFormat() const;
    // The file header, the info header and masks written after it.
    std::uint64_t headerBytes() const;
    std::uint64_t colourTableOffset() const { return pixelOffset - std::uint64_t{colours} * 4; }
    std::uint64_t rowOffset(std::uint32_t topDownRow) const
    {
        const std::uint32_t stored = topDown ? topDownRow : height - 1 - topDownRow;
        return pixelOffset + std::uint64_t{stored} * stride;
    }
};

BmpLayout MakeBmpLayout(std::uint32_t width, std::uint32_t height, const ConvertOptions& options);

// Whether the kind holds the whole picture (a palette made for it).
bool IsIndexed(PixelFormat format);
// Whether the kind stores the picture's own alpha.
bool KeepsAlpha(const ConvertOptions& options);

// Fills the headers and masks (the first headerBytes() bytes of the file)
// and, for 1 bit, the fixed colour table: black, then white.
void WriteBmpHeaders(std::uint8_t* file, const BmpLayout& layout);

} // namespace vexelto::imaging::detail
