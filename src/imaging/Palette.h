#pragma once

// Reduction of a composited bitmap to 8 or 4 bits per pixel. Internal.

#include "imaging/BmpFormat.h"
#include "imaging/Imaging.h"

#include <cstdint>
#include <vector>

namespace vexelto::imaging::detail {

// A composited picture as the reduction reads it: top-down rows of B, G, R
// bytes, width * 3 bytes each.
struct BgrImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* pixels = nullptr;

    BgrImage(std::uint32_t w, std::uint32_t h, const std::uint8_t* p) : width(w), height(h), pixels(p) {}
    BgrImage(const Bitmap& bitmap) : width(bitmap.width), height(bitmap.height), pixels(bitmap.bgr.data()) {}
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The image's own colours, sorted, when there are at most 256 of them.
bool CollectExactPalette(const BgrImage& bitmap, std::vector<Rgb>& palette);

// An adaptive palette of at most maxColours entries: Wu's variance-minimising
// box cuts on a coarse histogram, then a few k-means rounds over the pixels.
std::vector<Rgb> AdaptivePalette(const BgrImage& bitmap, unsigned maxColours);

// Writes the colour table and the rows of indices (8 or 4 bits, padding
// zeroed) into a BMP file buffer laid out by layout: exact colours when the
// image has no more than the table holds (256 or 16), else an adaptive
// palette of that many, optionally with serpentine error diffusion
// (Floyd–Steinberg weights) that is held back in flat and busy areas.
void WriteIndexedImage(const BgrImage& bitmap, Dither dither, std::uint8_t* file, const BmpLayout& layout);

// Bytes the reduction holds besides the bitmap and the BMP file.
std::uint64_t IndexedWorkingBytes(std::uint32_t width, std::uint16_t bitsPerPixel);

} // namespace vexelto::imaging::detail
