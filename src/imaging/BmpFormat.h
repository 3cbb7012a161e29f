#pragma once

// Layout of the BMP files we write: 14-byte file header, 40-byte
// BITMAPINFOHEADER, a 256-entry colour table for 8 bits, bottom-up rows padded
// to 4 bytes, no compression. Internal.

#include "imaging/Imaging.h"

#include <cstddef>
#include <cstdint>

namespace vexelto::imaging::detail {

// The file header and the 40-byte info header.
constexpr std::size_t kBmpHeaderBytes = 14 + 40;

struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    std::uint64_t stride = 0;      // bytes per row, padding included
    std::uint64_t pixelOffset = 0; // headers and colour table
    std::uint64_t fileSize = 0;    // may exceed what the format can hold

    bool fitsFormat() const;
    std::uint64_t rowOffset(std::uint32_t topDownRow) const
    {
        return pixelOffset + std::uint64_t{height - 1 - topDownRow} * stride;
    }
};

BmpLayout MakeBmpLayout(std::uint32_t width, std::uint32_t height, PixelFormat format);

// Fills the two headers: the first kBmpHeaderBytes bytes of the file.
void WriteBmpHeaders(std::uint8_t* file, const BmpLayout& layout);

} // namespace vexelto::imaging::detail
