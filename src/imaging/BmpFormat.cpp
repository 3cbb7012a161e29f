#include "imaging/BmpFormat.h"

#include <cstring>
#include <limits>

namespace vexelto::imaging::detail {

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint64_t kInfoHeaderBytes = 40;
constexpr std::uint64_t kColourTableBytes = 256 * 4;
constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dpi

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool BmpLayout::fitsFormat() const
{
    // Sizes are 32-bit fields; width and height are signed 32-bit.
    return fileSize <= std::numeric_limits<std::uint32_t>::max()
           && width <= std::uint32_t{std::numeric_limits<std::int32_t>::max()}
           && height <= std::uint32_t{std::numeric_limits<std::int32_t>::max()};
}

BmpLayout MakeBmpLayout(std::uint32_t width, std::uint32_t height, PixelFormat format)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = format == PixelFormat::pf8bit ? 8 : format == PixelFormat::pf32bit ? 32 : 24;
    // At most 32 × (2³² − 1) bits per row: no overflow in 64 bits.
    layout.stride = (std::uint64_t{width} * layout.bitsPerPixel + 31) / 32 * 4;
    layout.pixelOffset = kFileHeaderBytes + kInfoHeaderBytes + (format == PixelFormat::pf8bit ? kColourTableBytes : 0);
    layout.fileSize = layout.pixelOffset + layout.stride * height;
    return layout;
}

void WriteBmpHeaders(std::uint8_t* file, const BmpLayout& layout)
{
    std::memset(file, 0, kFileHeaderBytes + kInfoHeaderBytes);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, static_cast<std::uint32_t>(layout.fileSize));
    Put32(file + 10, static_cast<std::uint32_t>(layout.pixelOffset));

    std::uint8_t* info = file + kFileHeaderBytes;
    Put32(info + 0, static_cast<std::uint32_t>(kInfoHeaderBytes));
    Put32(info + 4, layout.width);
    Put32(info + 8, layout.height); // positive: bottom-up
    Put16(info + 12, 1);
    Put16(info + 14, layout.bitsPerPixel);
    Put32(info + 16, 0); // BI_RGB
    Put32(info + 20, static_cast<std::uint32_t>(layout.stride * layout.height));
    Put32(info + 24, kPixelsPerMetre);
    Put32(info + 28, kPixelsPerMetre);
    Put32(info + 32, layout.bitsPerPixel == 8 ? 256 : 0);
    Put32(info + 36, 0);
}

} // namespace vexelto::imaging::detail
