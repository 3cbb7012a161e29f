#pragma once

// Drawing decoded PNG rows over the background colour. Internal.

#include "imaging/PngReader.h"

#include <array>
#include <cstdint>

namespace vexelto::imaging::detail {

class Compositor {
public:
    // background: 0x00BBGGRR.
    explicit Compositor(std::uint32_t background);

    // Writes the valid pixels of row into dst (its first pixel at dst), as
    // B, G, R bytes; with 4-byte pixels the fourth byte is 255.
    void compositeRow(RowFormat format, const DecodedRow& row, std::uint32_t width, std::uint8_t* dst,
                      unsigned dstPixelBytes) const;

private:
    // Each draws the pixels x = fromX, fromX + row.stepX, … below width.
    template <unsigned DstBytes>
    void rgb8(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const;
    template <unsigned DstBytes>
    void rgba8(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const;
    template <unsigned DstBytes>
    void rgba16(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const;
    // Draws a whole row's first pixels several at a time where the processor
    // allows it; returns how many.
    std::uint32_t manyAtOnce(RowFormat format, const std::uint8_t* samples, std::uint32_t width, std::uint8_t* dst,
                             unsigned dstPixelBytes) const;

    std::array<std::uint8_t, 3> m_bgr{};
    // bg·(255−a) + 127 per channel (B, G, R) and alpha, the rounding included.
    std::array<std::array<std::uint32_t, 256>, 3> m_backgroundTerm{};
};

// out = (src·a + bg·(255−a) + 127) / 255, the one blending rule.
constexpr std::uint8_t Blend8(std::uint32_t src, std::uint32_t alpha, std::uint32_t bg)
{
    return static_cast<std::uint8_t>((src * alpha + bg * (255 - alpha) + 127) / 255);
}

} // namespace vexelto::imaging::detail
