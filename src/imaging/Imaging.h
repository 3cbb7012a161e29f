#pragma once

// The PNG → BMP pipeline of one file. No Qt here: the engine, the CLI and the
// benchmarks use it without a display. Nor does it ask the operating system
// anything: its callers open the files (the engine through the platform
// layer) and hand them over as a PngInput.

#include <atomic>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexelto::imaging {

// Output kind. The window stores 3, 6 and 7 in its settings file, so the
// numbers stay; 15 bits is X1R5G5B5 and 16 bits R5G6B5, both two bytes a
// pixel.
enum class PixelFormat : std::uint8_t {
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
};

enum class Dither : std::uint8_t { FloydSteinberg, None };

// What 32-bit output does with transparency: draw the picture over the
// background (the fourth byte 255), or keep the picture's own alpha.
enum class Alpha : std::uint8_t { Composite, Keep };

// Marks an English text for the catalogues without translating it: this
// library speaks no language, its callers translate what it reports.
constexpr const char* N_(const char* text)
{
    return text;
}

// Raised for every failure. what() names the file and the defect in English,
// for example "x.png: not a PNG file"; the parts are kept apart for callers
// that show the text in the user's language: defect is a text marked with
// N_ with %1, %2 … standing for args, and a systemError (an errno value) adds
// its reason after it.
class ImagingError : public std::runtime_error {
public:
    ImagingError(std::string file, const char* defect, std::vector<std::string> args = {}, int systemError = 0);

    const std::string& file() const { return m_file; }
    const char* defect() const { return m_defect; }
    const std::vector<std::string>& args() const { return m_args; }
    int systemError() const { return m_systemError; }

    // A defect text (in any language) with args put in for %1, %2 …, in one
    // pass: a value holding "%2" stays as it is.
    static std::string Fill(const std::string& defect, const std::vector<std::string>& args);

private:
    std::string m_file;
    const char* m_defect;
    std::vector<std::string> m_args;
    int m_systemError;
};

struct ConvertOptions {
    std::uint32_t background = 0x808080; // 0x00BBGGRR
    PixelFormat format = PixelFormat::pf24bit;
    Dither dither = Dither::FloydSteinberg; // 1, 4, 8 and 16 bits
    Alpha alpha = Alpha::Composite;         // 32 bits only
    bool topDown = false;                   // rows stored top first (a negative height)
    // Largest number of bytes one conversion may hold (decoded rows, for 4
    // and 8 bits the quantizer's tables, and the whole picture where rows
    // must come in order from an interlaced file); larger images are
    // refused before decoding.
    std::uint64_t memoryLimit = std::uint64_t{2} << 30;
    // 4 and 8 bits go over the picture twice, once for the colour table and
    // once for the rows: a picture whose composite takes at most this many
    // bytes is decoded once and held, a larger one decoded twice.
    std::uint64_t heldPictureBytes = std::uint64_t{16} << 20;
    // Looked at between rows when set: once it holds true, the conversion
    // ends with ConversionStopped, so a stopped run does not wait for the
    // rest of a large picture.
    const std::atomic<bool>* stop = nullptr;
};

// Thrown when ConvertOptions::stop ended a conversion; what it wrote is
// incomplete. Not a failure of the file.
class ConversionStopped : public std::exception {
public:
    const char* what() const noexcept override { return "conversion stopped"; }
};

// Where a conversion puts the BMP file it makes. Rows stand at fixed places
// in a BMP file, so rows are written as they are decoded (at 4 and 8 bits in
// a second pass, after one for the colour table) and the picture is held
// whole only where an interlaced file must be diffused row by row.
class BmpDestination {
public:
    virtual ~BmpDestination() = default;
    // Called once, before any write, with the file's final size.
    virtual void resize(std::uint64_t size) = 0;
    virtual void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // Gives back bytes written before: interlaced pictures come in several
    // passes over the same rows. Bytes never written read as zeros.
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> bytes) = 0;
};

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool interlaced = false;
};

// An image composited over the background: top-down rows of B, G, R bytes,
// width * 3 bytes each, no padding.
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgr;
};

// The bytes of a PNG file, read front to back.
class PngInput {
public:
    virtual ~PngInput() = default;
    // The next bytes of the file into `into`: as many as are left, up to its
    // size; 0 only at the end. Throws ImagingError when reading fails.
    virtual std::size_t read(std::span<std::uint8_t> into) = 0;
    // Back to the first byte, for a second pass over the picture. Throws
    // ImagingError when that fails.
    virtual void rewind() = 0;
    // Names the file in error texts.
    const std::string& name() const { return m_name; }

protected:
    explicit PngInput(std::string name) : m_name(std::move(name)) {}

private:
    std::string m_name;
};

// Reads only the header; throws ImagingError for a file that is not a PNG.
PngHeader ReadPngHeader(PngInput& file);

// Bytes that converting an image with this header holds at its peak; the
// run engine budgets its workers with it.
std::uint64_t ConversionPeakBytes(const PngHeader& header, const ConvertOptions& options);
// The same for a plain image of this size, the other options at their defaults.
std::uint64_t ConversionPeakBytes(std::uint32_t width, std::uint32_t height, PixelFormat format);

// Decodes a PNG file and draws it over the background colour.
Bitmap DecodeComposited(PngInput& file, const ConvertOptions& options);

// The whole conversion of one file into destination.
void ConvertPngFile(PngInput& file, const ConvertOptions& options, BmpDestination& destination);

// The same, with the finished BMP file's bytes in memory.
std::vector<std::uint8_t> ConvertPngToBmp(PngInput& file, const ConvertOptions& options);

// The same for a PNG file held in memory; name stands for it in error texts.
std::vector<std::uint8_t> ConvertPngBytesToBmp(std::span<const std::uint8_t> png, const std::string& name,
                                               const ConvertOptions& options);

// Encodes a composited bitmap as a BMP file in memory (any kind but 32 bits
// with Alpha::Keep, which needs the picture's alpha).
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, const ConvertOptions& options);
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap, PixelFormat format, Dither dither);

} // namespace vexelto::imaging
