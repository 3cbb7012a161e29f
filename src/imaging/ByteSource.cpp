/*
 * Two ByteSource readers for the PNG decoder: FileSource refills one fixed buffer from the file
 * once all of it has been handed out, and MemorySource hands out slices of the caller's span.
 * Either returns views that the next read may replace.
 */
#include "imaging/ByteSource.h"

#include "imaging/Imaging.h"

#include <algorithm>

namespace vexelto::imaging::detail {

FileSource::FileSource(PngInput& file, std::size_t bufferBytes)
    : ByteSource(file.name())
    , m_file(file)
    , m_buffer(bufferBytes)
{
}

std::span<const std::uint8_t> FileSource::read(std::size_t maxBytes)
{
    // Refills only once drained; a file read of 0 bytes leaves an empty span, which marks the end.
    if (m_begin == m_end) {
        m_begin = 0;
        m_end = m_file.read(m_buffer);
    }
    const std::size_t n = std::min(maxBytes, m_end - m_begin);
    const std::span<const std::uint8_t> bytes(m_buffer.data() + m_begin, n);
    m_begin += n;
    return bytes;
}

void FileSource::rewind()
{
    m_file.rewind();
    m_begin = m_end = 0;
}

MemorySource::MemorySource(std::span<const std::uint8_t> bytes, std::string name)
    : ByteSource(std::move(name))
    , m_all(bytes)
    , m_rest(bytes)
{
}

std::span<const std::uint8_t> MemorySource::read(std::size_t maxBytes)
{
    const std::span<const std::uint8_t> bytes = m_rest.first(std::min(maxBytes, m_rest.size()));
    m_rest = m_rest.subspan(bytes.size());
    return bytes;
}

void MemorySource::rewind()
{
    m_rest = m_all;
}

} // namespace vexelto::imaging::detail
