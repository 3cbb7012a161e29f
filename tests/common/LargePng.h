#pragma once

// PNG files of any size, written row by row through zlib, so that a test or a
// benchmark can make a 20000 × 20000 picture on the spot without holding it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LargePngFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 2;          // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
    std::vector<std::uint8_t> palette;   // R, G, B per entry, for colour type 3
};

// Fills row y's samples as stored (no filter-type byte); the row is sized
// for the format already.
using LargePngRow = std::function<void(std::uint32_t y, std::vector<std::uint8_t>& row)>;

// Writes the file, replacing it; false when it cannot be written.
bool WriteLargePng(const std::string& path, const LargePngFormat& format, const LargePngRow& row);
