#pragma once

// PNG files opened for the imaging library through the platform layer.

#include "imaging/Imaging.h"
#include "platform/Descriptors.h"
#include "platform/InputFile.h"

#include <string>

namespace vexelto {

// A PNG file named in a folder the caller holds open: found there however
// long its path is, and in that very folder whatever its path names by then.
struct PngFileAt {
    NativeHandle folder = kNoHandle; // kept open by the caller (kNoHandle: name is a path)
    std::string name;                // in that folder
    std::string path;                // names the file in error texts
};

// Opened at once, and only when it is a regular file (see InputFile); throws
// imaging::ImagingError naming the file when it cannot be opened or read.
class PngFile final : public imaging::PngInput {
public:
    explicit PngFile(const std::string& path);
    explicit PngFile(const PngFileAt& file);

    std::size_t read(std::span<std::uint8_t> into) override;
    void rewind() override;

private:
    void checkOpened() const;

    InputFile m_file;
};

} // namespace vexelto
