#pragma once

// PNG test images made on the spot with libspng's encoder, so a fresh clone
// tests alone.

#include "imaging/Imaging.h"
#include "imaging/Preview.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vexelto::imaging::testing {

enum class Transparency { None, Key, PaletteAlpha };

struct PngKind {
    std::uint8_t colorType = 2; // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
    std::uint8_t bitDepth = 8;
    bool interlaced = false;
    Transparency transparency = Transparency::None;
    std::uint32_t width = 13;
    std::uint32_t height = 11;
    // The row filter the encoder must use, 0 to 4; otherwise it chooses per row.
    int filter = -1;

    std::string name() const;
};

// A deterministic picture of the given kind; alpha takes 0, 255 and values between.
std::vector<std::uint8_t> MakePng(const PngKind& kind, std::uint32_t seed = 1);

// An 8-bit RGBA image with exactly these pixels (R, G, B, A per pixel).
std::vector<std::uint8_t> MakeRgbaPng(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& rgba);

// A 16-bit RGB image with exactly these samples (R, G, B per pixel).
std::vector<std::uint8_t> MakeRgb16Png(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint16_t>& rgb);

// Every colour type and bit depth PNG allows, each with and without
// transparency where the type has a tRNS form, plain and interlaced.
std::vector<PngKind> AllPngKinds();

// An opaque black RGB image whose pixels sit in one stored (uncompressed)
// IDAT chunk, written by hand: larger than any metadata chunk may be.
std::vector<std::uint8_t> MakeSingleIdatPng(std::uint32_t width, std::uint32_t height);

// One chunk of a PNG file; its CRC is computed when the file is put together.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    bool wrongCrc = false;
};

// The chunks of a PNG file, in order.
std::vector<Chunk> SplitChunks(const std::vector<std::uint8_t>& png);
// The signature followed by the chunks.
std::vector<std::uint8_t> JoinChunks(const std::vector<Chunk>& chunks);

// A zlib stream of the bytes, and the bytes of a zlib stream.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw);
std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream);

// Writes bytes to a file, replacing it.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Puts a chunk's CRC right again after a test changed its data.
void FixChunkCrc(std::vector<std::uint8_t>& png, std::size_t chunkOffset);

// The library's calls on the file at path, opened as the engine opens it
// (engine/PngFile.h).
PngHeader ReadPngHeader(const std::string& path);
Bitmap DecodeComposited(const std::string& path, const ConvertOptions& options);
std::vector<std::uint8_t> ConvertPngToBmp(const std::string& path, const ConvertOptions& options);
void ConvertPngFile(const std::string& path, const ConvertOptions& options, BmpDestination& destination);
std::optional<Bitmap> DecodePreview(const std::string& path, const PreviewOptions& options, std::stop_token stop = {});

} // namespace vexelto::imaging::testing
