#include "BmpKindsDifferential.h"
#include "ImagingReference.h"
#include "PngFixtures.h"
#include "SpngOracle.h"
#include "common/TempDir.h"

#include "imaging/ByteSource.h"
#include "imaging/Composite.h"
#include "imaging/Imaging.h"
#include "imaging/Palette.h"
#include "imaging/RowsAhead.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace vexelto::imaging;
using namespace vexelto::imaging::testing;

namespace {

std::string Path(const TempDir& dir, const char* name)
{
    return dir.file(QString::fromLatin1(name)).toStdString();
}

std::string WritePng(const TempDir& dir, const char* name, const std::vector<std::uint8_t>& png)
{
    const std::string path = Path(dir, name);
    WriteBytes(path, png);
    return path;
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16)
           | (std::uint32_t{b[at + 3]} << 24);
}

// The 8-bit BMP's pixels looked up in its own table, as a bitmap.
Bitmap ExpandIndexed(const std::vector<std::uint8_t>& bmp)
{
    Bitmap out;
    out.width = Read32(bmp, 18);
    out.height = Read32(bmp, 22);
    const std::size_t stride = (out.width + 3) / 4 * 4;
    const std::size_t pixels = Read32(bmp, 10);
    const std::size_t table = pixels - 1024;
    out.bgr.resize(std::size_t{out.width} * out.height * 3);
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint8_t index = bmp[pixels + (out.height - 1 - y) * stride + x];
            for (int c = 0; c < 3; ++c)
                out.bgr[(std::size_t{y} * out.width + x) * 3 + c] = bmp[table + index * 4 + c];
        }
    return out;
}

double Psnr(const Bitmap& a, const Bitmap& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.bgr.size(); ++i) {
        const double d = double(a.bgr[i]) - double(b.bgr[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.bgr.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<std::uint8_t> Gradient(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            rgba.push_back(std::uint8_t(x * 255 / (w - 1)));
            rgba.push_back(std::uint8_t(y * 255 / (h - 1)));
            rgba.push_back(std::uint8_t((x + y) * 127 / (w + h - 2)));
            rgba.push_back(std::uint8_t(x % 7 == 0 ? 0 : 255 - (y % 5) * 40));
        }
    return rgba;
}

} // namespace

// ---- Every PNG kind against Qt's decoder and QPainter ----

class EveryPngKind : public ::testing::TestWithParam<PngKind> {};

TEST_P(EveryPngKind, CompositeAndBmpMatchQt)
{
    TempDir dir;
    const std::string path = WritePng(dir, "in.png", MakePng(GetParam()));
    for (std::uint32_t background : {0x808080u, 0x2060C0u}) {
        ExpectMatchesQt(path, background);
        ConvertOptions options;
        options.background = background;
        options.format = PixelFormat::pf32bit;
        EXPECT_TRUE(BmpReadsBack(ConvertPngToBmp(path, options), DecodeComposited(path, options), options.format));
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, EveryPngKind, ::testing::ValuesIn(AllPngKinds()),
                         [](const auto& info) { return info.param.name(); });

TEST(Composite, AlphaRulesOnExactValues)
{
    TempDir dir;
    // Transparent, opaque, half-transparent, and a nearly transparent pixel.
    const std::string path = WritePng(dir, "a.png", MakeRgbaPng(4, 1, {200, 100, 50, 0, 200, 100, 50, 255,  //
                                                                     200, 100, 50, 128, 255, 255, 255, 1}));
    ConvertOptions options;
    options.background = 0x000000;
    Bitmap black = DecodeComposited(path, options);
    options.background = 0x302010; // R 0x10, G 0x20, B 0x30
    Bitmap coloured = DecodeComposited(path, options);

    const std::vector<std::uint8_t> expectBlack{0, 0, 0, 50, 100, 200, 25, 50, 100, 1, 1, 1};
    EXPECT_EQ(black.bgr, expectBlack);
    const std::vector<std::uint8_t> expectColoured{0x30, 0x20, 0x10, 50, 100, 200, 49, 66, 108, 0x31, 0x21, 0x11};
    EXPECT_EQ(coloured.bgr, expectColoured);
}

TEST(Composite, EverySampleAlphaAndBackgroundByTheOneRule)
{
    // Rows of 256 pixels, one row per alpha: red takes every sample value,
    // green and blue others; 52 backgrounds from 0 to 255 for each channel.
    std::vector<std::uint8_t> rgba(256 * 4);
    std::vector<std::uint8_t> out3(256 * 3), out4(256 * 4);
    for (std::uint32_t bg = 0; bg < 256; bg += 5) {
        const std::uint32_t background = (((bg * 7) & 0xFF) << 16) | ((255 - bg) << 8) | bg; // 0x00BBGGRR
        const detail::Compositor compositor(background);
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
            for (std::uint32_t s = 0; s < 256; ++s) {
                const std::uint8_t px[4] = {std::uint8_t(s), std::uint8_t(255 - s), std::uint8_t(s ^ 0x5A),
                                            std::uint8_t(alpha)};
                std::copy(px, px + 4, rgba.begin() + s * 4);
            }
            detail::DecodedRow row;
            row.samples = rgba.data();
            compositor.compositeRow(detail::RowFormat::Rgba8, row, 256, out3.data(), 3);
            compositor.compositeRow(detail::RowFormat::Rgba8, row, 256, out4.data(), 4);
            for (std::uint32_t s = 0; s < 256; ++s) {
                const std::uint8_t expect[3] = {detail::Blend8(s ^ 0x5A, alpha, (bg * 7) & 0xFF),
                                                detail::Blend8(255 - s, alpha, 255 - bg), detail::Blend8(s, alpha, bg)};
                if (!std::equal(expect, expect + 3, out3.begin() + s * 3)
                    || !std::equal(expect, expect + 3, out4.begin() + s * 4) || out4[s * 4 + 3] != 255)
                    FAIL() << "sample " << s << ", alpha " << alpha << ", background " << bg;
            }
        }
    }
}

TEST(Composite, FullyTransparentImageIsBackgroundAtItsSize)
{
    TempDir dir;
    const std::string path = WritePng(dir, "t.png", MakeRgbaPng(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0)));
    ConvertOptions options;
    options.background = 0x0A0B0C;
    const Bitmap b = DecodeComposited(path, options);
    EXPECT_EQ(b.width, 3u);
    EXPECT_EQ(b.height, 2u);
    for (std::size_t i = 0; i < b.bgr.size(); i += 3)
        EXPECT_EQ((std::vector<std::uint8_t>{b.bgr[i], b.bgr[i + 1], b.bgr[i + 2]}),
                  (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
}

// ---- BMP layout ----

TEST(Bmp, HeadersDescribeAClassicBottomUpFile)
{
    Bitmap b{5, 2, {}};
    for (int i = 0; i < 30; ++i)
        b.bgr.push_back(std::uint8_t(i));
    for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        const auto bmp = EncodeBmp(b, format, Dither::FloydSteinberg);
        const std::uint32_t bits = format == PixelFormat::pf8bit ? 8 : format == PixelFormat::pf24bit ? 24 : 32;
        const std::uint32_t stride = (5 * bits + 31) / 32 * 4;
        const std::uint32_t offset = 54 + (bits == 8 ? 1024 : 0);
        SCOPED_TRACE(bits);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(Read32(bmp, 2), bmp.size());
        EXPECT_EQ(Read32(bmp, 10), offset);
        EXPECT_EQ(Read32(bmp, 14), 40u);
        EXPECT_EQ(std::int32_t(Read32(bmp, 22)), 2); // positive height: bottom-up
        EXPECT_EQ(Read32(bmp, 30), 0u);             // BI_RGB
        EXPECT_EQ(Read32(bmp, 34), stride * 2);
        EXPECT_EQ(Read32(bmp, 38), 2835u);
        EXPECT_EQ(Read32(bmp, 42), 2835u);
        EXPECT_EQ(Read32(bmp, 46), bits == 8 ? 256u : 0u);
        EXPECT_EQ(bmp.size(), offset + stride * 2);
        if (bits == 24) { // the first stored row is the bottom one
            EXPECT_EQ(bmp[offset], 15);
        }
        if (bits == 32) {
            EXPECT_EQ(bmp[offset + 3], 255);
        }
    }
}

TEST(Bmp, RefusesABitmapWhoseBytesDoNotMatchItsSize)
{
    EXPECT_THROW(EncodeBmp(Bitmap{4, 4, std::vector<std::uint8_t>(10)}, PixelFormat::pf24bit, Dither::None),
                 ImagingError);
}

// ---- 8 bit ----

TEST(EightBit, UpTo256ColoursIsLossless)
{
    TempDir dir;
    PngKind kind;
    kind.colorType = 3;
    kind.bitDepth = 8;
    kind.width = 40;
    kind.height = 30;
    kind.transparency = Transparency::PaletteAlpha;
    const std::string path = WritePng(dir, "p.png", MakePng(kind));
    ConvertOptions options;
    options.format = PixelFormat::pf8bit;
    const Bitmap composite = DecodeComposited(path, options);
    const auto bmp = ConvertPngToBmp(path, options);
    ASSERT_TRUE(BmpReadsBack(bmp, composite, options.format));
    EXPECT_EQ(ExpandIndexed(bmp).bgr, composite.bgr);

    QImage qt = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
    EXPECT_TRUE(SamePixels(composite, qt.convertToFormat(QImage::Format_RGB32), 0));
}

TEST(EightBit, ExactlyAtTheLimitStaysLosslessAndOneMoreDoesNot)
{
    for (std::uint32_t colours : {256u, 257u}) {
        Bitmap b{colours, 2, {}};
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::uint32_t i = 0; i < colours; ++i) {
                b.bgr.push_back(std::uint8_t(i * 7));
                b.bgr.push_back(std::uint8_t(i));
                b.bgr.push_back(std::uint8_t(i >> 8));
            }
        const auto bmp = EncodeBmp(b, PixelFormat::pf8bit, Dither::None);
        if (colours == 256)
            EXPECT_EQ(ExpandIndexed(bmp).bgr, b.bgr);
        else
            EXPECT_NE(ExpandIndexed(bmp).bgr, b.bgr);
        EXPECT_GT(Psnr(ExpandIndexed(bmp), b), 40.0);
    }
}

TEST(EightBit, ManyColoursGetAnAdaptivePaletteWithOrWithoutDithering)
{
    TempDir dir;
    const std::string path = WritePng(dir, "g.png", MakeRgbaPng(96, 64, Gradient(96, 64)));
    ConvertOptions options;
    options.format = PixelFormat::pf8bit;
    const Bitmap composite = DecodeComposited(path, options);

    const auto dithered = ConvertPngToBmp(path, options);
    ASSERT_TRUE(BmpReadsBack(dithered, composite, options.format));
    options.dither = Dither::None;
    const auto plain = ConvertPngToBmp(path, options);
    ASSERT_TRUE(BmpReadsBack(plain, composite, options.format));

    EXPECT_NE(dithered, plain);
    EXPECT_GT(Psnr(ExpandIndexed(dithered), composite), 32.0);
    EXPECT_GT(Psnr(ExpandIndexed(plain), composite), 32.0);
    // Without dithering every pixel takes its nearest table colour.
    const Bitmap mapped = ExpandIndexed(plain);
    const std::size_t table = Read32(plain, 10) - 1024;
    auto distance = [](const std::uint8_t* a, const std::uint8_t* b) {
        int sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += (int(a[c]) - int(b[c])) * (int(a[c]) - int(b[c]));
        return sum;
    };
    for (std::size_t i = 0; i < mapped.bgr.size(); i += 3) {
        int nearest = 1 << 30;
        for (std::size_t k = 0; k < 256; ++k)
            nearest = std::min(nearest, distance(composite.bgr.data() + i, plain.data() + table + k * 4));
        ASSERT_EQ(distance(composite.bgr.data() + i, mapped.bgr.data() + i), nearest) << "pixel " << i / 3;
    }
}

namespace {

// The index the 8-bit BMP holds for pixel (x, y), y counted from the top.
std::uint8_t IndexAt(const std::vector<std::uint8_t>& bmp, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t width = Read32(bmp, 18), height = Read32(bmp, 22);
    return bmp[Read32(bmp, 10) + std::size_t{height - 1 - y} * ((width + 3) / 4 * 4) + x];
}

struct Colour {
    int r, g, b;
};

void Put(Bitmap& bitmap, std::uint32_t x, std::uint32_t y, Colour c)
{
    std::uint8_t* p = bitmap.bgr.data() + (std::size_t{y} * bitmap.width + x) * 3;
    p[0] = std::uint8_t(c.b);
    p[1] = std::uint8_t(c.g);
    p[2] = std::uint8_t(c.r);
}

} // namespace

// Error diffusion must not spread grain into areas that need none: inside
// a flat area and between the two colours of sharp artwork, every pixel
// keeps the entry nearest to its own colour, even right beside a gradient
// whose errors run into them. The gradient surrounds the flat colour, so
// the table has entries close to it that stray errors would pick.
TEST(EightBit, FlatAndTwoColourAreasBesideAGradientGetNoGrain)
{
    struct Case {
        const char* name;
        Colour (*paint)(std::uint32_t x, std::uint32_t y);
    };
    const Case cases[] = {
        {"flat", [](std::uint32_t, std::uint32_t) { return Colour{90, 140, 200}; }},
        {"two_colours",
         [](std::uint32_t x, std::uint32_t y) {
             return (x / 3 + y / 5) % 2 ? Colour{90, 140, 200} : Colour{200, 60, 40};
         }},
    };
    constexpr std::uint32_t kWidth = 150, kHeight = 90, kSplit = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 3)};
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if (x < kSplit)
                    Put(b, x, y, {60 + int(x), 110 + int(y * 2 / 3), 170 + int((x + y) / 3)});
                else
                    Put(b, x, y, c.paint(x, y));
            }
        const auto dithered = EncodeBmp(b, PixelFormat::pf8bit, Dither::FloydSteinberg);
        const auto nearest = EncodeBmp(b, PixelFormat::pf8bit, Dither::None);
        int grain = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = kSplit; x < kWidth; ++x)
                grain += IndexAt(dithered, x, y) != IndexAt(nearest, x, y);
        EXPECT_EQ(grain, 0);
    }
}

// A smooth 16-bit ramp: its nearest-colour mapping shows bands (long runs
// of one index); dithered, no run comes near a band's length, and the
// average over a few columns follows the ramp instead of stepping. The
// ramp's ends are left out: no table entry lies beyond its extremes, so
// no dithering can reach them.
TEST(EightBit, SmoothGradientGetsNoBands)
{
    constexpr std::uint32_t kWidth = 512, kHeight = 32, kEnd = 32;
    std::vector<std::uint16_t> rgb;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            rgb.push_back(std::uint16_t(x * 65535 / (kWidth - 1)));
            rgb.push_back(std::uint16_t(16384 + y * 512));
            rgb.push_back(0x4000);
        }
    TempDir dir;
    const std::string path = WritePng(dir, "ramp.png", MakeRgb16Png(kWidth, kHeight, rgb));
    ConvertOptions options;
    options.format = PixelFormat::pf8bit;
    const Bitmap composite = DecodeComposited(path, options);
    const auto dithered = ConvertPngToBmp(path, options);
    options.dither = Dither::None;
    const auto banded = ConvertPngToBmp(path, options);

    auto longestRun = [&](const std::vector<std::uint8_t>& bmp) {
        std::uint32_t longest = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = kEnd, run = 0; x < kWidth - kEnd; ++x) {
                run = x > kEnd && IndexAt(bmp, x, y) == IndexAt(bmp, x - 1, y) ? run + 1 : 1;
                longest = std::max(longest, run);
            }
        return longest;
    };
    // Largest gap between the red of the picture and of the BMP, averaged over blocks of 8 columns.
    auto worstBlockDrift = [&](const std::vector<std::uint8_t>& bmp) {
        const Bitmap mapped = ExpandIndexed(bmp);
        double worst = 0;
        for (std::uint32_t x0 = kEnd; x0 < kWidth - kEnd; x0 += 8) {
            double sum = 0;
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = x0; x < x0 + 8; ++x) {
                    const std::size_t i = (std::size_t{y} * kWidth + x) * 3 + 2;
                    sum += double(mapped.bgr[i]) - double(composite.bgr[i]);
                }
            worst = std::max(worst, std::abs(sum / (8 * kHeight)));
        }
        return worst;
    };
    const std::uint32_t band = longestRun(banded);
    ASSERT_GE(band, 8u) << "the ramp is meant to band without dithering";
    EXPECT_LT(longestRun(dithered), band);
    EXPECT_GT(worstBlockDrift(banded), 1.5);
    EXPECT_LT(worstBlockDrift(dithered), 1.0);
}

// Many colours packed into one cell of the quantizer's coarse histogram
// still get the whole table: 512 colours, each one step from the next.
TEST(EightBit, ColoursCrowdedIntoOneHistogramCellGetEveryEntry)
{
    Bitmap b{32, 16, {}};
    for (int i = 0; i < 512; ++i) {
        b.bgr.push_back(std::uint8_t(96 + (i & 7)));
        b.bgr.push_back(std::uint8_t(96 + ((i >> 3) & 7)));
        b.bgr.push_back(std::uint8_t(96 + (i >> 6)));
    }
    const auto bmp = EncodeBmp(b, PixelFormat::pf8bit, Dither::None);
    std::vector<bool> used(256);
    for (std::uint32_t y = 0; y < b.height; ++y)
        for (std::uint32_t x = 0; x < b.width; ++x)
            used[IndexAt(bmp, x, y)] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), true), 256);
    EXPECT_GT(Psnr(ExpandIndexed(bmp), b), 52.0);
}

// The 8-bit path keeps no state between images: converting on several
// threads at once gives the bytes of converting one after another.
TEST(EightBit, SameBytesWhetherConvertedAloneOrOnFourThreads)
{
    std::vector<Bitmap> images;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        Bitmap b{200, 120, {}};
        std::uint32_t state = seed;
        for (std::uint32_t y = 0; y < b.height; ++y)
            for (std::uint32_t x = 0; x < b.width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int noise = int(state >> 28) - 8;
                b.bgr.push_back(std::uint8_t(std::clamp(int(x + seed * 20) + noise, 0, 255)));
                b.bgr.push_back(std::uint8_t(std::clamp(int(y * 2) - noise, 0, 255)));
                b.bgr.push_back(std::uint8_t((x * y / 97 + seed * 50) & 255));
            }
        images.push_back(std::move(b));
    }
    std::vector<std::vector<std::uint8_t>> alone;
    for (const Bitmap& b : images)
        alone.push_back(EncodeBmp(b, PixelFormat::pf8bit, Dither::FloydSteinberg));

    std::vector<std::vector<std::uint8_t>> together(images.size() * 4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < images.size(); ++k) {
                const std::size_t i = (k + t) % images.size();
                together[t * images.size() + i] = EncodeBmp(images[i], PixelFormat::pf8bit, Dither::FloydSteinberg);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t k = 0; k < together.size(); ++k)
        EXPECT_TRUE(together[k] == alone[k % images.size()])
            << "thread " << k / images.size() << ", image " << k % images.size();
}

namespace {

// A file in memory whose PNG is rewritten in place when its size is set:
// the size is known once the colour table is made, between the pass that
// makes it and the pass that maps the rows.
class RewritingOnResize final : public BmpDestination {
public:
    RewritingOnResize(std::string png, std::vector<std::uint8_t> rewritten)
        : m_png(std::move(png)), m_rewritten(std::move(rewritten))
    {
    }
    void resize(std::uint64_t size) override
    {
        try {
            WriteBytes(m_png, m_rewritten);
        } catch (const std::runtime_error&) {
            rewriteRefused = true;
        }
        bytes.resize(std::size_t(size));
    }
    void write(std::uint64_t offset, std::span<const std::uint8_t> data) override
    {
        std::copy(data.begin(), data.end(), bytes.begin() + std::ptrdiff_t(offset));
    }
    void read(std::uint64_t offset, std::span<std::uint8_t> data) override
    {
        std::copy_n(bytes.begin() + std::ptrdiff_t(offset), data.size(), data.begin());
    }
    std::vector<std::uint8_t> bytes;
    bool rewriteRefused = false;

private:
    std::string m_png;
    std::vector<std::uint8_t> m_rewritten;
};

} // namespace

// A PNG rewritten while it is converted: colours the first pass never saw
// get their nearest entry of the exact table (a lookup that found nothing
// once searched forever), and a picture of another size is refused.
// Windows lets no one write a file the conversion holds open, so there both
// passes read the picture as it was.
TEST(EightBit, AFileRewrittenBetweenThePassesIsMappedOrRefused)
{
#ifdef _WIN32
    constexpr bool kWritersShutOut = true;
#else
    constexpr bool kWritersShutOut = false;
#endif
    TempDir dir;
    constexpr std::uint32_t kWidth = 16, kHeight = 8;
    std::vector<std::uint8_t> twoColours, otherColours;
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const bool left = i % kWidth < kWidth / 2;
        twoColours.insert(twoColours.end(), {std::uint8_t(left ? 200 : 0), 0, std::uint8_t(left ? 0 : 200), 255});
        otherColours.insert(otherColours.end(), {std::uint8_t(left ? 190 : 20), 10, std::uint8_t(left ? 30 : 180), 255});
    }
    const std::string path = WritePng(dir, "r.png", MakeRgbaPng(kWidth, kHeight, twoColours));
    ConvertOptions options;
    options.format = PixelFormat::pf8bit;
    options.heldPictureBytes = 0; // decoded for each pass, as a large picture is

    RewritingOnResize sameSize(path, MakeRgbaPng(kWidth, kHeight, otherColours));
    ConvertPngFile(path, options, sameSize);
    EXPECT_EQ(sameSize.rewriteRefused, kWritersShutOut);
    const Bitmap mapped = ExpandIndexed(sameSize.bytes);
    for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const bool left = i % kWidth < kWidth / 2;
        const std::uint8_t* bgr = mapped.bgr.data() + std::size_t{i} * 3;
        EXPECT_EQ(std::vector<int>(bgr, bgr + 3), (left ? std::vector<int>{0, 0, 200} : std::vector<int>{200, 0, 0}))
            << "pixel " << i;
    }

    WriteBytes(path, MakeRgbaPng(kWidth, kHeight, twoColours));
    RewritingOnResize taller(path, MakeRgbaPng(kWidth, kHeight * 2, Gradient(kWidth, kHeight * 2)));
    try {
        ConvertPngFile(path, options, taller);
        EXPECT_TRUE(kWritersShutOut && taller.rewriteRefused) << "a picture of another size was mapped";
    } catch (const ImagingError& e) {
        EXPECT_FALSE(kWritersShutOut);
        EXPECT_EQ(std::string(e.what()), path + ": the file changed while it was converted");
    }
}

namespace {

// A smooth wide picture of many shades: the columns drift slowly through
// the colour table, so diffusion has work everywhere.
Bitmap WideShades(std::uint32_t width, std::uint32_t height)
{
    Bitmap b{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            b.bgr.push_back(std::uint8_t(x * 255 / (width - 1)));
            b.bgr.push_back(std::uint8_t(120 + 60 * std::sin(x / 300.0 + y / 9.0)));
            b.bgr.push_back(std::uint8_t((x / 23 + 3 * y) % 200 + 20));
        }
    return b;
}

// Maps the columns [first, last) of the picture as a picture of their own.
std::vector<std::uint8_t> MapColumns(const Bitmap& b, std::uint32_t first, std::uint32_t last,
                                     const detail::ColourTable& table, unsigned threads = 0)
{
    ConvertOptions options;
    options.format = PixelFormat::pf8bit;
    const std::uint32_t width = last - first;
    std::vector<std::uint8_t> indices(std::size_t{width} * b.height);
    detail::MapRows(
        [&](const detail::RowVisit& visit) {
            for (std::uint32_t y = 0; y < b.height; ++y)
                visit(b.bgr.data() + (std::size_t{y} * b.width + first) * 3);
        },
        table, Dither::FloydSteinberg, detail::MakeBmpLayout(width, b.height, options),
        [&](std::uint32_t y) { return indices.data() + std::size_t{y} * width; }, threads);
    return indices;
}

} // namespace

// Diffusion runs along whole rows, so wide pictures are diffused in strips
// side by side on several threads. Each strip gives what its columns and
// its warm-up beyond them give as a picture of their own, however many
// strips a thread maps together (strips of unlike widths among them), and
// however far the threads run apart over the blocks of rows.
TEST(EightBit, WidePicturesAreDiffusedInStripsThatGiveWhatTheirColumnsGiveAlone)
{
    constexpr std::uint32_t kWidth = 3 * detail::kStripWidth + 37;
    // More blocks than are held at once, the last one short.
    const Bitmap picture = WideShades(kWidth, std::uint32_t(3 * detail::kMapBlockBytes / (kWidth * 3) + 5));
    const std::vector<detail::StripColumns> strips = detail::StripsOf(picture.width);
    ASSERT_EQ(strips.size(), 3u);
    const detail::ColourTable table = detail::MakeColourTable(
        [&](const detail::RowVisit& visit) {
            for (std::uint32_t y = 0; y < picture.height; ++y)
                visit(picture.bgr.data() + std::size_t{y} * picture.width * 3);
        },
        picture.width, picture.height, 256);
    ASSERT_FALSE(table.exact);
    const std::vector<std::uint8_t> whole = MapColumns(picture, 0, picture.width, table);
    for (const unsigned threads : {1u, 2u})
        EXPECT_TRUE(MapColumns(picture, 0, picture.width, table, threads) == whole) << threads << " threads";
    for (const detail::StripColumns& strip : strips) {
        const std::vector<std::uint8_t> alone = MapColumns(picture, strip.first, strip.last, table);
        for (std::uint32_t y = 0; y < picture.height; ++y)
            ASSERT_TRUE(std::equal(whole.begin() + std::ptrdiff_t(std::size_t{y} * picture.width + strip.begin),
                                   whole.begin() + std::ptrdiff_t(std::size_t{y} * picture.width + strip.end),
                                   alone.begin() + std::ptrdiff_t(std::size_t{y} * (strip.last - strip.first)
                                                                  + strip.begin - strip.first)))
                << "row " << y << " of the strip from column " << strip.begin;
    }
}

// The rows of the 4- and 8-bit passes over a large picture are decoded on a
// thread of their own: they come whole and in order through a ring of a few
// blocks, and a failure on either side ends both and is thrown as it was.
TEST(RowsAhead, RowsComeInOrderAndAFailureOnEitherSideEndsBoth)
{
    constexpr std::uint32_t kWidth = 12000, kHeight = 40; // seven rows a block: the ring goes round
    const std::vector<std::uint8_t> png = MakeRgbaPng(kWidth, kHeight, Gradient(kWidth, kHeight));
    TempDir dir;
    const Bitmap expected = DecodeComposited(WritePng(dir, "r.png", png), ConvertOptions{});
    const detail::Compositor compositor(ConvertOptions{}.background);
    std::vector<std::uint8_t> rows;
    auto decode = [&](std::span<const std::uint8_t> bytes, std::uint32_t failAtRow) {
        rows.clear();
        detail::PngReader reader(std::make_unique<detail::MemorySource>(bytes, "r.png"));
        detail::ForEachCompositedRow(
            reader, compositor,
            [&](const std::uint8_t* bgr) {
                if (rows.size() == std::size_t{failAtRow} * kWidth * 3)
                    throw std::runtime_error("the work on a row failed");
                rows.insert(rows.end(), bgr, bgr + std::size_t{kWidth} * 3);
            });
    };

    decode(png, kHeight);
    EXPECT_TRUE(rows == expected.bgr);

    EXPECT_THROW(decode(png, 10), std::runtime_error);
    EXPECT_EQ(rows.size(), std::size_t{10} * kWidth * 3);

    const std::vector<std::uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 3 / 5));
    try {
        decode(cut, kHeight);
        ADD_FAILURE() << "a file cut short was decoded whole";
    } catch (const ImagingError& e) {
        EXPECT_EQ(std::string(e.what()), "r.png: truncated PNG file");
    }
    EXPECT_LT(rows.size(), expected.bgr.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expected.bgr.begin()));
}

// ---- Damaged and hostile files ----

namespace {

std::vector<std::uint8_t> SmallPng()
{
    PngKind kind;
    kind.colorType = 6;
    kind.width = 32;
    kind.height = 32;
    return MakePng(kind);
}

constexpr std::size_t kIhdrChunk = 8;
constexpr std::size_t kIdatChunk = 33; // right after the 25-byte IHDR chunk

std::vector<std::uint8_t> WithSize(std::uint32_t width, std::uint32_t height)
{
    auto png = SmallPng();
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = std::uint8_t(width >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    FixChunkCrc(png, kIhdrChunk);
    return png;
}

std::size_t IdatLength(const std::vector<std::uint8_t>& png)
{
    return (std::size_t{png[kIdatChunk]} << 24) | (std::size_t{png[kIdatChunk + 1]} << 16)
           | (std::size_t{png[kIdatChunk + 2]} << 8) | png[kIdatChunk + 3];
}

// A 5 MiB text chunk right after the header.
std::vector<std::uint8_t> WithHugeText()
{
    auto png = SmallPng();
    std::vector<std::uint8_t> text{0, 0x50, 0, 0, 't', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(8 + (std::size_t{5} << 20) + 4, 'x');
    png.insert(png.begin() + kIdatChunk, text.begin(), text.end());
    FixChunkCrc(png, kIdatChunk);
    return png;
}

// 1500 small text chunks right after the header: more than the decoder keeps.
std::vector<std::uint8_t> WithManyTexts()
{
    auto png = SmallPng();
    for (int i = 0; i < 1500; ++i) {
        const std::vector<std::uint8_t> text{0, 0, 0, 3, 't', 'E', 'X', 't', 'k', 0, 'v', 0, 0, 0, 0};
        png.insert(png.begin() + kIdatChunk, text.begin(), text.end());
        FixChunkCrc(png, kIdatChunk);
    }
    return png;
}

struct DamageCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* defect;
};

std::vector<DamageCase> DamageCases()
{
    const auto good = SmallPng();
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + long(n)); };
    auto flipped = [&](std::size_t at) {
        auto b = good;
        b[at] ^= 0x40;
        return b;
    };
    const std::string text = "hello, this is text";
    return {
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "not a PNG file"},
        {"empty", {}, "not a PNG file"},
        {"half_signature", cut(5), "not a PNG file"},
        {"signature_only", cut(8), "truncated PNG file"},
        {"cut_in_header", cut(20), "truncated PNG file"},
        {"cut_in_image_data", cut(good.size() / 2), "truncated PNG file"},
        {"header_crc", flipped(kIhdrChunk + 9), "CRC mismatch"},
        {"image_data_crc", flipped(kIdatChunk + 8 + IdatLength(good)), "CRC mismatch"},
        {"image_data", flipped(kIdatChunk + 20), "damaged PNG file"},
        {"zero_width", WithSize(0, 32), "damaged PNG file"},
        {"bmp_over_4_GiB", WithSize(40000, 40000), "too large for a BMP file"},
        {"over_memory_limit", WithSize(30000, 30000), "too large to convert"},
        {"metadata_chunk_count", WithManyTexts(), "too much metadata (over 8 MiB or over 1000 chunks"},
    };
}

} // namespace

TEST(DamagedFiles, GiveAnErrorNamingTheFileAndTheDefect)
{
    TempDir dir;
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = WritePng(dir, c.name, c.bytes);
        try {
            ConvertPngToBmp(path, ConvertOptions{});
            ADD_FAILURE() << "no error";
        } catch (const ImagingError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.defect), std::string::npos) << e.what();
        }
    }
}

TEST(DamagedFiles, LibspngRefusesThemToo)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        const ReaderComparison comparison = CompareWithSpng(c.bytes);
        EXPECT_FALSE(comparison.oursAccepts());
        EXPECT_FALSE(comparison.spngAccepts());
        EXPECT_EQ(comparison.difference, "");
    }
}

TEST(DamagedFiles, FromMemoryAsFromTheFile)
{
    TempDir dir;
    const auto png = SmallPng();
    ConvertOptions options;
    options.format = PixelFormat::pf32bit;
    EXPECT_EQ(ConvertPngBytesToBmp(png, "mem.png", options), ConvertPngToBmp(WritePng(dir, "f.png", png), options));
    try {
        ConvertPngBytesToBmp(std::vector<std::uint8_t>(png.begin(), png.begin() + 100), "mem.png", options);
        ADD_FAILURE() << "no error";
    } catch (const ImagingError& e) {
        EXPECT_EQ(std::string(e.what()), "mem.png: truncated PNG file");
    }
}

TEST(DamagedFiles, HeaderReadingAndPreviewRefuseTheSame)
{
    TempDir dir;
    EXPECT_THROW(ReadPngHeader(WritePng(dir, "t", {'n', 'o'})), ImagingError);
    EXPECT_THROW(ReadPngHeader(Path(dir, "missing.png")), ImagingError);
    // A header that promises more than the budget is refused before any decoding.
    EXPECT_THROW(DecodeComposited(WritePng(dir, "h", WithSize(30000, 30000)), ConvertOptions{}), ImagingError);
    const PngHeader header = ReadPngHeader(WritePng(dir, "ok", WithSize(30000, 30000)));
    EXPECT_EQ(header.width, 30000u);
}

TEST(DamagedFiles, HeaderReadingStopsAtTheHeaderChunk)
{
    // What follows the header is not read: the estimate of every listed file
    // neither waits for nor holds the file's metadata.
    TempDir dir;
    const auto png = SmallPng();
    const std::string cut = WritePng(dir, "cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 33));
    EXPECT_EQ(ReadPngHeader(cut).width, 32u);
    EXPECT_THROW(ConvertPngToBmp(cut, ConvertOptions{}), ImagingError);

    auto badCrc = png;
    badCrc[29] ^= 1;
    try {
        ReadPngHeader(WritePng(dir, "crc.png", badCrc));
        ADD_FAILURE() << "no error";
    } catch (const ImagingError& e) {
        EXPECT_NE(std::string(e.what()).find("CRC mismatch"), std::string::npos) << e.what();
    }
}

TEST(DamagedFiles, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    dir.mkdir("folder.png");
#ifdef _WIN32
    // A device name is a device in every folder; reading "CON" waits for the
    // keyboard.
    const std::string devices[] = {Path(dir, "CON.png"), Path(dir, "NUL.png")};
#else
    // A FIFO (or a link to one) with no writer would block an ordinary open
    // forever.
    const std::string fifo = Path(dir, "pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = Path(dir, "link.png");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string devices[] = {fifo, link};
#endif
    // They are refused at once, like a folder.
    for (const std::string& path : {devices[0], devices[1], Path(dir, "folder.png")}) {
        SCOPED_TRACE(path);
        for (int step = 0; step < 2; ++step) {
            try {
                if (step == 0)
                    ReadPngHeader(path);
                else
                    ConvertPngToBmp(path, ConvertOptions{});
                ADD_FAILURE() << "no error";
            } catch (const ImagingError& e) {
                EXPECT_EQ(std::string(e.what()), path + ": not a regular file");
            }
        }
    }
}

TEST(DamagedFiles, MissingEndChunkStillGivesThePicture)
{
    TempDir dir;
    const auto good = SmallPng();
    const std::string whole = WritePng(dir, "whole.png", good);
    const std::string cut = WritePng(dir, "cut.png", std::vector<std::uint8_t>(good.begin(), good.end() - 12));
    EXPECT_EQ(DecodeComposited(cut, ConvertOptions{}).bgr, DecodeComposited(whole, ConvertOptions{}).bgr);
}

TEST(DamagedFiles, OneHugeImageDataChunkIsNoDamage)
{
    TempDir dir;
    // 1200 x 1200 RGB, stored: a single IDAT chunk of over 4 MiB.
    const auto png = MakeSingleIdatPng(1200, 1200);
    ASSERT_GT(png.size(), std::size_t{4} << 20);
    const auto bmp = ConvertPngToBmp(WritePng(dir, "big.png", png), ConvertOptions{});
    ASSERT_EQ(bmp.size(), 54 + std::size_t{1200} * 1200 * 3);
    EXPECT_EQ(std::count(bmp.begin() + 54, bmp.end(), 0), 1200 * 1200 * 3);
    const ReaderComparison comparison = CompareWithSpng(png);
    EXPECT_TRUE(comparison.spngAccepts() && comparison.difference.empty()) << comparison.spngError;
}

TEST(DamagedFiles, OversizedMetadataIsPassedOver)
{
    TempDir dir;
    const std::string plain = WritePng(dir, "plain.png", SmallPng());
    const std::string texted = WritePng(dir, "texted.png", WithHugeText());
    EXPECT_EQ(ConvertPngToBmp(texted, ConvertOptions{}), ConvertPngToBmp(plain, ConvertOptions{}));
    const ReaderComparison comparison = CompareWithSpng(WithHugeText());
    EXPECT_TRUE(comparison.spngAccepts() && comparison.difference.empty()) << comparison.spngError;
}

TEST(DamagedFiles, RandomByteDamageNeverCrashesNorLeaksFiles)
{
#ifdef _WIN32
    // The process's handles (under wine /proc/self/fd would show wine's own
    // descriptors, which it keeps and drops as it likes).
    auto openFiles = [] {
        DWORD handles = 0;
        return GetProcessHandleCount(GetCurrentProcess(), &handles) ? qsizetype(handles) : qsizetype(-1);
    };
#else
    auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
#endif
    const auto filesBefore = openFiles();
    TempDir dir;
    const auto good = SmallPng();
    std::uint32_t state = 12345;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        for (int k = 0; k < 3; ++k) {
            state = state * 1664525u + 1013904223u;
            bytes[8 + (state >> 8) % (bytes.size() - 8)] ^= std::uint8_t(1 + (state >> 3) % 255);
        }
        const std::string path = WritePng(dir, "fuzz.png", bytes);
        try {
            ConvertPngToBmp(path, ConvertOptions{});
        } catch (const ImagingError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 250); // CRCs catch nearly every change
    for (const DamageCase& c : DamageCases())
        EXPECT_THROW(ConvertPngToBmp(WritePng(dir, c.name, c.bytes), ConvertOptions{}), ImagingError);
    EXPECT_EQ(openFiles(), filesBefore);
}

// A destination that keeps only the file's size, as a file on disk would.
class SizeOnly final : public BmpDestination {
public:
    void resize(std::uint64_t bytes) override { size = bytes; }
    void write(std::uint64_t, std::span<const std::uint8_t>) override {}
    void read(std::uint64_t, std::span<std::uint8_t> bytes) override { std::fill(bytes.begin(), bytes.end(), 0); }
    std::uint64_t size = 0;
};

// The budget says what a conversion holds: with the file written as it is
// made, every kind holds a few rows whatever the height (4 and 8 bits also
// the quantizer's tables); a file built in memory holds the file, and an
// interlaced file whose rows must come in order holds the picture.
TEST(MemoryBudget, PeakBytesDecideWhatFits)
{
    TempDir dir;
    PngKind adam7;
    adam7.colorType = 6;
    adam7.width = adam7.height = 32;
    adam7.interlaced = true;
    for (const auto& png : {SmallPng(), MakePng(adam7)}) {
        const std::string path = WritePng(dir, "m.png", png);
        const PngHeader header = ReadPngHeader(path);
        for (bool topDown : {false, true})
            for (const BmpKind& kind : AllBmpKinds(topDown)) {
                SCOPED_TRACE(kind.name + (header.interlaced ? ", interlaced" : ""));
                ConvertOptions options = kind.options(0x808080);
                options.memoryLimit = ConversionPeakBytes(header, options);
                SizeOnly file;
                ConvertPngFile(path, options, file);
                EXPECT_GT(file.size, 0u);
                options.memoryLimit -= 1;
                EXPECT_THROW(ConvertPngFile(path, options, file), ImagingError);
                options.memoryLimit = ConversionPeakBytes(header, options) + file.size;
                EXPECT_EQ(ConvertPngToBmp(path, options).size(), file.size);
                options.memoryLimit -= 1;
                EXPECT_THROW(ConvertPngToBmp(path, options), ImagingError);
            }
    }
    // The quantizer's tables: a few MiB more at 4 and 8 bits.
    EXPECT_GT(ConversionPeakBytes(1000, 1000, PixelFormat::pf8bit),
              ConversionPeakBytes(1000, 1000, PixelFormat::pf24bit) + (std::uint64_t{1} << 20));
    for (const PixelFormat format : {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit,
                                     PixelFormat::pf16bit, PixelFormat::pf24bit}) {
        const bool indexed = format == PixelFormat::pf4bit || format == PixelFormat::pf8bit;
        EXPECT_EQ(ConversionPeakBytes(1000, 100000, format), ConversionPeakBytes(1000, 1000000, format));
        EXPECT_LT(ConversionPeakBytes(20000, 20000, format), std::uint64_t(indexed ? 64 : 4) << 20);
        // An interlaced file completes its rows only in its last pass: its
        // picture (here 18 MB, over the 16 MiB held anyway) is held where rows
        // must come whole and in order, for error diffusion and for the two
        // passes of 4 and 8 bits.
        ConvertOptions options;
        options.format = format;
        for (const Dither dither : {Dither::FloydSteinberg, Dither::None}) {
            options.dither = dither;
            const bool held = format != PixelFormat::pf24bit && (indexed || dither == Dither::FloydSteinberg);
            EXPECT_EQ(ConversionPeakBytes(PngHeader{1000, 6000, true}, options)
                          > ConversionPeakBytes(PngHeader{1000, 6000, false}, options) + 9000000,
                      held);
        }
    }
    // A small picture is held at 4 and 8 bits, so it is decoded only once.
    ConvertOptions decodedTwice;
    decodedTwice.format = PixelFormat::pf8bit;
    decodedTwice.heldPictureBytes = 0;
    EXPECT_GT(ConversionPeakBytes(1000, 1000, PixelFormat::pf8bit),
              ConversionPeakBytes(PngHeader{1000, 1000, false}, decodedTwice) + 1500000);
    ConvertOptions eightBit;
    eightBit.format = PixelFormat::pf8bit;
    EXPECT_EQ(ConversionPeakBytes(PngHeader{0xFFFFFFFFu, 0xFFFFFFFFu, true}, eightBit), ~std::uint64_t{0});
}

// Raises the stop flag at the first write, the headers: from then on no row
// may be decoded.
class StopAtFirstWrite final : public BmpDestination {
public:
    explicit StopAtFirstWrite(std::atomic<bool>& stop) : m_stop(stop) {}
    void resize(std::uint64_t) override {}
    void write(std::uint64_t, std::span<const std::uint8_t>) override
    {
        ++writes;
        m_stop = true;
    }
    void read(std::uint64_t, std::span<std::uint8_t> bytes) override { std::fill(bytes.begin(), bytes.end(), 0); }
    int writes = 0;

private:
    std::atomic<bool>& m_stop;
};

// A stop ends a conversion between rows whatever the kind, so a stopped run
// does not wait for the rest of a large picture: raised before, nothing is
// decoded; raised once the headers are written (at 4 and 8 bits after the
// colour table's pass), no row follows them, whether the picture is
// decoded again or held.
TEST(Stop, EndsAConversionBetweenRows)
{
    TempDir dir;
    for (const bool interlaced : {false, true}) {
        PngKind kind;
        kind.colorType = 6;
        kind.width = 2048; // a few rows a block of the file
        kind.height = 300;
        kind.interlaced = interlaced;
        const std::string path = WritePng(dir, "big.png", MakePng(kind));
        for (const BmpKind& bmp : AllBmpKinds(false)) {
            for (const bool held : {true, false}) {
                SCOPED_TRACE(bmp.name + (interlaced ? ", interlaced" : "") + (held ? ", held" : ""));
                std::atomic<bool> stop{true};
                ConvertOptions options = bmp.options(0x808080);
                options.stop = &stop;
                if (!held)
                    options.heldPictureBytes = 0;
                SizeOnly file;
                EXPECT_THROW(ConvertPngFile(path, options, file), ConversionStopped);
                stop = false;
                StopAtFirstWrite stopping(stop);
                EXPECT_THROW(ConvertPngFile(path, options, stopping), ConversionStopped);
                EXPECT_EQ(stopping.writes, 1);
            }
        }
    }
}
