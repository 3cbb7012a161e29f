/*
 * Draws decoded PNG rows (8-bit RGB, 8-bit RGBA or 16-bit RGBA) over a fixed background colour,
 * writing B, G, R or B, G, R, 255 pixels. compositeRow lets manyAtOnce draw the leading pixels of
 * a row that has every pixel with SSE2 or SSSE3, then the scalar template for the row's format
 * finishes from where that stopped, or draws an interlaced pass's pixels from row.firstX in steps
 * of row.stepX. The constructor precomputes each channel's background term for every alpha, so the
 * scalar RGBA loop does one multiply and one division per sample.
 */
#include "imaging/Composite.h"

#include "imaging/CpuFeatures.h"

#include <cstring>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace vexelto::imaging::detail {

namespace {

// The same rule with 16-bit samples and alpha, rounded once to 8 bits:
// round(255 · (src·a + bg16·(65535−a)) / 65535²).
inline std::uint8_t Blend16(std::uint64_t src, std::uint64_t alpha, std::uint64_t bg8)
{
    // mixed / kScale is the blend on a 0–1 scale; multiplying by 255 and adding half of kScale
    // rounds it to the nearest 8-bit value. At most 65535² · 255, well within 64 bits.
    constexpr std::uint64_t kScale = std::uint64_t{65535} * 65535;
    // Multiplying by 257 widens the 8-bit background to 16 bits exactly: 255 · 257 = 65535.
    const std::uint64_t mixed = src * alpha + bg8 * 257 * (65535 - alpha);
    return static_cast<std::uint8_t>((mixed * 255 + kScale / 2) / kScale);
}

template <unsigned DstBytes>
inline void SetOpaque(std::uint8_t* px)
{
    if constexpr (DstBytes == 4)
        px[3] = 255;
}

#if defined(__SSE2__)

// RGBA rows over the background, four pixels at a time, with the scalar
// rule's exact result: x / 255 is (x · 0x8081) >> 23 for every 16-bit x.
template <unsigned DstBytes>
std::uint32_t BlendRgba8Sse2(const std::uint8_t* src, std::uint32_t width, std::uint8_t* dst, __m128i background)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    // The + 127 of Blend8, added before the division.
    const __m128i rounding = _mm_set1_epi16(127);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    auto blend = [&](__m128i rgba) { // two pixels, 16 bits a sample
        // Copies each pixel's alpha, its fourth 16-bit lane, into all four of its lanes.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, 0xFF), 0xFF);
        // The sum peaks at 255 · 255 + 127 = 65152, so it fits an unsigned 16-bit lane. The zero
        // background lane keeps the alpha lane free of background.
        const __m128i mixed = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(rgba, alpha), rounding),
                                            _mm_mullo_epi16(background, _mm_sub_epi16(full, alpha)));
        // mulhi_epu16 keeps the top 16 bits of mixed · 0x8081; the shift by 7 completes the >> 23.
        const __m128i out = _mm_srli_epi16(_mm_mulhi_epu16(mixed, reciprocal), 7);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(out, 0xC6), 0xC6); // R, G, B, A to B, G, R, A
    };
    // 3-byte pixels are stored four bytes at a time, each store's last byte
    // overwritten by the next: the last group must leave a pixel over.
    constexpr std::uint32_t kOver = DstBytes == 3 ? 1 : 0;
    std::uint32_t x = 0;
    // Example, width 9 with 3-byte pixels: groups start at x = 0 and 4 (4 + 4 + 1 ≤ 9), and x = 8
    // is left to the scalar loop, so no store runs past the row.
    for (; x + 4 + kOver <= width; x += 4) {
        const __m128i rgba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + std::size_t{x} * 4));
        const __m128i bgra =
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(rgba, zero)), blend(_mm_unpackhi_epi8(rgba, zero)));
        if constexpr (DstBytes == 4) {
            const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            // Forces every pixel's fourth byte to 255.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + std::size_t{x} * 4), _mm_or_si128(bgra, opaque));
        } else {
            // Stores in rising x, so each pixel's leftover fourth byte is overwritten by the next
            // pixel's first.
            const std::int32_t pixels[4] = {_mm_cvtsi128_si32(bgra), _mm_cvtsi128_si32(_mm_srli_si128(bgra, 4)),
                                            _mm_cvtsi128_si32(_mm_srli_si128(bgra, 8)),
                                            _mm_cvtsi128_si32(_mm_srli_si128(bgra, 12))};
            for (std::size_t k = 0; k < 4; ++k)
                std::memcpy(dst + (x + k) * 3, &pixels[k], 4);
        }
    }
    return x;
}

// RGB rows to B, G, R (five pixels a step) or B, G, R, 255 (four), with
// SSSE3's byte shuffle, chosen at run time. Every load and store stays
// inside the row.
template <unsigned DstBytes>
__attribute__((target("ssse3"))) std::uint32_t SwapRgb8Ssse3(const std::uint8_t* src, std::uint32_t width,
                                                             std::uint8_t* dst)
{
    // Five 3-byte pixels fill 15 of the 16 bytes stored; four become 16 bytes of 4-byte pixels.
    constexpr std::uint32_t kStep = DstBytes == 3 ? 5 : 4;
    const __m128i order = DstBytes == 3
                              ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15)
                              : _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = DstBytes == 3 ? _mm_setzero_si128() : _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::uint32_t x = 0;
    // The 16-byte load reaches the first byte of pixel x + 5, so x + 6 ≤ width keeps it inside the
    // row. Example, width 12 with 3-byte output: steps at x = 0 and 5, and the scalar loop starts
    // at 10.
    for (; x + 6 <= width; x += kStep) {
        const __m128i rgb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + std::size_t{x} * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + std::size_t{x} * DstBytes),
                         _mm_or_si128(_mm_shuffle_epi8(rgb, order), opaque));
    }
    return x;
}

#endif

} // namespace

Compositor::Compositor(std::uint32_t background)
{
    // With background laid out as 0x00BBGGRR, m_bgr holds B, G, R, the order of the output bytes.
    m_bgr = {static_cast<std::uint8_t>(background >> 16), static_cast<std::uint8_t>(background >> 8),
             static_cast<std::uint8_t>(background)};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::uint32_t a = 0; a < 256; ++a)
            m_backgroundTerm[c][a] = m_bgr[c] * (255 - a) + 127;
}

void Compositor::compositeRow(RowFormat format, const DecodedRow& row, std::uint32_t width, std::uint8_t* dst,
                              unsigned dstPixelBytes) const
{
    // Only a row with every pixel present may use the vector paths, which write consecutive
    // pixels.
    const bool whole = row.firstX == 0 && row.stepX == 1;
    const std::uint32_t fromX = whole ? manyAtOnce(format, row.samples, width, dst, dstPixelBytes) : row.firstX;
    const bool four = dstPixelBytes == 4;
    switch (format) {
    case RowFormat::Rgb8:
        // The template argument fixes the output pixel size, so each loop exists once for 3 and
        // once for 4 bytes.
        four ? rgb8<4>(row, fromX, width, dst) : rgb8<3>(row, fromX, width, dst);
        break;
    case RowFormat::Rgba8:
        four ? rgba8<4>(row, fromX, width, dst) : rgba8<3>(row, fromX, width, dst);
        break;
    case RowFormat::Rgba16:
        four ? rgba16<4>(row, fromX, width, dst) : rgba16<3>(row, fromX, width, dst);
        break;
    }
}

std::uint32_t Compositor::manyAtOnce([[maybe_unused]] RowFormat format, [[maybe_unused]] const std::uint8_t* samples,
                                     [[maybe_unused]] std::uint32_t width, [[maybe_unused]] std::uint8_t* dst,
                                     [[maybe_unused]] unsigned dstPixelBytes) const
{
#if defined(__SSE2__)
    const bool four = dstPixelBytes == 4;
    if (format == RowFormat::Rgba8) {
        // Lanes R, G, B, 0 per pixel, matching the widened source before the swap to B, G, R.
        const __m128i background = _mm_setr_epi16(m_bgr[2], m_bgr[1], m_bgr[0], 0, m_bgr[2], m_bgr[1], m_bgr[0], 0);
        return four ? BlendRgba8Sse2<4>(samples, width, dst, background)
                    : BlendRgba8Sse2<3>(samples, width, dst, background);
    }
    // Without SSSE3, RGB rows go wholly to the scalar loop; 16-bit rows always do.
    if (format == RowFormat::Rgb8 && HaveSsse3())
        return four ? SwapRgb8Ssse3<4>(samples, width, dst) : SwapRgb8Ssse3<3>(samples, width, dst);
#endif
    return 0;
}

template <unsigned DstBytes>
void Compositor::rgb8(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const
{
    const std::uint8_t* src = row.samples;
    for (std::uint32_t x = fromX; x < width; x += row.stepX) {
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
void Compositor::rgba8(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const
{
    const std::uint8_t* src = row.samples;
    for (std::uint32_t x = fromX; x < width; x += row.stepX) {
        const std::uint8_t* s = src + std::size_t{x} * 4;
        std::uint8_t* d = dst + std::size_t{x} * DstBytes;
        const std::uint32_t a = s[3];
        // Opaque and clear pixels skip the arithmetic; the general rule gives the same bytes for
        // both.
        if (a == 255) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        } else if (a == 0) {
            d[0] = m_bgr[0];
            d[1] = m_bgr[1];
            d[2] = m_bgr[2];
        } else {
            // Same result as Blend8. Example: sample 100, alpha 100, background 200: (10000 +
            // 31127) / 255 = 161.
            d[0] = static_cast<std::uint8_t>((s[2] * a + m_backgroundTerm[0][a]) / 255);
            d[1] = static_cast<std::uint8_t>((s[1] * a + m_backgroundTerm[1][a]) / 255);
            d[2] = static_cast<std::uint8_t>((s[0] * a + m_backgroundTerm[2][a]) / 255);
        }
        SetOpaque<DstBytes>(d);
    }
}

template <unsigned DstBytes>
void Compositor::rgba16(const DecodedRow& row, std::uint32_t fromX, std::uint32_t width, std::uint8_t* dst) const
{
    const auto* src = reinterpret_cast<const std::uint16_t*>(row.samples);
    for (std::uint32_t x = fromX; x < width; x += row.stepX) {
        const std::uint16_t* s = src + std::size_t{x} * 4;
        std::uint8_t* d = dst + std::size_t{x} * DstBytes;
        // Every 16-bit pixel goes through Blend16, with no shortcut for opaque or clear alpha.
        const std::uint64_t a = s[3];
        d[0] = Blend16(s[2], a, m_bgr[0]);
        d[1] = Blend16(s[1], a, m_bgr[1]);
        d[2] = Blend16(s[0], a, m_bgr[2]);
        SetOpaque<DstBytes>(d);
    }
}

} // namespace vexelto::imaging::detail
