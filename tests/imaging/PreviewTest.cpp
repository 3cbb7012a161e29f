/*
 * Tests DecodePreview against references built here from DecodeComposited. A picture that fits
 * within maxSide must equal the full composited decode, and a larger one must equal an area
 * average of it at the size PreviewSize reports. Other tests check three cases: a stop already
 * requested gives no picture, a header claiming an extreme width throws PreviewTooLarge, and bytes
 * that are not a PNG throw ImagingError. The last test checks that PreviewPeakBytes stays under
 * the default memoryLimit for every listed size except a very wide one. Each PNG is written into a
 * TempDir first, so both decoders read the same file.
 */
#include "PngFixtures.h"
#include "common/TempDir.h"

#include "imaging/Imaging.h"
#include "imaging/Preview.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <stop_token>

using namespace vexelto::imaging;
using namespace vexelto::imaging::testing;

namespace {

// Used both as the preview background and as the full decode's ConvertOptions background, so
// transparent pixels are composited onto the same colour on each side.
constexpr std::uint32_t kBackground = 0xCC6633; // 0x00BBGGRR

// Returns the full path so the test can pass one file to DecodePreview, DecodeComposited and
// error-message checks.
std::string WritePng(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& png)
{
    const std::string path = dir.file(QString::fromStdString(name)).toStdString();
    WriteBytes(path, png);
    return path;
}

PreviewOptions Options(std::uint32_t maxSide)
{
    PreviewOptions options;
    options.background = kBackground;
    options.maxSide = maxSide;
    return options;
}

// The preview by its definition: preview pixel (X, Y) is the rounded mean of
// the picture's pixels (x, y) with x · W' / W = X and y · H' / H = Y.
Bitmap AreaAverage(const Bitmap& full, PngHeader size)
{
    // sums keeps three channel totals per preview pixel and counts keeps one pixel tally per
    // preview pixel; 64-bit totals leave room for large sources.
    std::vector<std::uint64_t> sums(std::size_t{size.width} * size.height * 3);
    std::vector<std::uint64_t> counts(std::size_t{size.width} * size.height);
    for (std::uint32_t y = 0; y < full.height; ++y)
        for (std::uint32_t x = 0; x < full.width; ++x) {
            // Integer division floors the scaled coordinate: for width 97 to 10, columns 0 to 9
            // give 0 (9 · 10 / 97 = 0) and column 10 gives 1.
            const std::size_t bin = std::size_t{y} * size.height / full.height * size.width
                                    + std::size_t{x} * size.width / full.width;
            ++counts[bin];
            for (int c = 0; c < 3; ++c)
                sums[bin * 3 + c] += full.bgr[(std::size_t{y} * full.width + x) * 3 + c];
        }
    Bitmap reduced{size.width, size.height, {}};
    for (std::size_t i = 0; i < sums.size(); ++i)
        reduced.bgr.push_back(std::uint8_t((sums[i] + counts[i / 3] / 2) / counts[i / 3]));
    return reduced;
}

} // namespace

TEST(Preview, APictureThatFitsIsShownPixelForPixel)
{
    TempDir dir;
    ConvertOptions full;
    full.background = kBackground;
    // With maxSide 1024 the fixtures are expected to fit, so the preview must match the full
    // decode byte for byte.
    for (const PngKind& kind : AllPngKinds()) {
        SCOPED_TRACE(kind.name());
        const std::string path = WritePng(dir, kind.name() + ".png", MakePng(kind));
        const auto preview = DecodePreview(path, Options(1024));
        ASSERT_TRUE(preview.has_value());
        const Bitmap expected = DecodeComposited(path, full);
        EXPECT_EQ(preview->width, expected.width);
        EXPECT_EQ(preview->height, expected.height);
        EXPECT_EQ(preview->bgr, expected.bgr);
    }
}

TEST(Preview, ALargerPictureIsAveragedOverTheAreaOfEachPreviewPixel)
{
    TempDir dir;
    ConvertOptions full;
    full.background = kBackground;
    struct Case {
        std::uint8_t colorType, bitDepth;
        bool interlaced;
        std::uint32_t width, height, maxSide;
        PngHeader size;
    };
    // Each case pairs a source size and maxSide with the expected preview size: the long side
    // becomes maxSide and the short side shrinks in proportion, e.g. 61 · 10 / 97 ≈ 6.3 gives 6.
    const Case cases[] = {
        {2, 8, false, 97, 61, 10, {10, 6}},
        {6, 16, true, 61, 97, 10, {6, 10}},  // interlaced: rows come in seven passes
        {3, 4, true, 50, 50, 7, {7, 7}},
        {4, 8, false, 300, 2, 16, {16, 1}},  // a bar: its short side stays one pixel
    };
    for (const Case& c : cases) {
        PngKind kind;
        kind.colorType = c.colorType;
        kind.bitDepth = c.bitDepth;
        kind.interlaced = c.interlaced;
        kind.width = c.width;
        kind.height = c.height;
        SCOPED_TRACE(kind.name());
        EXPECT_EQ(PreviewSize(c.width, c.height, c.maxSide).width, c.size.width);
        EXPECT_EQ(PreviewSize(c.width, c.height, c.maxSide).height, c.size.height);
        const std::string path = WritePng(dir, kind.name() + ".png", MakePng(kind, 7));
        const auto preview = DecodePreview(path, Options(c.maxSide));
        ASSERT_TRUE(preview.has_value());
        // The reference averages composited pixels, so the preview must average after transparency
        // is blended onto kBackground, not the raw samples.
        const Bitmap expected = AreaAverage(DecodeComposited(path, full), c.size);
        EXPECT_EQ(preview->width, expected.width);
        EXPECT_EQ(preview->height, expected.height);
        EXPECT_EQ(preview->bgr, expected.bgr);
    }
}

TEST(Preview, AStopRequestedEndsItWithoutAPicture)
{
    TempDir dir;
    const std::string path = WritePng(dir, "a.png", MakePng(PngKind{}));
    std::stop_source stop;
    // The stop is requested before the call, so DecodePreview must return an empty optional
    // instead of throwing or decoding.
    stop.request_stop();
    EXPECT_FALSE(DecodePreview(path, Options(8), stop.get_token()).has_value());
}

TEST(Preview, ATooWidePictureIsRefusedBeforeDecodingAndADamagedOneLikeEverywhere)
{
    TempDir dir;
    // Its header promises 3,000,000 x 1 pixels; nothing after it is read.
    std::vector<std::uint8_t> wide = MakePng(PngKind{});
    const std::uint32_t width = 3000000;
    // Bytes 16 to 19 are the IHDR width, written big-endian after the 8-byte signature and the
    // chunk's length and type fields.
    for (int i = 0; i < 4; ++i)
        wide[16 + i] = std::uint8_t(width >> (24 - 8 * i));
    // Recomputes the IHDR CRC so the header is not refused as damaged; the refusal must come from
    // the width alone.
    FixChunkCrc(wide, 8);
    const std::string widePath = WritePng(dir, "wide.png", wide);
    try {
        DecodePreview(widePath, Options(1024));
        ADD_FAILURE() << "no error";
    } catch (const PreviewTooLarge& e) {
        // rfind at position 0 tests for a prefix: the message must begin with the path and the
        // stated reason.
        EXPECT_EQ(std::string(e.what()).rfind(widePath + ": image too wide to preview", 0), 0u) << e.what();
    }

    // Nine bytes without the PNG signature, so the failure is the ordinary ImagingError, not
    // PreviewTooLarge.
    const std::string junk = WritePng(dir, "junk.png", {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', '!'});
    EXPECT_THROW(DecodePreview(junk, Options(1024)), ImagingError);
}

TEST(Preview, ItsMemoryStaysBelowItsLimitWhateverThePicturesHeightOrArea)
{
    const std::uint64_t limit = PreviewOptions{}.memoryLimit;
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {1920, 1080}, {12000, 12000}, {20000, 20000}, {20000, 2000000000}, {1, 2000000000}};
    for (const auto& [width, height] : sizes)
        EXPECT_LT(PreviewPeakBytes(width, height, 1024), limit) << width << " x " << height;
    // Rows are decoded whole: only the width can be too much.
    EXPECT_GT(PreviewPeakBytes(3000000, 1, 1024), limit);
}
