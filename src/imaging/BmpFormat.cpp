/*
 * Turns the picture's size and the conversion options into a BmpLayout, and writes the file and
 * info header fields from it. MakeBmpLayout picks bits per pixel, masks, header size and colour
 * count, then derives the stride, the pixel offset and the file size from them. WriteBmpHeaders
 * only reads the layout, so the layout must be made first, and checked with fitsFormat before its
 * 64-bit sizes are cast into 32-bit fields. Every field is stored little-endian through Put16 and
 * Put32.
 */
#include "imaging/BmpFormat.h"

#include <cstring>
#include <limits>

namespace vexelto::imaging::detail {

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dpi
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kLcsSrgb = 0x73524742;  // 'sRGB'
constexpr std::uint32_t kLcsGmImages = 4;       // perceptual rendering intent

// Little-endian: the low byte first, as each BMP field is stored.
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

// pf15bit and pf16bit both take 16 bits a pixel; only the masks MakeBmpLayout sets tell them
// apart. The last return is reached only for a value outside the listed cases.
std::uint16_t BitsPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::pf1bit:
        return 1;
    case PixelFormat::pf4bit:
        return 4;
    case PixelFormat::pf8bit:
        return 8;
    case PixelFormat::pf15bit:
    case PixelFormat::pf16bit:
        return 16;
    case PixelFormat::pf24bit:
        return 24;
    case PixelFormat::pf32bit:
        return 32;
    }
    return 24;
}

// Masks written after a 40-byte header take the place of a colour table.
bool MasksAfterHeader(const BmpLayout& layout)
{
    return layout.bitFields && layout.infoHeaderBytes == kInfoHeaderBytes;
}

} // namespace

// Must hold before WriteBmpHeaders, which casts fileSize and pixelOffset to 32 bits and negates
// the height for top-down rows.
bool BmpLayout::fitsFormat() const
{
    // Sizes are 32-bit fields; width and height are signed 32-bit.
    return fileSize <= std::numeric_limits<std::uint32_t>::max()
           && width <= std::uint32_t{std::numeric_limits<std::int32_t>::max()}
           && height <= std::uint32_t{std::numeric_limits<std::int32_t>::max()};
}

std::uint64_t BmpLayout::headerBytes() const
{
    // Example: 16 bits gives 14 + 40 + 12 = 66 bytes; the V5 header carries its masks inside its
    // own 124 bytes, so 14 + 124 = 138.
    return kFileHeaderBytes + infoHeaderBytes + (MasksAfterHeader(*this) ? 12 : 0);
}

bool IsIndexed(PixelFormat format)
{
    return format == PixelFormat::pf4bit || format == PixelFormat::pf8bit;
}

bool KeepsAlpha(const ConvertOptions& options)
{
    return options.format == PixelFormat::pf32bit && options.alpha == Alpha::Keep;
}

BmpLayout MakeBmpLayout(std::uint32_t width, std::uint32_t height, const ConvertOptions& options)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitsPerPixel = BitsPerPixel(options.format);
    layout.topDown = options.topDown;
    // Only 16 bits and 32 bits with alpha kept use BI_BITFIELDS; every other kind keeps the
    // default 40-byte header and no masks.
    if (options.format == PixelFormat::pf16bit) {
        layout.bitFields = true;
        layout.masks = {0xF800, 0x07E0, 0x001F, 0};
    } else if (KeepsAlpha(options)) {
        layout.infoHeaderBytes = kV5HeaderBytes;
        layout.bitFields = true;
        layout.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    }
    // Only 1, 4 and 8 bits get a table: 2, 16 or 256 entries of 4 bytes each.
    if (layout.bitsPerPixel <= 8)
        layout.colours = 1u << layout.bitsPerPixel;
    // At most 32 × (2³² − 1) bits per row: no overflow in 64 bits.
    layout.stride = (std::uint64_t{width} * layout.bitsPerPixel + 31) / 32 * 4;
    // Example, 8 bits and width 5: the stride is (40 + 31) / 32 · 4 = 8 bytes, and the pixel
    // offset is 14 + 40 + 256 · 4 = 1078.
    layout.pixelOffset = layout.headerBytes() + std::uint64_t{layout.colours} * 4;
    // For 5 × 3 pixels at 8 bits: 1078 + 8 · 3 = 1102 bytes. The sum may pass 32 bits; fitsFormat
    // decides whether it can be written.
    layout.fileSize = layout.pixelOffset + layout.stride * height;
    return layout;
}

void WriteBmpHeaders(std::uint8_t* file, const BmpLayout& layout)
{
    // Zeroes every field not set below, among them the reserved words of the file header.
    std::memset(file, 0, std::size_t(layout.headerBytes()));
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, static_cast<std::uint32_t>(layout.fileSize));
    Put32(file + 10, static_cast<std::uint32_t>(layout.pixelOffset));

    std::uint8_t* info = file + kFileHeaderBytes;
    Put32(info + 0, layout.infoHeaderBytes);
    Put32(info + 4, layout.width);
    // Positive: bottom-up. Below 2³¹ (fitsFormat), so the negation fits.
    Put32(info + 8, layout.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(layout.height)) : layout.height);
    // One colour plane, the only value the format allows.
    Put16(info + 12, 1);
    Put16(info + 14, layout.bitsPerPixel);
    Put32(info + 16, layout.bitFields ? kBiBitFields : kBiRgb);
    // The size of the pixel data, row padding included.
    Put32(info + 20, static_cast<std::uint32_t>(layout.stride * layout.height));
    Put32(info + 24, kPixelsPerMetre);
    Put32(info + 28, kPixelsPerMetre);
    // Zero for kinds without a table, else 2, 16 or 256.
    Put32(info + 32, layout.colours);
    // Zero important colours: every colour counts.
    Put32(info + 36, 0);
    if (MasksAfterHeader(layout)) {
        for (std::size_t i = 0; i < 3; ++i)
            Put32(info + 40 + 4 * i, layout.masks[i]);
    } else if (layout.infoHeaderBytes == kV5HeaderBytes) {
        for (std::size_t i = 0; i < 4; ++i)
            Put32(info + 40 + 4 * i, layout.masks[i]);
        Put32(info + 56, kLcsSrgb); // end points and gamma stay zero: sRGB defines them
        Put32(info + 108, kLcsGmImages);
    }
    // 4- and 8-bit tables are made from the picture and filled by the caller, as WriteHeaders in
    // Imaging.cpp does with WriteColourTable.
    if (layout.bitsPerPixel == 1) {
        // The table ends where the rows begin: pixelOffset minus 4 bytes per entry. Entry 0 is
        // black, entry 1 is white, each with its fourth byte zero.
        std::uint8_t* table = file + layout.colourTableOffset();
        std::memset(table, 0, 4);
        std::memset(table + 4, 255, 3);
        table[7] = 0;
    }
}

} // namespace vexelto::imaging::detail
