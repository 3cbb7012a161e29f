#pragma once

// The chunk layer of a PNG file: signature, then chunks of length, type,
// data and CRC. Internal to the imaging library.

#include "imaging/ByteSource.h"
#include "imaging/Imaging.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vexelto::imaging::detail {

// The input ended before the file was complete. A reader that already holds
// the whole picture may take it all the same.
class TruncatedPng : public ImagingError {
public:
    using ImagingError::ImagingError;
};

// A chunk type's four letters as one big-endian number: ChunkType("IDAT").
constexpr std::uint32_t ChunkType(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
           | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

constexpr std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

class ChunkReader {
public:
    explicit ChunkReader(ByteSource& source);

    // Throws "not a PNG file" unless the input starts with the PNG signature.
    void readSignature();

    // Moves to the next chunk: reads its length and type. The current chunk
    // must be finished. Returns false when the input ends right here.
    bool next();

    std::uint32_t type() const { return m_type; }
    std::uint32_t length() const { return m_length; }
    std::uint32_t remaining() const { return m_remaining; }
    // Critical chunks have an upper-case first letter.
    bool critical() const { return (m_type & 0x20000000u) == 0; }

    // The next up to maxBytes of the chunk's data; empty when all is read.
    std::span<const std::uint8_t> data(std::size_t maxBytes);
    // Exactly count bytes of the chunk's data.
    void readData(std::uint8_t* out, std::size_t count);

    // Passes over the rest of the data and reads the stored CRC; true when it
    // matches what the chunk holds.
    [[nodiscard]] bool finish();

    [[noreturn]] void fail(const char* defect, std::vector<std::string> args = {}) const;
    [[noreturn]] void failTruncated() const;

private:
    void readExact(std::uint8_t* out, std::size_t count);

    ByteSource* m_source; // not a reference: a PngReader starts afresh by assignment
    std::uint32_t m_type = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_remaining = 0;
    std::uint32_t m_crc = 0;
};

} // namespace vexelto::imaging::detail
