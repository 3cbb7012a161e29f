#include "imaging/Unfilter.h"

#include "imaging/CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <smmintrin.h>
#endif

namespace vexelto::imaging::detail {

namespace {

enum : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// ---- Plain byte-by-byte rules, for every pixel size ----

void SubScalar(std::uint8_t* row, std::size_t n, unsigned bpp)
{
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
}

void Up(std::uint8_t* row, const std::uint8_t* prior, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
}

void AverageScalar(std::uint8_t* row, const std::uint8_t* prior, std::size_t n, unsigned bpp)
{
    for (std::size_t i = 0; i < n && i < bpp; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
}

std::uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

void PaethScalar(std::uint8_t* row, const std::uint8_t* prior, std::size_t n, unsigned bpp)
{
    for (std::size_t i = 0; i < n && i < bpp; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
}

#if defined(__SSE2__)

// ---- SSE2 (always present on x86-64) for 3- and 4-byte pixels ----
// Each pixel depends on its left neighbour, so these work one pixel at a
// time, all its bytes at once. rowBytes is a multiple of the pixel size.

// Reads four bytes even for a 3-byte pixel (see kUnfilterSlack); the extra
// lane is never stored.
__m128i LoadPixel(const std::uint8_t* p)
{
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

template <unsigned Bpp>
void StorePixel(std::uint8_t* p, __m128i v)
{
    const std::int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, Bpp);
}

template <unsigned Bpp>
void SubSse2(std::uint8_t* row, std::size_t n)
{
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += Bpp) {
        a = _mm_add_epi8(LoadPixel(row + i), a);
        StorePixel<Bpp>(row + i, a);
    }
}

template <unsigned Bpp>
void AverageSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t n)
{
    // _mm_avg_epu8 rounds up, the filter down: floor((a + b) / 2) is
    // ~avg(~a, ~b). Carrying ~a from pixel to pixel leaves two instructions
    // between one pixel and the next: ~a' = avg(~a, ~b) - x.
    const __m128i allOnes = _mm_set1_epi8(-1);
    __m128i notA = allOnes;
    for (std::size_t i = 0; i < n; i += Bpp) {
        const __m128i notB = _mm_xor_si128(LoadPixel(prior + i), allOnes);
        notA = _mm_sub_epi8(_mm_avg_epu8(notA, notB), LoadPixel(row + i));
        StorePixel<Bpp>(row + i, _mm_xor_si128(notA, allOnes));
    }
}

// Paeth on samples widened to 16 bits, where a + b - 2c cannot overflow:
// pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; ties go to a, then b.
__m128i Abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i Select(__m128i mask, __m128i ifTrue, __m128i ifFalse)
{
    return _mm_or_si128(_mm_and_si128(mask, ifTrue), _mm_andnot_si128(mask, ifFalse));
}

template <unsigned Bpp>
void PaethSse2(std::uint8_t* row, const std::uint8_t* prior, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i a = zero;
    __m128i c = zero;
    for (std::size_t i = 0; i < n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel(prior + i), zero);
        const __m128i bMinusC = _mm_sub_epi16(b, c);
        const __m128i aMinusC = _mm_sub_epi16(a, c);
        const __m128i pa = Abs16(bMinusC);
        const __m128i pb = Abs16(aMinusC);
        const __m128i pc = Abs16(_mm_add_epi16(bMinusC, aMinusC));
        const __m128i bOrC = Select(_mm_cmpgt_epi16(pb, pc), c, b);
        const __m128i predictor = Select(_mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)), bOrC, a);
        a = _mm_and_si128(_mm_add_epi16(_mm_unpacklo_epi8(LoadPixel(row + i), zero), predictor), lowByte);
        StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
        c = b;
    }
}

// The same with SSE4.1's blend and SSSE3's absolute value: a quarter faster,
// chosen at run time.
template <unsigned Bpp>
__attribute__((target("sse4.1"))) void PaethSse41(std::uint8_t* row, const std::uint8_t* prior, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i a = zero;
    __m128i c = zero;
    for (std::size_t i = 0; i < n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel(prior + i), zero);
        const __m128i bMinusC = _mm_sub_epi16(b, c);
        const __m128i aMinusC = _mm_sub_epi16(a, c);
        const __m128i pa = _mm_abs_epi16(bMinusC);
        const __m128i pb = _mm_abs_epi16(aMinusC);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(bMinusC, aMinusC));
        const __m128i bOrC = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        const __m128i predictor = _mm_blendv_epi8(a, bOrC, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
        a = _mm_and_si128(_mm_add_epi16(_mm_unpacklo_epi8(LoadPixel(row + i), zero), predictor), lowByte);
        StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
        c = b;
    }
}

template <unsigned Bpp>
bool UnfilterSse2(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* prior, std::size_t n, Simd simd)
{
    switch (filterType) {
    case kSub:
        SubSse2<Bpp>(row, n);
        return true;
    case kAverage:
        AverageSse2<Bpp>(row, prior, n);
        return true;
    case kPaeth:
        simd == Simd::Sse41 ? PaethSse41<Bpp>(row, prior, n) : PaethSse2<Bpp>(row, prior, n);
        return true;
    default:
        return false;
    }
}

#endif

} // namespace

Simd BestSimd()
{
#if defined(__SSE2__)
    return HaveSse41() ? Simd::Sse41 : Simd::Sse2;
#else
    return Simd::None;
#endif
}

bool Unfilter(std::uint8_t filterType, std::uint8_t* row, const std::uint8_t* prior, std::size_t rowBytes,
              unsigned bytesPerPixel, [[maybe_unused]] Simd simd)
{
    if (filterType == kNone)
        return true;
    if (filterType == kUp) {
        Up(row, prior, rowBytes);
        return true;
    }
#if defined(__SSE2__)
    if (simd != Simd::None && bytesPerPixel == 3 && UnfilterSse2<3>(filterType, row, prior, rowBytes, simd))
        return true;
    if (simd != Simd::None && bytesPerPixel == 4 && UnfilterSse2<4>(filterType, row, prior, rowBytes, simd))
        return true;
#endif
    switch (filterType) {
    case kSub:
        SubScalar(row, rowBytes, bytesPerPixel);
        return true;
    case kAverage:
        AverageScalar(row, prior, rowBytes, bytesPerPixel);
        return true;
    case kPaeth:
        PaethScalar(row, prior, rowBytes, bytesPerPixel);
        return true;
    default:
        return false;
    }
}

} // namespace vexelto::imaging::detail
