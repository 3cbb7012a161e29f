#pragma once

// Reversing the PNG row filters. Internal to the imaging library.

#include <cstddef>
#include <cstdint>

namespace vexelto::imaging::detail {

// Bytes after the end of a row (and of the row above) that must be readable:
// 3-byte pixels are read four bytes at a time.
constexpr std::size_t kUnfilterSlack = 1;

// Instruction sets the restoring can use. Unfilter takes the best the
// processor has; tests try each one it has.
enum class Simd : std::uint8_t { None, Sse2, Sse41 };
Simd BestSimd();

// Restores one row in place. row holds rowBytes bytes after the filter-type
// byte; prior is the row above after its own restoring (zeros above the first
// row of an image or pass); bytesPerPixel is 1 to 8 (1 below 8 bits per
// pixel). Returns false for a filter type other than 0 to 4.
bool Unfilter(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* prior, std::size_t rowBytes,
              unsigned bytesPerPixel, Simd simd = BestSimd());

} // namespace vexelto::imaging::detail
