#include "imaging/ByteSource.h"

#include "imaging/Imaging.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vexelto::imaging::detail {

FileSource::FileSource(const std::string& path, std::size_t bufferBytes)
    : FileSource(-1, path, path, bufferBytes)
{
}

FileSource::FileSource(int folder, const std::string& name, const std::string& path, std::size_t bufferBytes)
    : ByteSource(path)
    , m_file(OpenInputFile(folder, name, path))
    , m_buffer(bufferBytes)
{
    // Our own buffer is the only one: reads go straight into it.
    std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
}

std::span<const std::uint8_t> FileSource::read(std::size_t maxBytes)
{
    if (m_begin == m_end) {
        m_begin = 0;
        m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file.get());
        if (m_end == 0 && std::ferror(m_file.get()))
            throw ImagingError(name(), N_("cannot read file"), {}, errno);
    }
    const std::size_t n = std::min(maxBytes, m_end - m_begin);
    const std::span<const std::uint8_t> bytes(m_buffer.data() + m_begin, n);
    m_begin += n;
    return bytes;
}

void FileSource::rewind()
{
    if (std::fseek(m_file.get(), 0, SEEK_SET) != 0)
        throw ImagingError(name(), N_("cannot read file"), {}, errno);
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
