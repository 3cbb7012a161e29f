/*
 * Stores composited B, G, R rows as packed 1-bit, X1R5G5B5 or R5G6B5 BMP pixels, one row per call
 * to pack. Without diffusion each requested pixel is coded on its own, so interlaced passes may
 * fill a row in any order. With diffusion the instance carries per-channel error rows in
 * sixteenths from call to call, so rows must come whole and top to bottom, and m_row picks each
 * row's direction. WorkingBytes gives the size of those two error rows for budgeting.
 */
#include "imaging/PackedRows.h"

#include <algorithm>
#include <array>

namespace vexelto::imaging::detail {

namespace {

// The luma weights sum to 256, so pure white gives 255 · 256 = 65280.
constexpr std::int32_t kLumaWhite = 255 * 256;
constexpr std::int32_t kWhiteFrom = 128 * 256;

std::int32_t Luma(const std::uint8_t* bgr)
{
    return 29 * bgr[0] + 150 * bgr[1] + 77 * bgr[2];
}

std::int32_t Code(std::int32_t c, std::int32_t max)
{
    // Nearest level, for example c = 200 with max 31: (6200 + 127) / 255 = 24; Widen(24, 31) =
    // (6120 + 15) / 31 = 197, leaving an error of 3.
    return (c * max + 127) / 255;
}

std::int32_t Widen(std::int32_t code, std::int32_t max)
{
    return (code * 255 + max / 2) / max;
}

// What a pixel takes of the errors collected for it, in sixteenths.
std::int32_t Taken(std::int32_t sixteenths)
{
    // Rounds to the nearest whole value with halves going up, so 24 sixteenths gives 2 and -24
    // gives -1, because the shift of a negative value rounds down.
    return (sixteenths + 8) >> 4; // floor, also below zero
}

void SetBit(std::uint8_t* row, std::uint32_t x, bool white)
{
    // The leftmost pixel takes the high bit, so x = 10 goes to byte 1 with mask 0x20.
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    std::uint8_t& byte = row[x >> 3];
    byte = white ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
}

// Levels - 1 of each channel (B, G, R) and where its bits stand.
struct Layout16 {
    std::array<std::int32_t, 3> max;
    std::array<unsigned, 3> shift;
};

constexpr Layout16 kRgb565{{31, 63, 31}, {0, 5, 11}};
constexpr Layout16 kXrgb1555{{31, 31, 31}, {0, 5, 10}};

void Store16(std::uint8_t* row, std::uint32_t x, const Layout16& layout, const std::array<std::int32_t, 3>& codes)
{
    std::uint32_t pixel = 0;
    // Codes come in B, G, R order. Since no code exceeds its max, the fields never overlap, and
    // the 1555 top bit stays 0.
    for (std::size_t c = 0; c < 3; ++c)
        pixel |= std::uint32_t(codes[c]) << layout.shift[c];
    row[2 * std::size_t{x}] = static_cast<std::uint8_t>(pixel);
    row[2 * std::size_t{x} + 1] = static_cast<std::uint8_t>(pixel >> 8);
}

} // namespace

PackedRows::PackedRows(PixelFormat format, Dither dither, std::uint32_t width)
    : m_format(format), m_diffuse(dither == Dither::FloydSteinberg), m_width(width)
{
    if (m_diffuse) {
        // One pixel of margin on each side lets the writes at x − 1 and x + 1 go unchecked at both
        // ends of the row.
        m_current.assign((std::size_t{width} + 2) * channels(), 0);
        m_next.assign(m_current.size(), 0);
    }
}

bool PackedRows::Packs(PixelFormat format)
{
    return format == PixelFormat::pf1bit || format == PixelFormat::pf15bit || format == PixelFormat::pf16bit;
}

std::uint64_t PackedRows::WorkingBytes(PixelFormat format, Dither dither, std::uint32_t width)
{
    if (dither != Dither::FloydSteinberg)
        return 0;
    const std::uint64_t channels = format == PixelFormat::pf1bit ? 1 : 3;
    // This must match the two vectors that the constructor allocates.
    return 2 * (std::uint64_t{width} + 2) * channels * sizeof(std::int32_t);
}

void PackedRows::pack(const std::uint8_t* bgr, std::uint32_t firstX, std::uint32_t stepX, std::uint8_t* dst)
{
    if (m_diffuse)
        packDiffused(bgr, dst);
    else
        packPlain(bgr, firstX, stepX, dst);
}

void PackedRows::packPlain(const std::uint8_t* bgr, std::uint32_t firstX, std::uint32_t stepX,
                           std::uint8_t* dst) const
{
    if (m_format == PixelFormat::pf1bit) {
        for (std::uint32_t x = firstX; x < m_width; x += stepX)
            SetBit(dst, x, Luma(bgr + 3 * std::size_t{x}) >= kWhiteFrom);
        return;
    }
    const Layout16& layout = m_format == PixelFormat::pf16bit ? kRgb565 : kXrgb1555;
    for (std::uint32_t x = firstX; x < m_width; x += stepX) {
        const std::uint8_t* px = bgr + 3 * std::size_t{x};
        Store16(dst, x, layout, {Code(px[0], layout.max[0]), Code(px[1], layout.max[1]), Code(px[2], layout.max[2])});
    }
}

void PackedRows::packDiffused(const std::uint8_t* bgr, std::uint8_t* dst)
{
    // After the last swap, m_next still holds the row before the previous one.
    std::fill(m_next.begin(), m_next.end(), 0);
    const bool forward = (m_row++ & 1) == 0;
    const std::ptrdiff_t ch = channels();
    const std::ptrdiff_t ahead = forward ? ch : -ch;
    const Layout16& layout = m_format == PixelFormat::pf16bit ? kRgb565 : kXrgb1555;
    for (std::uint32_t i = 0; i < m_width; ++i) {
        const std::uint32_t x = forward ? i : m_width - 1 - i;
        const std::uint8_t* px = bgr + 3 * std::size_t{x};
        std::int32_t* here = m_current.data() + (std::ptrdiff_t{x} + 1) * ch;
        std::int32_t* below = m_next.data() + (std::ptrdiff_t{x} + 1) * ch;
        std::array<std::int32_t, 3> error{};
        if (m_format == PixelFormat::pf1bit) {
            const std::int32_t want = Luma(px) + Taken(here[0]);
            const bool white = want >= kWhiteFrom;
            error[0] = want - (white ? kLumaWhite : 0);
            SetBit(dst, x, white);
        } else {
            std::array<std::int32_t, 3> codes{};
            for (std::size_t c = 0; c < 3; ++c) {
                // Clamping keeps codes within 0..max, so Store16 never spills into a neighbouring
                // field.
                const std::int32_t want = std::clamp(px[c] + Taken(here[c]), 0, 255);
                codes[c] = Code(want, layout.max[c]);
                error[c] = want - Widen(codes[c], layout.max[c]);
            }
            Store16(dst, x, layout, codes);
        }
        for (std::ptrdiff_t c = 0; c < ch; ++c) {
            const std::int32_t e = error[std::size_t(c)];
            // Weights 7, 3, 5 and 1 turn an error in whole units into sixteenths. Because ahead
            // changes sign with the direction, a right-to-left row mirrors which neighbours
            // receive them.
            here[ahead + c] += 7 * e;
            below[-ahead + c] += 3 * e;
            below[c] += 5 * e;
            below[ahead + c] += e;
        }
    }
    // The errors collected for the next row become the ones that row takes from.
    m_current.swap(m_next);
}

} // namespace vexelto::imaging::detail
