/*
 * Feeds a PNG's bytes to the imaging library from an InputFile that each constructor opens at
 * once, by path or by name in a held folder. The opening is checked right away, and read and
 * rewind turn platform failures into ImagingError naming the file.
 */
#include "engine/PngFile.h"

namespace vexelto {

PngFile::PngFile(const std::string& path) : imaging::PngInput(path), m_file(path)
{
    checkOpened();
}

PngFile::PngFile(const PngFileAt& file) : imaging::PngInput(file.path), m_file(file.folder, file.name)
{
    checkOpened();
}

void PngFile::checkOpened() const
{
    // Tested before the general check, so a path that is not a regular file gets its own message
    // instead of "cannot open file".
    if (m_file.failure() == InputFile::Failure::NotRegularFile)
        throw imaging::ImagingError(name(), imaging::N_("not a regular file"));
    if (!m_file)
        throw imaging::ImagingError(name(), imaging::N_("cannot open file"), {}, m_file.error());
}

std::size_t PngFile::read(std::span<std::uint8_t> into)
{
    const std::int64_t got = m_file.read(into);
    if (got < 0)
        throw imaging::ImagingError(name(), imaging::N_("cannot read file"), {}, m_file.error());
    return std::size_t(got);
}

void PngFile::rewind()
{
    if (!m_file.rewind())
        throw imaging::ImagingError(name(), imaging::N_("cannot read file"), {}, m_file.error());
}

} // namespace vexelto
