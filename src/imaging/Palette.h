#pragma once

// Reduction of a composited picture to 8 or 4 bits per pixel, in two passes
// over its rows, so that the picture need not be held: the first learns its
// colours and makes the colour table, the second maps each row onto it.
// Internal.

#include "imaging/BmpFormat.h"
#include "imaging/Imaging.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vexelto::imaging::detail {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One pass over a composited picture: calls visit once for every row, top
// to bottom, with the row's B, G, R bytes (width * 3 of them).
using RowVisit = std::function<void(const std::uint8_t* bgr)>;
using PicturePass = std::function<void(const RowVisit& visit)>;

// Where the stored row y of the file is (8 or 4 bits a pixel, padding
// included); asked for rows in order from the top.
using StoredRow = std::function<std::uint8_t*(std::uint32_t y)>;

struct ColourTable {
    std::vector<Rgb> colours;
    bool exact = false; // the picture's own colours, every pixel one of them
};

// One pass: the picture's own colours, sorted, when it has no more than
// maxColours (256 or 16); else an adaptive table of that many (Wu's
// variance-minimising box cuts on a coarse histogram, then a few k-means
// rounds over an even sample of the pixels).
ColourTable MakeColourTable(const PicturePass& pass, std::uint32_t width, std::uint32_t height, unsigned maxColours);

// Writes the table into a BMP file buffer laid out by layout.
void WriteColourTable(std::uint8_t* file, const BmpLayout& layout, const ColourTable& table);

// One pass: stores every row as indices into the table: exact colours as
// they are; else the nearest entry, optionally with serpentine error
// diffusion (Floyd–Steinberg weights) that is held back in flat and busy
// areas. The padding of the stored rows is left as it is.
//
// Diffusion runs along whole rows, each pixel waiting for the one before
// it, so wide pictures are mapped in vertical strips side by side, on as
// many threads as there are strips and processors. A strip goes over
// kWarmUp more columns on each side than it gives: each pixel passes on
// less than half of its error along the row, so the errors reaching its
// first own pixel are, all but exactly, those one pass along the whole row
// would bring, and no seam shows. The strips follow from the width alone:
// a file has the same bytes on any machine. Where there are more strips
// than threads, a thread maps its strips a pixel of each in turn, so that
// their chains of pixels overlap. threads: 0 for one a processor.
void MapRows(const PicturePass& pass, const ColourTable& table, Dither dither, const BmpLayout& layout,
             const StoredRow& storedRow, unsigned threads = 0);

// Rows are mapped in blocks of about this many bytes of picture, each
// strip group going on to the next block while the following one is read.
constexpr std::size_t kMapBlockBytes = std::size_t{4} << 20;

constexpr std::uint32_t kStripWidth = 2048; // at least, where there are several
constexpr std::uint32_t kMaxStrips = 4;
constexpr std::uint32_t kWarmUp = 32;

// A strip gives the columns [begin, end) and goes over [first, last).
struct StripColumns {
    std::uint32_t first, begin, end, last;
};
std::vector<StripColumns> StripsOf(std::uint32_t width);

// Bytes the two passes hold at most, besides the rows they are given and
// the file.
std::uint64_t IndexedWorkingBytes(std::uint32_t width);

} // namespace vexelto::imaging::detail
