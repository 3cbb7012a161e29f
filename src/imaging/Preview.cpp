/*
 * Makes a small preview of a PNG by box averaging. Before any image data is read, the preview size
 * and the peak memory are worked out from the header and checked against the caller's limit. Each
 * decoded row is composited onto the background colour as BGR and added to the sums of the preview
 * row it falls in. The sums are 32 bits wide when the largest bin cannot overflow them, and 64
 * bits otherwise. The averages, rounded, form the bitmap.
 */
#include "imaging/Preview.h"

#include "imaging/Composite.h"
#include "imaging/PngReader.h"
#include "imaging/Saturating.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace vexelto::imaging {

using detail::DecodedRow;
using detail::PngReader;

using detail::MiB;
using detail::SatAdd;
using detail::SatMul;

namespace {

// Source positions 0 … n−1 fall into count bins, position p into bin
// p · count / n; bin i starts at starts[i] and ends before starts[i + 1].
// With count ≤ n no bin is empty.
std::vector<std::uint32_t> BinStarts(std::uint32_t n, std::uint32_t count)
{
    // Bin starts round up: for n = 10 and count = 3 they are 0, 4, 7, 10. Position 3 goes to bin
    // 3·3 / 10 = 0 and position 4 to bin 12 / 10 = 1, which agrees with the starts.
    std::vector<std::uint32_t> starts(std::size_t{count} + 1);
    for (std::uint32_t i = 0; i <= count; ++i)
        starts[i] = static_cast<std::uint32_t>((std::uint64_t{i} * n + count - 1) / count);
    return starts;
}

std::uint64_t LargestBin(std::uint32_t n, std::uint32_t count)
{
    // Pixels in the widest bin, rounded up: 10 over 3 gives 4.
    return (std::uint64_t{n} + count - 1) / count;
}

// Sums of the composited pixels per preview pixel and channel. Rows may come
// in any order and in parts (interlaced passes); every picture pixel is
// added exactly once.
template <typename Sum>
class Reducer {
public:
    // Holds three sums per preview pixel, in B, G, R order like the composited row.
    Reducer(std::uint32_t width, std::uint32_t height, PngHeader size)
        : m_height(height), m_size(size), m_columns(BinStarts(width, size.width)),
          m_rows(BinStarts(height, size.height)), m_sums(std::size_t{size.width} * size.height * 3)
    {
    }

    // bgr holds the composited row at full width; only the pixels the row
    // delivers are read.
    void add(const DecodedRow& row, const std::uint8_t* bgr)
    {
        // Uses the same p · count / n rule as BinStarts, so the row lands in the bin whose starts
        // enclose it.
        const auto binRow = static_cast<std::size_t>(std::uint64_t{row.y} * m_size.height / m_height);
        Sum* out = m_sums.data() + binRow * m_size.width * 3;
        std::uint32_t x = row.firstX;
        // x walks the row's own pixels across all columns. With stepX > 1 it goes on in the next
        // column from where the step last left it, so no pixel is added twice.
        for (std::uint32_t column = 0; column < m_size.width; ++column, out += 3) {
            const std::uint32_t end = m_columns[column + 1];
            std::uint64_t b = 0, g = 0, r = 0;
            for (; x < end; x += row.stepX) {
                const std::uint8_t* pixel = bgr + std::size_t{x} * 3;
                b += pixel[0];
                g += pixel[1];
                r += pixel[2];
            }
            // The 64-bit total of one column for this row fits Sum, because FitsIn32Bits checked
            // the whole bin before 32-bit sums were chosen.
            out[0] += static_cast<Sum>(b);
            out[1] += static_cast<Sum>(g);
            out[2] += static_cast<Sum>(r);
        }
    }

    Bitmap average() const
    {
        Bitmap bitmap{m_size.width, m_size.height, {}};
        bitmap.bgr.resize(m_sums.size());
        std::size_t i = 0;
        for (std::uint32_t y = 0; y < m_size.height; ++y) {
            const std::uint64_t rows = m_rows[y + 1] - m_rows[y];
            for (std::uint32_t x = 0; x < m_size.width; ++x) {
                // Pixels in this bin; with count ≤ n every bin has at least one, so the division
                // is sound.
                const std::uint64_t count = rows * (m_columns[x + 1] - m_columns[x]);
                for (int c = 0; c < 3; ++c, ++i)
                    bitmap.bgr[i] = static_cast<std::uint8_t>((m_sums[i] + count / 2) / count);
            }
        }
        return bitmap;
    }

private:
    std::uint32_t m_height;
    PngHeader m_size;
    std::vector<std::uint32_t> m_columns;
    std::vector<std::uint32_t> m_rows;
    std::vector<Sum> m_sums;
};

// 32-bit sums hold every bin up to 16 million pixels, far more than any
// preview of a picture narrow enough to decode needs.
bool FitsIn32Bits(std::uint32_t width, std::uint32_t height, PngHeader size)
{
    // The largest bin's pixel count times 255, the most one channel adds per pixel. Saturating
    // multiplication makes huge products fail the test instead of wrapping.
    const std::uint64_t pixels = SatMul(LargestBin(width, size.width), LargestBin(height, size.height));
    return SatMul(pixels, 255) <= std::numeric_limits<std::uint32_t>::max();
}

template <typename Sum>
std::optional<Bitmap> Reduce(PngReader& reader, PngHeader size, std::uint32_t background,
                             const std::stop_token& stop)
{
    // The reducer and the row buffer are made before start(), which reads the chunks before the
    // image data.
    Reducer<Sum> reducer(reader.width(), reader.height(), size);
    const detail::Compositor compositor(background);
    std::vector<std::uint8_t> composited(std::size_t{reader.width()} * 3);
    reader.start();
    DecodedRow row;
    for (;;) {
        // Checked before each row, so a stop request ends decoding with no preview.
        if (stop.stop_requested())
            return std::nullopt;
        if (!reader.nextRow(row))
            break;
        // Composites the delivered pixels onto the background into BGR at stride 3, the layout
        // Reducer::add reads.
        compositor.compositeRow(reader.rowFormat(), row, reader.width(), composited.data(), 3);
        reducer.add(row, composited.data());
    }
    return reducer.average();
}

} // namespace

PngHeader PreviewSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide)
{
    // A maxSide of 0 is treated as 1. An image that already fits is kept at its own size.
    maxSide = std::max<std::uint32_t>(maxSide, 1);
    if (width <= maxSide && height <= maxSide)
        return {width, height};
    const std::uint32_t longer = std::max(width, height);
    auto scaled = [&](std::uint32_t side) {
        // The longer side becomes maxSide and the shorter one scales with it, rounded and at least
        // 1. For 4000 × 3000 at 256 this gives 256 × 192.
        const std::uint64_t rounded = (std::uint64_t{side} * maxSide + longer / 2) / longer;
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(rounded, 1));
    };
    return {scaled(width), scaled(height)};
}

std::uint64_t PreviewPeakBytes(std::uint32_t width, std::uint32_t height, std::uint32_t maxSide)
{
    const PngHeader size = PreviewSize(width, height, maxSide);
    // Adds up the reader's working bytes, one composited row, the sums, the result bitmap, and
    // both bin-start arrays of 4-byte entries. Saturating arithmetic keeps huge sizes from
    // wrapping below the limit.
    const std::uint64_t pixels = SatMul(size.width, size.height);
    const std::uint64_t sumBytes = FitsIn32Bits(width, height, size) ? 4 : 8;
    const std::uint64_t sums = SatMul(pixels, 3 * sumBytes);
    const std::uint64_t result = SatMul(pixels, 3);
    const std::uint64_t bins = SatMul(SatAdd(SatAdd(size.width, size.height), 2), 4);
    const std::uint64_t row = SatMul(width, 3);
    return SatAdd(SatAdd(SatAdd(PngReader::WorkingBytes(width), row), SatAdd(sums, result)), bins);
}

std::optional<Bitmap> DecodePreview(PngInput& file, const PreviewOptions& options, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::nullopt;
    // The constructor reads only the header, so the size check below comes before any image data
    // is read.
    PngReader reader(std::make_unique<detail::FileSource>(file, detail::kFileReadBytes));
    const std::uint64_t needed = PreviewPeakBytes(reader.width(), reader.height(), options.maxSide);
    if (needed > options.memoryLimit)
        throw PreviewTooLarge(reader.name(), N_("image too wide to preview: it needs %1, the limit is %2"),
                              {MiB(needed), MiB(options.memoryLimit)});
    const PngHeader size = PreviewSize(reader.width(), reader.height(), options.maxSide);
    // Sums as wide as the bins need: 32 bits when the largest bin cannot overflow them, 64 bits
    // otherwise, as PreviewPeakBytes counted.
    if (FitsIn32Bits(reader.width(), reader.height(), size))
        return Reduce<std::uint32_t>(reader, size, options.background, stop);
    return Reduce<std::uint64_t>(reader, size, options.background, stop);
}

} // namespace vexelto::imaging
