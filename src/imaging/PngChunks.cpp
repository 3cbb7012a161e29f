/*
 * Reads a PNG's chunk stream from a ByteSource. The caller calls readSignature once, then, for
 * each chunk, next, then any mix of data or readData, then finish. A running CRC-32 covers each
 * chunk's type and every data byte handed out, and finish also folds in whatever the caller left
 * unread. Bad content throws ImagingError, and input that runs out inside a chunk throws
 * TruncatedPng.
 */
#include "imaging/PngChunks.h"

#include "imaging/CpuFeatures.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <array>

namespace vexelto::imaging::detail {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG limits chunk lengths to 2^31 − 1, so a larger value means the file is damaged.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

bool IsLetter(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The CRC-32 of zlib and PNG.
std::uint32_t UpdateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    crc = crc32_gzip_refl(crc, bytes.data(), bytes.size());
    ClearUpperVectorState();
    return crc;
}

} // namespace

ChunkReader::ChunkReader(ByteSource& source)
    : m_source(&source)
{
}

void ChunkReader::readSignature()
{
    std::array<std::uint8_t, 8> signature{};
    std::size_t got = 0;
    // read may return fewer bytes than asked for, so this loops until all 8 arrive or the input
    // ends. A short input leaves zeros in the array, which then fail the comparison.
    while (got < signature.size()) {
        const auto bytes = m_source->read(signature.size() - got);
        if (bytes.empty())
            break;
        std::copy(bytes.begin(), bytes.end(), signature.begin() + static_cast<std::ptrdiff_t>(got));
        got += bytes.size();
    }
    if (signature != kSignature)
        fail(N_("not a PNG file"));
}

bool ChunkReader::next()
{
    std::array<std::uint8_t, 8> header{};
    // An empty read at this point is a clean end between chunks. A header cut short after this
    // point is truncation, raised by readExact.
    const auto first = m_source->read(header.size());
    if (first.empty())
        return false;
    std::copy(first.begin(), first.end(), header.begin());
    readExact(header.data() + first.size(), header.size() - first.size());

    m_length = ReadBigEndian32(header.data());
    m_type = ReadBigEndian32(header.data() + 4);
    if (!std::all_of(header.begin() + 4, header.end(), IsLetter))
        fail(N_("damaged PNG file: invalid chunk type"));
    if (m_length > kMaxChunkLength)
        fail(N_("damaged PNG file: invalid chunk length"));
    m_remaining = m_length;
    // The CRC covers the type and the data but not the length, so it starts at header byte 4.
    m_crc = UpdateCrc(0, std::span(header).subspan(4));
    return true;
}

std::span<const std::uint8_t> ChunkReader::data(std::size_t maxBytes)
{
    if (m_remaining == 0 || maxBytes == 0)
        return {};
    const auto bytes = m_source->read(std::min<std::size_t>(maxBytes, m_remaining));
    // The chunk declares more data than the input holds.
    if (bytes.empty())
        failTruncated();
    m_remaining -= static_cast<std::uint32_t>(bytes.size());
    m_crc = UpdateCrc(m_crc, bytes);
    return bytes;
}

void ChunkReader::readData(std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const auto bytes = data(count);
        // With count still positive, data returns empty only when m_remaining is 0, so this means
        // a read past the chunk's end.
        if (bytes.empty())
            fail(N_("damaged PNG file: chunk too short"));
        std::copy(bytes.begin(), bytes.end(), out);
        out += bytes.size();
        count -= bytes.size();
    }
}

bool ChunkReader::finish()
{
    // Unread data is skipped in 64 KiB pieces through data so that the CRC still covers it.
    while (m_remaining > 0)
        data(std::size_t{1} << 16);
    std::array<std::uint8_t, 4> stored{};
    readExact(stored.data(), stored.size());
    return ReadBigEndian32(stored.data()) == m_crc;
}

void ChunkReader::readExact(std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const auto bytes = m_source->read(count);
        if (bytes.empty())
            failTruncated();
        std::copy(bytes.begin(), bytes.end(), out);
        out += bytes.size();
        count -= bytes.size();
    }
}

void ChunkReader::fail(const char* defect, std::vector<std::string> args) const
{
    throw ImagingError(m_source->name(), defect, std::move(args));
}

void ChunkReader::failTruncated() const
{
    throw TruncatedPng(m_source->name(), N_("truncated PNG file"));
}

} // namespace vexelto::imaging::detail
