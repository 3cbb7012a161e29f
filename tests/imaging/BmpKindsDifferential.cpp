/*
 * Checks that every BMP layout the converter writes is read alike by Qt, Pillow and ImageMagick,
 * and that each file holds the pixels an independent rule predicts. AllBmpKinds lists the layouts.
 * For each distinct PNG, ExpectKindsOpenAlike writes one file per layout into a temporary folder
 * and derives the expected RGBA through RulePixels. RulePixels redoes the dithering for 1- and
 * 16-bit layouts, looks 4- and 8-bit pixels up in the file's own table, and otherwise takes the
 * composited or straight PNG pixels. BmpReaders finds the external programs when it is built, then
 * reads the whole batch once per reader; results keep the order in which files were collected,
 * which ties each reading to its expected pixels.
 */
#include "BmpKindsDifferential.h"

#include "PngFixtures.h"
#include "SpngOracle.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>

namespace vexelto::imaging::testing {

namespace {

// Time limit, in seconds, for each external program run; each batch read is one run.
constexpr int kReaderSeconds = 240;

// Little-endian 32-bit value at a byte offset, as BMP headers store it; the caller must keep at +
// 3 inside the buffer.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16)
           | (std::uint32_t{b[at + 3]} << 24);
}

bool IsSixteenBit(PixelFormat format)
{
    // pf15bit and pf16bit are both stored as 16-bit pixels and share the code-based comparison.
    return format == PixelFormat::pf15bit || format == PixelFormat::pf16bit;
}

// Bits of R, G, B in a 16-bit kind.
std::array<int, 3> ChannelBits(PixelFormat format)
{
    // pf16bit means 5-6-5 bits for R, G, B, and anything else gets 5-5-5. ReadsAlike uses the
    // result only for 16-bit kinds.
    return format == PixelFormat::pf16bit ? std::array<int, 3>{5, 6, 5} : std::array<int, 3>{5, 5, 5};
}

// What a pixel takes of the errors collected for it in sixteenths: the
// nearest whole number, halves upwards.
std::int64_t Taken(std::int64_t sixteenths)
{
    // Halves round up, not away from zero: 24 sixteenths (1.5) gives floor(32 / 16) = 2, while -24
    // (-1.5) gives floor(-16 / 16) = -1.
    return static_cast<std::int64_t>(std::floor((double(sixteenths) + 8) / 16));
}

// Floyd–Steinberg over the picture, serpentine from the top: quantize(x,
// y, wanted, channel) stores a pixel and returns its error; wanted(x, y,
// channel, taken) is what the pixel asks for.
template <typename Want, typename Quantize>
void Diffuse(std::uint32_t width, std::uint32_t height, int channels, bool diffuse, Want want, Quantize quantize)
{
    // Each error row has a spare slot at both ends, so the left and right neighbours of edge
    // pixels have somewhere to land; errors put there are never taken.
    std::vector<std::int64_t> current((width + 2) * std::size_t(channels)), next(current.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        // After the swap, next holds the previous row's spent errors, so it must be cleared before
        // this row pushes errors into it.
        std::fill(next.begin(), next.end(), 0);
        // Even rows run left to right and odd rows right to left; d flips which neighbours get the
        // 7/16 and diagonal shares.
        const bool forward = y % 2 == 0;
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::uint32_t x = forward ? i : width - 1 - i;
            const std::ptrdiff_t d = forward ? 1 : -1;
            for (int c = 0; c < channels; ++c) {
                // Slot x + 1 + dx of a row, offset by channel c within an interleaved row.
                auto at = [&](std::vector<std::int64_t>& row, std::ptrdiff_t dx) -> std::int64_t& {
                    return row[std::size_t((std::ptrdiff_t(x) + 1 + dx) * channels + c)];
                };
                // The pixel takes its rounded share of the collected sixteenths. Without diffusion
                // it takes 0, so each pixel is quantized on its own.
                const std::int64_t e = quantize(x, y, c, want(x, y, c, diffuse ? Taken(at(current, 0)) : 0));
                if (!diffuse)
                    continue;
                // The weights 7, 3, 5 and 1 sum to 16, which is why the rows hold sixteenths and
                // Taken divides by 16.
                at(current, d) += 7 * e;
                at(next, -d) += 3 * e;
                at(next, 0) += 5 * e;
                at(next, d) += e;
            }
        }
        // The row below becomes current, carrying the errors pushed into it.
        current.swap(next);
    }
}

Rgba Blank(std::uint32_t width, std::uint32_t height)
{
    // Every byte starts at 255, so alpha is opaque and the rules only need to write R, G and B.
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
}

// 1 bit: luma 77 R + 150 G + 29 B; white from 128 · 256 on.
Rgba OneBitRule(const Bitmap& b, Dither dither)
{
    Rgba out = Blank(b.width, b.height);
    // The composite is BGR, 3 bytes per pixel, row after row with no padding.
    auto px = [&](std::uint32_t x, std::uint32_t y) { return b.bgr.data() + (std::size_t{y} * b.width + x) * 3; };
    Diffuse(
        b.width, b.height, 1, dither == Dither::FloydSteinberg,
        [&](std::uint32_t x, std::uint32_t y, int, std::int64_t taken) {
            const std::uint8_t* p = px(x, y);
            // The weights sum to 256, so want is in 1/256 units: pure white is 255 × 256 = 65280
            // against a threshold of 32768. p[2] is red because the composite is BGR.
            return 77 * std::int64_t{p[2]} + 150 * std::int64_t{p[1]} + 29 * std::int64_t{p[0]} + taken;
        },
        [&](std::uint32_t x, std::uint32_t y, int, std::int64_t want) {
            const bool white = want >= 128 * 256;
            std::memset(out.pixels.data() + (std::size_t{y} * b.width + x) * 4, white ? 255 : 0, 3);
            // The error is in the same 1/256 units: a want of 40000 turns white and passes on
            // 40000 − 65280 = −25280.
            return want - (white ? 255 * 256 : 0);
        });
    return out;
}

// 16 bits: the nearest of max + 1 even levels, per channel.
Rgba SixteenBitRule(const Bitmap& b, PixelFormat format, Dither dither)
{
    Rgba out = Blank(b.width, b.height);
    const std::array<int, 3> bits = ChannelBits(format);
    Diffuse(
        b.width, b.height, 3, dither == Dither::FloydSteinberg,
        [&](std::uint32_t x, std::uint32_t y, int c, std::int64_t taken) {
            // Channel c of the output is R, G, B, so it reads the BGR source backwards; the
            // error-adjusted value is clamped to 0..255 before it is quantized.
            const std::int64_t value = b.bgr[(std::size_t{y} * b.width + x) * 3 + std::size_t(2 - c)]; // R, G, B
            return std::clamp<std::int64_t>(value + taken, 0, 255);
        },
        [&](std::uint32_t x, std::uint32_t y, int c, std::int64_t want) {
            const double max = (1 << bits[std::size_t(c)]) - 1;
            // For example, a want of 200 with 5 bits (max 31) gives 200 × 31 / 255 ≈ 24.3, so code
            // 24; that code stands for 24 × 255 / 31 ≈ 197, and the error passed on is 3.
            const long code = std::lround(double(want) * max / 255);
            // The raw code is stored, not an 8-bit value; ReadsAlike compares it with the top bits
            // of what a reader returns.
            out.pixels[(std::size_t{y} * b.width + x) * 4 + std::size_t(c)] = std::uint8_t(code);
            return want - std::lround(double(code) * 255 / max);
        });
    return out;
}

Rgba Opaque(const Bitmap& b)
{
    Rgba out = Blank(b.width, b.height);
    for (std::size_t i = 0; i < std::size_t{b.width} * b.height; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out.pixels[i * 4 + c] = b.bgr[i * 3 + 2 - c];
    return out;
}

// The PNG's own pixels, alpha straight, as libspng decodes them.
Rgba Straight(const std::string& png)
{
    // Used both as the rule for the alpha-keeping layout and, in ExpectKindsOpenAlike, as half of
    // the key that detects duplicate pictures.
    const QByteArray bytes = ReadFileBytes(QString::fromStdString(png));
    SpngPicture picture =
        DecodeWithSpng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
    return {picture.width, picture.height, std::move(picture.rgba)};
}

// The indexed file's pixels looked up in its own table.
Rgba TableLookup(const std::vector<std::uint8_t>& bmp)
{
    // Header offsets: width at 18, signed height at 22, bit count at 28 (only its low byte is
    // read), the info header's size at 14 (the colour table follows it), and the pixel data offset
    // at 10.
    const std::uint32_t width = Read32(bmp, 18);
    const auto height = static_cast<std::int32_t>(Read32(bmp, 22));
    const unsigned bits = bmp[28];
    const std::size_t table = 14 + Read32(bmp, 14);
    const std::size_t pixels = Read32(bmp, 10);
    // Rows are padded to 4 bytes: a 5-pixel 4-bit row is 20 bits, (20 + 31) / 32 × 4 = 4 bytes.
    const std::size_t stride = (std::size_t{width} * bits + 31) / 32 * 4;
    const std::uint32_t rows = std::uint32_t(std::abs(height));
    Rgba out = Blank(width, rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        // A negative height means rows are stored top-down; otherwise the bottom row comes first.
        const std::uint8_t* row = bmp.data() + pixels + (height < 0 ? y : rows - 1 - y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned bit = x * bits;
            // Pixels are packed from the most significant bit. With 4 bits, x 0 shifts by 8 − 4 −
            // 0 = 4 and x 1 by 0. This is called only for 4- and 8-bit files.
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            for (std::size_t c = 0; c < 3; ++c)
                out.pixels[(std::size_t{y} * width + x) * 4 + c] = bmp[table + index * 4 + 2 - c];
        }
    }
    return out;
}

std::size_t ColourCount(const Bitmap& b)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < b.bgr.size(); i += 3)
        colours.push_back(std::uint32_t{b.bgr[i]} << 16 | std::uint32_t{b.bgr[i + 1]} << 8 | b.bgr[i + 2]);
    std::sort(colours.begin(), colours.end());
    return std::size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
}

Rgba FromQImage(const QImage& image)
{
    // RGBA8888 puts each pixel's bytes in R, G, B, A order, matching Rgba; only width × 4 bytes of
    // each scan line are copied.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    Rgba out{std::uint32_t(rgba.width()), std::uint32_t(rgba.height()), {}};
    for (int y = 0; y < rgba.height(); ++y)
        out.pixels.insert(out.pixels.end(), rgba.constScanLine(y), rgba.constScanLine(y) + std::size_t(rgba.width()) * 4);
    return out;
}

// Width and height from the BMP file's own header.
std::pair<std::uint32_t, std::uint32_t> BmpSize(const QString& file)
{
    // Only the first 26 bytes are needed to reach the height. A shorter file gives 0 × 0, and the
    // height is made positive for top-down files.
    const QByteArray head = ReadFileBytes(file).left(26);
    if (head.size() < 26)
        return {0, 0};
    const std::vector<std::uint8_t> b(head.begin(), head.end());
    return {Read32(b, 18), std::uint32_t(std::abs(static_cast<std::int32_t>(Read32(b, 22))))};
}

QString FindProgram(const QStringList& names)
{
    // The first name found on the search path wins; an empty result means none was found.
    for (const QString& name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Runs a program to its end; its standard error, or why it failed.
QString Run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QStringLiteral("cannot start ") + program;
    // Closing the write channel after the input lets a program that reads standard input to its
    // end finish.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kReaderSeconds * 1000)) {
        process.kill();
        return program + QStringLiteral(" took over %1 s").arg(kReaderSeconds);
    }
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // A clean exit returns a null string. Any failure returns the error text plus a space, so even
    // a failure with no error text is non-null, which the isNull check in BmpReaders relies on.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString() : errors + u' ';
}

// Reads the files named on standard input, one a line, and writes beside
// each NAME.pillow: "WIDTH HEIGHT\n" and the R, G, B, A bytes, or
// "error TEXT\n".
const char* const kPillowScript = R"(
import sys
from PIL import Image
for path in sys.stdin.read().split("\n"):
    if not path:
        continue
    try:
        with Image.open(path) as image:
            rgba = image.convert("RGBA")
            data = b"%d %d\n" % rgba.size + rgba.tobytes()
    except Exception as e:
        data = ("error %s: %s\n" % (type(e).__name__, e)).encode()
    with open(path + ".pillow", "wb") as out:
        out.write(data)
)";

} // namespace

ConvertOptions BmpKind::options(std::uint32_t background) const
{
    // Only the background, format, dither, alpha and row order come from the kind; every other
    // option keeps its default.
    ConvertOptions o;
    o.background = background;
    o.format = format;
    o.dither = dither;
    o.alpha = alpha;
    o.topDown = topDown;
    return o;
}

std::vector<BmpKind> AllBmpKinds(bool topDown)
{
    using enum PixelFormat;
    const Dither fs = Dither::FloydSteinberg, none = Dither::None;
    // Each palette and 16-bit depth appears both dithered and undithered; "32-alpha-keep" is the
    // only layout that keeps the PNG's transparency.
    std::vector<BmpKind> kinds{
        {"1-fs", pf1bit, fs},          {"1-none", pf1bit, none},
        {"4-fs", pf4bit, fs},          {"4-none", pf4bit, none},
        {"8-fs", pf8bit, fs},          {"8-none", pf8bit, none},
        {"16-rgb565-fs", pf16bit, fs}, {"16-rgb565-none", pf16bit, none},
        {"16-rgb555-fs", pf15bit, fs}, {"16-rgb555-none", pf15bit, none},
        {"24", pf24bit},               {"32", pf32bit},
        {"32-alpha-keep", pf32bit, fs, Alpha::Keep},
    };
    for (BmpKind& kind : kinds) {
        kind.topDown = topDown;
        // The suffix keeps file names distinct when both row orders are written.
        if (topDown)
            kind.name += "-top-down";
    }
    return kinds;
}

Rgba RulePixels(const BmpKind& kind, const std::string& png, const Bitmap& composite,
                const std::vector<std::uint8_t>& bmp)
{
    // The alpha-keeping test comes first, since plain pf32bit otherwise falls through to the
    // composited pixels.
    if (kind.format == PixelFormat::pf32bit && kind.alpha == Alpha::Keep)
        return Straight(png);
    if (kind.format == PixelFormat::pf4bit || kind.format == PixelFormat::pf8bit)
        return TableLookup(bmp);
    if (kind.format == PixelFormat::pf1bit)
        return OneBitRule(composite, kind.dither);
    if (IsSixteenBit(kind.format))
        return SixteenBitRule(composite, kind.format, kind.dither);
    // 24-bit and plain 32-bit layouts hold the composite unchanged.
    return Opaque(composite);
}

::testing::AssertionResult ReadsAlike(const BmpKind& kind, const Rgba& stored, const Rgba& read)
{
    // A size mismatch fails at once, before any pixel is compared.
    if (stored.width != read.width || stored.height != read.height || read.pixels.size() != stored.pixels.size())
        return ::testing::AssertionFailure() << "size " << read.width << "x" << read.height << ", stored "
                                             << stored.width << "x" << stored.height;
    const bool sixteen = IsSixteenBit(kind.format);
    const std::array<int, 3> bits = ChannelBits(kind.format);
    for (std::size_t i = 0; i < stored.pixels.size(); i += 4) {
        const std::uint8_t* s = stored.pixels.data() + i;
        const std::uint8_t* r = read.pixels.data() + i;
        bool same = r[3] == s[3];
        for (std::size_t c = 0; c < 3; ++c)
            same = same && (sixteen ? r[c] >> (8 - bits[c]) : r[c]) == s[c];
        if (!same)
            return ::testing::AssertionFailure()
                   << "pixel (" << i / 4 % stored.width << "," << i / 4 / stored.width << ") read RGBA " << int(r[0])
                   << "," << int(r[1]) << "," << int(r[2]) << "," << int(r[3]) << ", stored "
                   << (sixteen ? "codes " : "") << int(s[0]) << "," << int(s[1]) << "," << int(s[2]) << ","
                   << int(s[3]);
    }
    return ::testing::AssertionSuccess();
}

BmpReaders::BmpReaders()
{
    // Debian's interpreter first: a python3 earlier in PATH may lack python3-pil.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), FindProgram({"python3"})})
        if (!python.isEmpty() && QFileInfo(python).isExecutable()
            && Run(python, {"-c", "import PIL.BmpImagePlugin"}).isNull()) {
            m_python = python;
            break;
        }
    // When magick is present, the arguments start with "mogrify"; otherwise a standalone mogrify
    // is run with no extra arguments.
    if (const QString magick = FindProgram({"magick"}); !magick.isEmpty()) {
        m_magick = magick;
        m_magickArguments = {"mogrify"};
    } else {
        m_magick = FindProgram({"mogrify-im6.q16", "mogrify"});
    }
    // Whatever is missing is collected here, and ExpectKindsOpenAlike skips the whole check if
    // anything is.
    if (m_python.isEmpty())
        m_missing += QStringLiteral("Pillow (python3-pil) not found. ");
    if (m_magick.isEmpty())
        m_missing += QStringLiteral("ImageMagick (imagemagick) not found. ");
}

std::vector<std::string> BmpReaders::Names()
{
    // The order matches the outer order of the results that read returns.
    return {"Qt", "Pillow", "ImageMagick"};
}

std::vector<std::vector<BmpReaders::Result>> BmpReaders::read(const QStringList& files, const QString& scratch) const
{
    // The outer index is the reader and the inner index follows the order of files.
    std::vector<std::vector<Result>> results;
    results.push_back(readWithQt(files));
    results.push_back(readWithPillow(files));
    results.push_back(readWithImageMagick(files, scratch));
    return results;
}

std::vector<BmpReaders::Result> BmpReaders::readWithQt(const QStringList& files) const
{
    std::vector<Result> results;
    for (const QString& file : files) {
        // Naming the "bmp" format makes Qt read every file as BMP; a null image records Qt's error
        // text instead.
        QImageReader reader(file, "bmp");
        const QImage image = reader.read();
        results.push_back(image.isNull() ? Result{{}, reader.errorString().toStdString()} : Result{FromQImage(image), {}});
    }
    return results;
}

std::vector<BmpReaders::Result> BmpReaders::readWithPillow(const QStringList& files) const
{
    // One run handles every file, with the names sent on standard input one per line. Its failure
    // text is used only for files whose output has no line end.
    const QString failure = Run(m_python, {"-c", kPillowScript}, files.join(u'\n').toUtf8());
    std::vector<Result> results;
    for (const QString& file : files) {
        const QByteArray out = ReadFileBytes(file + QStringLiteral(".pillow"));
        const qsizetype line = out.indexOf('\n');
        const QList<QByteArray> size = out.left(line).split(' ');
        Result result;
        // A first line starting with "error", or not made of exactly two numbers, is recorded as
        // the reader's refusal.
        if (line < 0 || size.value(0) == "error" || size.size() != 2) {
            result.error = (line < 0 ? failure.toStdString() : out.left(line).toStdString());
        } else {
            result.picture.width = size[0].toUInt();
            result.picture.height = size[1].toUInt();
            // Everything after the first line is Pillow's RGBA bytes.
            result.picture.pixels.assign(out.begin() + line + 1, out.end());
        }
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<BmpReaders::Result> BmpReaders::readWithImageMagick(const QStringList& files, const QString& scratch) const
{
    // mogrify writes each output into this folder, so the BMP files themselves are never
    // overwritten.
    const QString folder = QDir(scratch).filePath(QStringLiteral("imagemagick"));
    QDir().mkpath(folder);
    const QString failure =
        Run(m_magick, m_magickArguments + QStringList{"-path", folder, "-format", "rgba", "-depth", "8"} + files);
    std::vector<Result> results;
    for (const QString& file : files) {
        // A raw .rgba file has no header, so its name comes from the BMP's base name ("3-8-fs.bmp"
        // gives "3-8-fs.rgba") and its size from the BMP's own header.
        const QString raw = QDir(folder).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".rgba"));
        const auto [width, height] = BmpSize(file);
        const QByteArray bytes = ReadFileBytes(raw);
        Result result;
        if (!QFileInfo::exists(raw))
            result.error = "no output; ImageMagick said: " + failure.left(300).toStdString();
        else if (std::size_t(bytes.size()) != std::size_t{width} * height * 4)
            result.error = "read " + std::to_string(bytes.size()) + " bytes for " + std::to_string(width) + "x"
                           + std::to_string(height) + " pixels";
        else
            result.picture = {width, height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        results.push_back(std::move(result));
    }
    return results;
}

void ExpectKindsOpenAlike(const std::vector<std::string>& pngs, const std::vector<BmpKind>& kinds,
                          std::uint32_t background)
{
    const BmpReaders readers;
    // A missing reader skips the check rather than failing it.
    if (!readers.missing().isEmpty())
        GTEST_SKIP() << readers.missing().toStdString();
    TempDir dir;
    struct Written {
        std::size_t png, kind;
        Rgba stored;
    };
    QStringList files;
    std::vector<Written> written;
    // The key is the straight RGBA followed by the composite BGR, so PNGs that decode to the same
    // pixels both ways are tested only once.
    std::set<std::vector<std::uint8_t>> seen;
    for (std::size_t p = 0; p < pngs.size(); ++p) {
        ConvertOptions composited;
        composited.background = background;
        const Bitmap composite = DecodeComposited(pngs[p], composited);
        std::vector<std::uint8_t> pixels = Straight(pngs[p]).pixels;
        pixels.insert(pixels.end(), composite.bgr.begin(), composite.bgr.end());
        if (!seen.insert(std::move(pixels)).second)
            continue;
        // The colour count decides below whether an indexed layout must be exact.
        const std::size_t colours = ColourCount(composite);
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const BmpKind& kind = kinds[k];
            std::vector<std::uint8_t> bmp;
            try {
                bmp = ConvertPngToBmp(pngs[p], kind.options(background));
            } catch (const ImagingError& e) {
                ADD_FAILURE() << kind.name << ": " << e.what();
                continue;
            }
            // Names made of the PNG index and the kind name are unique, which also keeps
            // ImageMagick's output names apart.
            const QString file = dir.file(QStringLiteral("%1-%2.bmp").arg(p).arg(QString::fromStdString(kind.name)));
            WriteBytes(file.toStdString(), bmp);
            Rgba stored = RulePixels(kind, pngs[p], composite, bmp);
            const bool indexed = kind.format == PixelFormat::pf4bit || kind.format == PixelFormat::pf8bit;
            // With at most 16 or 256 distinct colours, a 4- or 8-bit file must hold the composite
            // exactly, so its table lookup must equal Opaque.
            if (indexed && colours <= (kind.format == PixelFormat::pf4bit ? 16u : 256u)) {
                EXPECT_EQ(stored.pixels, Opaque(composite).pixels) << pngs[p] << " " << kind.name << ": not exact";
            }
            // files and written grow together, so entry i of each reader's results belongs to
            // written[i].
            files << file;
            written.push_back({p, k, std::move(stored)});
        }
    }

    // Each reader sees the whole batch in one go.
    const auto results = readers.read(files, dir.path());
    const std::vector<std::string> names = BmpReaders::Names();
    // One line per reader and kind: how many files differ, and the first.
    for (std::size_t r = 0; r < names.size(); ++r)
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            int differ = 0;
            std::string first;
            for (std::size_t i = 0; i < written.size(); ++i) {
                if (written[i].kind != k)
                    continue;
                const BmpReaders::Result& result = results[r][i];
                const ::testing::AssertionResult alike = result.error.empty()
                                                             ? ReadsAlike(kinds[k], written[i].stored, result.picture)
                                                             : ::testing::AssertionFailure() << "refused: " << result.error;
                // Only the first mismatch's message is kept; the rest are just counted.
                if (!alike && differ++ == 0)
                    first = pngs[written[i].png] + ": " + alike.message();
            }
            // One expectation per reader and layout pair reports how many files differ and shows
            // the first of them.
            EXPECT_EQ(differ, 0) << names[r] << " reads " << kinds[k].name << " otherwise, first " << first;
        }
}

} // namespace vexelto::imaging::testing
