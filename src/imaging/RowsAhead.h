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

// Starts the reader, decodes every row of its (not interlaced) picture on a
// thread of its own, at most a few blocks of rows ahead, and composites it
// over the background; calls visit with each row's B, G, R bytes, top to
// bottom. A failure on either side ends both and is thrown here.
void ForEachCompositedRow(PngReader& reader, const Compositor& compositor, const CompositedRowVisit& visit);

// Bytes this holds for a picture of that width, besides the reader.
std::uint64_t RowsAheadBytes(std::uint32_t width);

} // namespace vexelto::imaging::detail
