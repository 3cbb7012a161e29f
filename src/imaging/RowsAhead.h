#pragma once

// The composited rows of a picture, in order, decoded a few rows ahead of
// the work on them on a thread of their own, so that decoding overlaps that
// work. Internal.

#include "imaging/Composite.h"
#include "imaging/PngReader.h"

#include <cstdint>
#include <functional>

namespace vexelto::imaging::detail {

using CompositedRowVisit = std::function<void(const std::uint8_t* bgr)>;

// Below this many pixels a thread costs more than it saves.
constexpr std::uint64_t kPixelsForAThread = std::uint64_t{1} << 20;

// Starts the reader, decodes every row of its (not interlaced) picture and
// composites it over the background, then calls visit with the row's B, G,
// R bytes, top to bottom. From pixelsForAThread on, the rows are decoded on
// a thread of their own, at most a few blocks ahead. A failure on either
// side ends both and is thrown here.
void ForEachCompositedRow(PngReader& reader, const Compositor& compositor, const CompositedRowVisit& visit,
                          std::uint64_t pixelsForAThread = kPixelsForAThread);

// Bytes this holds for a picture of that width, besides the reader.
std::uint64_t RowsAheadBytes(std::uint32_t width);

} // namespace vexelto::imaging::detail
