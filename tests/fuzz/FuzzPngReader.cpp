// Arbitrary bytes through the whole conversion, and through our PNG reader
// and libspng side by side. Fails on a crash, a sanitizer report, a hang, or
// a row that the two readers both deliver with different pixels.

#include "SpngOracle.h"

#include "imaging/Imaging.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vexelto::imaging;

namespace {

// The input with every whole chunk's CRC made right, so that changes inside
// chunks reach the code behind the CRC check.
std::vector<std::uint8_t> WithCrcsRepaired(std::span<const std::uint8_t> png)
{
    std::vector<std::uint8_t> out(png.begin(), png.end());
    for (std::size_t at = 8; at + 12 <= out.size();) {
        const std::size_t length = (std::size_t{out[at]} << 24) | (std::size_t{out[at + 1]} << 16)
                                   | (std::size_t{out[at + 2]} << 8) | out[at + 3];
        if (length > out.size() - at - 12)
            break;
        const auto crc = static_cast<std::uint32_t>(crc32(0, &out[at + 4], static_cast<uInt>(length + 4)));
        for (std::size_t i = 0; i < 4; ++i)
            out[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return out;
}

void Compare(std::span<const std::uint8_t> png)
{
    const testing::ReaderComparison c = testing::CompareWithSpng(png);
    if (c.difference.empty())
        return;
    std::fprintf(stderr, "The readers differ: %s\n  ours: %s\n  libspng: %s\n", c.difference.c_str(),
                 c.oursAccepts() ? "accepts" : c.oursError.c_str(), c.spngAccepts() ? "accepts" : c.spngError.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> png(data, size);
    ConvertOptions options;
    options.memoryLimit = std::uint64_t{64} << 20;
    const PixelFormat formats[] = {PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pf8bit,
                                   PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf15bit,
                                   PixelFormat::pf16bit};
    options.format = formats[size % 7];
    options.dither = (size / 7) % 2 == 0 ? Dither::FloydSteinberg : Dither::None;
    options.alpha = (size / 14) % 2 == 0 ? Alpha::Composite : Alpha::Keep;
    options.topDown = (size / 28) % 2 != 0;
    options.background = static_cast<std::uint32_t>(size * 2654435761u) & 0xFFFFFF;
    try {
        ConvertPngBytesToBmp(png, "fuzz", options);
    } catch (const ImagingError&) {
    }

    Compare(png);
    const std::vector<std::uint8_t> repaired = WithCrcsRepaired(png);
    if (!std::equal(repaired.begin(), repaired.end(), png.begin()))
        Compare(repaired);
    return 0;
}
