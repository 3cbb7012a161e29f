#pragma once

// Where a PNG reader takes its bytes from: a file or a block of memory.
// Internal to the imaging library.

#include "imaging/Imaging.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexelto::imaging::detail {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The next bytes, at most maxBytes of them; empty only at the end of the
    // input. Valid until the next call. Throws ImagingError for a read error.
    virtual std::span<const std::uint8_t> read(std::size_t maxBytes) = 0;

    // Back to the first byte, for a second pass over the very same input.
    virtual void rewind() = 0;

    // Name used in error texts (the path, for a file).
    const std::string& name() const { return m_name; }

protected:
    explicit ByteSource(std::string name)
        : m_name(std::move(name))
    {
    }

private:
    std::string m_name;
};

class FileSource final : public ByteSource {
public:
    // Reads the file front to back in blocks of up to bufferBytes, so a small
    // buffer also bounds how far ahead of the parser the file is read. The
    // file must outlive the source.
    FileSource(PngInput& file, std::size_t bufferBytes);

    std::span<const std::uint8_t> read(std::size_t maxBytes) override;
    void rewind() override;

private:
    PngInput& m_file;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

class MemorySource final : public ByteSource {
public:
    // The bytes are not copied: they must outlive the source.
    MemorySource(std::span<const std::uint8_t> bytes, std::string name);

    std::span<const std::uint8_t> read(std::size_t maxBytes) override;
    void rewind() override;

private:
    std::span<const std::uint8_t> m_all;
    std::span<const std::uint8_t> m_rest;
};

} // namespace vexelto::imaging::detail
