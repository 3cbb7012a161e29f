#pragma once

// 32-bit rows that keep the picture's own alpha, not drawn over anything.
// Internal.
//
// Each pixel is stored B, G, R, A with its colour as the file gives it
// (straight, not multiplied by alpha): an opaque picture gets alpha 255, a
// palette picture the alpha of its tRNS entries (255 beyond them), a colour
// key alpha 0 on pixels of exactly that colour, which keep their colour.
// 16-bit samples are rounded to 8 bits: (v + 128) / 257, which is
// round(v · 255 / 65535), the rule compositing uses too.

#include "imaging/PngReader.h"

#include <cstdint>

namespace vexelto::imaging::detail {

// Writes the valid pixels of row (x = firstX, firstX + stepX, …) into dst,
// 4 bytes a pixel, its first pixel at dst.
void StraightAlphaRow(RowFormat format, const DecodedRow& row, std::uint32_t width, std::uint8_t* dst);

} // namespace vexelto::imaging::detail
