#pragma once

// libspng, set up as the conversion used it before we had our own reader,
// as the reference our PNG reader is compared with. Shared by the tests and
// the fuzzer, so no test framework here.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexelto::imaging::testing {

// Both readers run over the same bytes in step, row by row. (Where libspng
// departs from the PNG rules in a way that changes pixels, it is given the
// file as those rules read it; see ReferenceCopy.)
struct ReaderComparison {
    std::string oursError; // empty when our reader accepts the file
    std::string spngError; // empty when libspng accepts it
    // The first difference in image size, row format, row order or pixels
    // among the rows both delivered; empty when there is none.
    std::string difference;
    // Set when the header asks for rows wider than the comparison decodes.
    bool skipped = false;

    bool oursAccepts() const { return oursError.empty(); }
    bool spngAccepts() const { return spngError.empty(); }
};

// Images wider than maxWidth are not decoded (skipped is set): both readers
// hold rows of the full width.
ReaderComparison CompareWithSpng(std::span<const std::uint8_t> png, std::uint32_t maxWidth = 1u << 16);

// The picture as libspng decodes it that way, alpha straight: R, G, B, A
// bytes per pixel, top row first, 16-bit samples rounded to 8 bits
// ((v + 128) / 257). Throws std::runtime_error when libspng refuses it.
struct SpngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
SpngPicture DecodeWithSpng(std::span<const std::uint8_t> png);

} // namespace vexelto::imaging::testing
