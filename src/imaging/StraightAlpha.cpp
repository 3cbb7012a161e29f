/*
 * Converts one decoded PNG row into straight-alpha B, G, R, A bytes: StraightAlphaRow picks a
 * per-format lambda that swaps the file's R, G, B order to B, G, R, and EachPixel applies it to
 * each valid pixel x, writing to dst + 4x.
 */
#include "imaging/StraightAlpha.h"

namespace vexelto::imaging::detail {

namespace {

std::uint8_t To8(std::uint16_t sample)
{
    // Rounds 16 bits to 8: 65535 gives (65535 + 128) / 257 = 255, and 32896 gives 33024 / 257 =
    // 128.
    return static_cast<std::uint8_t>((std::uint32_t{sample} + 128) / 257);
}

// Calls store(x, B, G, R, A destination) for each valid pixel of the row.
template <typename Store>
void EachPixel(const DecodedRow& row, std::uint32_t width, std::uint8_t* dst, Store store)
{
    // Only x = firstX, firstX + stepX, … below width are written; with firstX 1 and stepX 2 only
    // odd pixels change, and the other destination bytes keep what they held.
    for (std::uint32_t x = row.firstX; x < width; x += row.stepX)
        store(std::size_t{x}, dst + std::size_t{x} * 4);
}

} // namespace

void StraightAlphaRow(RowFormat format, const DecodedRow& row, std::uint32_t width, std::uint8_t* dst)
{
    switch (format) {
    case RowFormat::Rgb8:
        EachPixel(row, width, dst, [s = row.samples](std::size_t x, std::uint8_t* d) {
            d[0] = s[3 * x + 2];
            d[1] = s[3 * x + 1];
            d[2] = s[3 * x];
            // Rgb8 carries no alpha sample, so each pixel is opaque.
            d[3] = 255;
        });
        break;
    case RowFormat::Rgba8:
        EachPixel(row, width, dst, [s = row.samples](std::size_t x, std::uint8_t* d) {
            d[0] = s[4 * x + 2];
            d[1] = s[4 * x + 1];
            d[2] = s[4 * x];
            d[3] = s[4 * x + 3];
        });
        break;
    case RowFormat::Rgba16:
        // The sample buffer is read as 16-bit values, four per pixel, in R, G, B, A order.
        EachPixel(row, width, dst, [s = reinterpret_cast<const std::uint16_t*>(row.samples)](std::size_t x, std::uint8_t* d) {
            d[0] = To8(s[4 * x + 2]);
            d[1] = To8(s[4 * x + 1]);
            d[2] = To8(s[4 * x]);
            d[3] = To8(s[4 * x + 3]);
        });
        break;
    }
}

} // namespace vexelto::imaging::detail
