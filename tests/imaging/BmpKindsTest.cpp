#include "BmpKindsDifferential.h"
#include "PngFixtures.h"
#include "common/TempDir.h"

#include "imaging/Imaging.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

using namespace vexelto::imaging;
using namespace vexelto::imaging::testing;

namespace {

constexpr std::uint32_t kBackground = 0x2060C0; // 0x00BBGGRR

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16)
           | (std::uint32_t{b[at + 3]} << 24);
}

std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string WritePng(const TempDir& dir, const char* name, const std::vector<std::uint8_t>& png)
{
    const std::string path = dir.file(QString::fromLatin1(name)).toStdString();
    WriteBytes(path, png);
    return path;
}

BmpKind KindOf(PixelFormat format, Dither dither = Dither::None, Alpha alpha = Alpha::Composite)
{
    BmpKind kind;
    kind.format = format;
    kind.dither = dither;
    kind.alpha = alpha;
    return kind;
}

// One row of RGBA pixels, all opaque unless given.
std::vector<std::uint8_t> Row(std::initializer_list<std::array<std::uint8_t, 4>> pixels)
{
    std::vector<std::uint8_t> rgba;
    for (const auto& p : pixels)
        rgba.insert(rgba.end(), p.begin(), p.end());
    return rgba;
}

// A flat picture of one colour.
std::vector<std::uint8_t> Flat(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

// Colour, alpha and shades that every kind has to work on: a gradient under
// a ramp of alpha.
std::vector<std::uint8_t> Gradient(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {std::uint8_t(x * 255 / (w - 1)), std::uint8_t(y * 255 / (h - 1)),
                                     std::uint8_t((x * 7 + y * 3) % 256), std::uint8_t(x % 5 == 0 ? 0 : 255 - y % 97)});
    return rgba;
}

} // namespace

// Which header, compression, masks and table each kind writes, bottom-up
// and top-down.
TEST(BmpKinds, HeadersNameEachKind)
{
    const struct {
        PixelFormat format;
        Alpha alpha;
        std::uint32_t bits, infoBytes, compression, colours, pixelOffset;
        std::array<std::uint32_t, 4> masks; // R, G, B, A; none for BI_RGB
    } cases[] = {
        {PixelFormat::pf1bit, Alpha::Composite, 1, 40, 0, 2, 54 + 8, {}},
        {PixelFormat::pf4bit, Alpha::Composite, 4, 40, 0, 16, 54 + 64, {}},
        {PixelFormat::pf8bit, Alpha::Composite, 8, 40, 0, 256, 54 + 1024, {}},
        {PixelFormat::pf15bit, Alpha::Composite, 16, 40, 0, 0, 54, {}},
        {PixelFormat::pf16bit, Alpha::Composite, 16, 40, 3, 0, 54 + 12, {0xF800, 0x07E0, 0x001F, 0}},
        {PixelFormat::pf24bit, Alpha::Composite, 24, 40, 0, 0, 54, {}},
        {PixelFormat::pf32bit, Alpha::Composite, 32, 40, 0, 0, 54, {}},
        {PixelFormat::pf32bit, Alpha::Keep, 32, 124, 3, 0, 14 + 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    };
    TempDir dir;
    const std::string path = WritePng(dir, "g.png", MakeRgbaPng(5, 3, Gradient(5, 3)));
    for (const auto& c : cases)
        for (bool topDown : {false, true}) {
            BmpKind kind = KindOf(c.format, Dither::FloydSteinberg, c.alpha);
            kind.topDown = topDown;
            SCOPED_TRACE(::testing::Message() << c.bits << " bits, alpha " << int(c.alpha) << ", top-down " << topDown);
            const auto bmp = ConvertPngToBmp(path, kind.options(kBackground));
            const std::uint32_t stride = (5 * c.bits + 31) / 32 * 4;
            ASSERT_EQ(bmp.size(), c.pixelOffset + stride * 3);
            EXPECT_EQ(Read32(bmp, 2), bmp.size());
            EXPECT_EQ(Read32(bmp, 10), c.pixelOffset);
            EXPECT_EQ(Read32(bmp, 14), c.infoBytes);
            EXPECT_EQ(std::int32_t(Read32(bmp, 22)), topDown ? -3 : 3);
            EXPECT_EQ(Read16(bmp, 28), c.bits);
            EXPECT_EQ(Read32(bmp, 30), c.compression);
            EXPECT_EQ(Read32(bmp, 34), stride * 3);
            EXPECT_EQ(Read32(bmp, 46), c.colours);
            for (std::size_t m = 0; m < (c.compression == 3 ? (c.infoBytes == 40 ? 3u : 4u) : 0u); ++m)
                EXPECT_EQ(Read32(bmp, 54 + 4 * m), c.masks[m]) << "mask " << m;
            if (c.infoBytes == 124) {
                EXPECT_EQ(Read32(bmp, 14 + 56), 0x73524742u); // LCS_sRGB
                EXPECT_EQ(Read32(bmp, 14 + 108), 4u);         // LCS_GM_IMAGES
            }
            if (c.bits == 1) { // black, then white
                EXPECT_EQ(Read32(bmp, 54), 0u);
                EXPECT_EQ(Read32(bmp, 58), 0x00FFFFFFu);
            }
        }
}

// The rules of README's "BMP kinds" on values where they decide.
TEST(BmpKinds, PixelRulesOnExactValues)
{
    TempDir dir;
    // 1 bit, threshold on luma 77 R + 150 G + 29 B against 128 · 256.
    const auto grey = Row({{127, 127, 127, 255}, {128, 128, 128, 255}, {255, 0, 0, 255}, {0, 255, 0, 255},
                           {255, 255, 0, 255}, {0, 0, 0, 0}});
    ConvertOptions options;
    options.format = PixelFormat::pf1bit;
    options.dither = Dither::None;
    options.background = 0xFFFFFF; // the transparent pixel becomes white
    auto bmp = ConvertPngToBmp(WritePng(dir, "t.png", MakeRgbaPng(6, 1, grey)), options);
    EXPECT_EQ(bmp[62], 0b01011100) << "black, white, black, white, white, white";

    // 16 bits: the nearest level, (c · max + 127) / 255, in both layouts.
    const auto levels = Row({{5, 3, 4, 255}, {4, 2, 5, 255}, {255, 255, 255, 255}, {132, 130, 123, 255}});
    const std::string path = WritePng(dir, "l.png", MakeRgbaPng(4, 1, levels));
    options.format = PixelFormat::pf16bit;
    bmp = ConvertPngToBmp(path, options);
    EXPECT_EQ(Read16(bmp, 66), 1 << 11 | 1 << 5 | 0);
    EXPECT_EQ(Read16(bmp, 68), 0 << 11 | 0 << 5 | 1);
    EXPECT_EQ(Read16(bmp, 70), 0xFFFF);
    EXPECT_EQ(Read16(bmp, 72), 16 << 11 | 32 << 5 | 15);
    options.format = PixelFormat::pf15bit;
    bmp = ConvertPngToBmp(path, options);
    EXPECT_EQ(Read16(bmp, 54), 1 << 10 | 0 << 5 | 0);
    EXPECT_EQ(Read16(bmp, 58), 0x7FFF) << "the top bit stays 0";
    EXPECT_EQ(Read16(bmp, 60), 16 << 10 | 16 << 5 | 15);

    // 32 bits with alpha kept: the colour stays under any alpha, straight;
    // 16-bit samples round to the nearest 8-bit value (385 → 1, 386 → 2).
    options.format = PixelFormat::pf32bit;
    options.alpha = Alpha::Keep;
    bmp = ConvertPngToBmp(WritePng(dir, "a.png", MakeRgbaPng(2, 1, Row({{10, 20, 30, 0}, {200, 100, 50, 128}}))),
                          options);
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 138, bmp.end()),
              (std::vector<std::uint8_t>{30, 20, 10, 0, 50, 100, 200, 128}));
    bmp = ConvertPngToBmp(WritePng(dir, "s.png", MakeRgb16Png(1, 1, {385, 386, 65535})), options);
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 138, bmp.end()), (std::vector<std::uint8_t>{255, 2, 1, 255}));
}

// Error diffusion keeps the mean of a flat area that lies between levels,
// and adds nothing to one that sits on a level.
TEST(BmpKinds, DiffusionKeepsTheMeanAndLeavesExactAreasClean)
{
    TempDir dir;
    ConvertOptions options;
    options.format = PixelFormat::pf1bit;
    const auto bmp1 = ConvertPngToBmp(WritePng(dir, "g.png", MakeRgbaPng(64, 64, Flat(64, 64, 64, 64, 64))), options);
    int white = 0;
    for (std::size_t i = 62; i < bmp1.size(); ++i)
        white += __builtin_popcount(bmp1[i]);
    EXPECT_NEAR(white, 64 * 64 * 64 / 255, 16); // a quarter of the pixels

    options.format = PixelFormat::pf16bit;
    for (const std::uint8_t value : {std::uint8_t{4}, std::uint8_t{255}}) {
        const auto bmp = ConvertPngToBmp(WritePng(dir, "f.png", MakeRgbaPng(32, 32, Flat(32, 32, value, value, value))),
                                         options);
        double red = 0;
        std::set<std::uint16_t> seen;
        for (std::size_t at = 66; at < bmp.size(); at += 2) {
            red += (Read16(bmp, at) >> 11) * 255.0 / 31;
            seen.insert(Read16(bmp, at));
        }
        EXPECT_NEAR(red / (32 * 32), value, 0.5) << int(value);
        if (value == 255) {
            EXPECT_EQ(seen, std::set<std::uint16_t>{0xFFFF});
        }
    }
}

// 4 bits keep a picture of up to 16 colours exactly; one more and the table
// is made for the picture.
TEST(BmpKinds, FourBitsKeepUpToSixteenColoursExactly)
{
    TempDir dir;
    for (const std::uint32_t colours : {16u, 17u}) {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t i = 0; i < 40 * 10; ++i)
            rgba.insert(rgba.end(), {std::uint8_t(i % colours * 15), std::uint8_t(255 - i % colours * 9), 77, 255});
        const std::string path = WritePng(dir, "c.png", MakeRgbaPng(40, 10, rgba));
        BmpKind kind = KindOf(PixelFormat::pf4bit, Dither::None);
        const Bitmap composite = DecodeComposited(path, ConvertOptions{});
        const Rgba stored = RulePixels(kind, path, composite, ConvertPngToBmp(path, kind.options(0)));
        const Rgba exact = RulePixels(KindOf(PixelFormat::pf24bit), path, composite, {});
        EXPECT_EQ(stored.pixels == exact.pixels, colours == 16) << colours << " colours";
    }
}

// Rows written as they are decoded (in blocks, top-down or bottom-up, pass
// by pass for interlaced files, with the picture held for error diffusion
// over passes) give the bytes the whole picture encodes to.
TEST(BmpKinds, StreamedFilesEqualTheWholePictureEncoded)
{
    TempDir dir;
    PngKind interlaced;
    interlaced.colorType = 6;
    interlaced.interlaced = true;
    interlaced.width = 301;
    interlaced.height = 67;
    PngKind fewColours;
    fewColours.colorType = 3;
    fewColours.width = 131;
    fewColours.height = 71;
    // Blocks of 1 MiB: two of 16-bit rows, three of 32-bit ones. 4 and 8
    // bits go over the file twice, or hold the interlaced picture; the
    // palette picture keeps its own colours at 8 bits. They write their rows
    // through the same blocks as the other kinds, so they are spared the
    // tall picture and top-down rows, which only add minutes of quantizing
    // under the sanitizers.
    const std::string tall = WritePng(dir, "tall.png", MakeRgbaPng(300, 1800, Gradient(300, 1800)));
    const std::string pictures[] = {tall, WritePng(dir, "adam7.png", MakePng(interlaced)),
                                    WritePng(dir, "palette.png", MakePng(fewColours))};
    for (const std::string& path : pictures)
        for (bool topDown : {false, true})
            for (const BmpKind& kind : AllBmpKinds(topDown)) {
                const bool indexed = kind.format == PixelFormat::pf4bit || kind.format == PixelFormat::pf8bit;
                if (kind.alpha == Alpha::Keep || (indexed && (path == tall || topDown))) // no composited form; see above
                    continue;
                ConvertOptions options = kind.options(kBackground);
                options.heldPictureBytes = 0; // decoded for each pass, as a large picture is
                EXPECT_TRUE(ConvertPngToBmp(path, options) == EncodeBmp(DecodeComposited(path, options), options))
                    << path << " " << kind.name;
            }
}

// Every kind of every generated PNG opens alike in Pillow, Qt and
// ImageMagick, and as its rule says.
TEST(BmpKinds, GeneratedPicturesOpenAlikeInThreeReaders)
{
    TempDir dir;
    std::vector<std::string> pngs;
    for (const PngKind& kind : AllPngKinds())
        pngs.push_back(WritePng(dir, (kind.name() + ".png").c_str(), MakePng(kind)));
    pngs.push_back(WritePng(dir, "gradient.png", MakeRgbaPng(97, 61, Gradient(97, 61))));
    std::vector<BmpKind> kinds = AllBmpKinds(false);
    for (const BmpKind& kind : AllBmpKinds(true))
        kinds.push_back(kind);
    ExpectKindsOpenAlike(pngs, kinds, kBackground);
}
