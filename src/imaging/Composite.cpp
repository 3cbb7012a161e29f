#include "imaging/Composite.h"

namespace vexelto::imaging::detail {

namespace {

// The same rule with 16-bit samples and alpha, rounded once to 8 bits:
// round(255 · (src·a + bg16·(65535−a)) / 65535²).
inline std::uint8_t Blend16(std::uint64_t src, std::uint64_t alpha, std::uint64_t bg8)
{
    constexpr std::uint64_t kScale = std::uint64_t{65535} * 65535;
    const std::uint64_t mixed = src * alpha + bg8 * 257 * (65535 - alpha);
    return static_cast<std::uint8_t>((mixed * 255 + kScale / 2) / kScale);
}

template <unsigned DstBytes>
inline void SetOpaque(std::uint8_t* px)
{
    if constexpr (DstBytes == 4)
        px[3] = 255;
}

} // namespace

Compositor::Compositor(std::uint32_t background)
{
    m_bgr = {static_cast<std::uint8_t>(background >> 16), static_cast<std::uint8_t>(background >> 8),
             static_cast<std::uint8_t>(background)};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::uint32_t a = 0; a < 256; ++a)
            m_backgroundTerm[c][a] = m_bgr[c] * (255 - a) + 127;
}

void Compositor::compositeRow(RowFormat format, const DecodedRow& row, std::uint32_t width, std::uint8_t* dst,
                              unsigned dstPixelBytes) const
{
    const bool four = dstPixelBytes == 4;
    switch (format) {
    case RowFormat::Rgb8:
        four ? rgb8<4>(row, width, dst) : rgb8<3>(row, width, dst);
        break;
    case RowFormat::Rgba8:
        four ? rgba8<4>(row, width, dst) : rgba8<3>(row, width, dst);
        break;
    case RowFormat::Rgba16:
        four ? rgba16<4>(row, width, dst) : rgba16<3>(row, width, dst);
        break;
    }
}

template <unsigned DstBytes>
void Compositor::rgb8(const DecodedRow& row, std::uint32_t width, std::uint8_t* dst) const
{
    const std::uint8_t* src = row.samples;
    for (std::uint32_t x = row.firstX; x < width; x += row.stepX) {
        const std::uint8_t* s = src + std::size_t{x} * 3;
        std::uint8_t* d = dst + std::size_t{x} * DstBytes;
        const std::uint8_t r = s[0];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = r;
        SetOpaque<DstBytes>(d);
    }
}

template <unsigned DstBytes>
void Compositor::rgba8(const DecodedRow& row, std::uint32_t width, std::uint8_t* dst) const
{
    const std::uint8_t* src = row.samples;
    for (std::uint32_t x = row.firstX; x < width; x += row.stepX) {
        const std::uint8_t* s = src + std::size_t{x} * 4;
        std::uint8_t* d = dst + std::size_t{x} * DstBytes;
        const std::uint32_t a = s[3];
        if (a == 255) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        } else if (a == 0) {
            d[0] = m_bgr[0];
            d[1] = m_bgr[1];
            d[2] = m_bgr[2];
        } else {
            d[0] = static_cast<std::uint8_t>((s[2] * a + m_backgroundTerm[0][a]) / 255);
            d[1] = static_cast<std::uint8_t>((s[1] * a + m_backgroundTerm[1][a]) / 255);
            d[2] = static_cast<std::uint8_t>((s[0] * a + m_backgroundTerm[2][a]) / 255);
        }
        SetOpaque<DstBytes>(d);
    }
}

template <unsigned DstBytes>
void Compositor::rgba16(const DecodedRow& row, std::uint32_t width, std::uint8_t* dst) const
{
    const auto* src = reinterpret_cast<const std::uint16_t*>(row.samples);
    for (std::uint32_t x = row.firstX; x < width; x += row.stepX) {
        const std::uint16_t* s = src + std::size_t{x} * 4;
        std::uint8_t* d = dst + std::size_t{x} * DstBytes;
        const std::uint64_t a = s[3];
        d[0] = Blend16(s[2], a, m_bgr[0]);
        d[1] = Blend16(s[1], a, m_bgr[1]);
        d[2] = Blend16(s[0], a, m_bgr[2]);
        SetOpaque<DstBytes>(d);
    }
}

} // namespace vexelto::imaging::detail
