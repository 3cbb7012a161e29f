#pragma once

// Reduction of a composited picture to 8 or 4 bits per pixel, in two passes
// over its rows, so that the picture need not be held: the first learns its
// colours and makes the colour table, the second maps each row onto it.
// Internal.

#include "imaging/BmpFormat.h"
#include "imaging/Imaging.h"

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
void MapRows(const PicturePass& pass, const ColourTable& table, Dither dither, const BmpLayout& layout,
             const StoredRow& storedRow);

// Bytes the two passes hold at most, besides the rows they are given and
// the file.
std::uint64_t IndexedWorkingBytes(std::uint32_t width, std::uint16_t bitsPerPixel);

} // namespace vexelto::imaging::detail
