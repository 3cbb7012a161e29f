/*
 * Writes a PNG of any size to disk one row at a time, so the whole image is never held in memory.
 * It writes the signature, an IHDR built from format, and a PLTE only for colour type 3. Each row
 * comes from the row callback, gets a leading filter byte, is deflated at level 1, and is streamed
 * out through a 1 MiB buffer as IDAT chunks of whatever size deflate produced, followed by IEND.
 * It returns false when the open, a write or deflateInit fails; the unique_ptr closes the file on
 * every return.
 */
#include "common/LargePng.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

bool WriteChunk(std::FILE* file, const char* type, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> chunk;
    Put32(chunk, std::uint32_t(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the offset of 4.
    Put32(chunk, std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
    return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
}

unsigned Channels(std::uint8_t colorType)
{
    // Samples per pixel: type 2 (RGB) gives 3, 4 (grey with alpha) gives 2, 6 (RGBA) gives 4, and
    // every other type, such as grey or palette, gives 1.
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

} // namespace

bool WriteLargePng(const std::string& path, const LargePngFormat& format, const LargePngRow& row)
{
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    const std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::fwrite(signature.data(), 1, signature.size(), file.get()) != signature.size())
        return false;
    std::vector<std::uint8_t> header;
    Put32(header, format.width);
    Put32(header, format.height);
    // Compression, filter and interlace methods are all zero, so the image is not interlaced.
    header.insert(header.end(), {format.bitDepth, format.colorType, 0, 0, 0});
    if (!WriteChunk(file.get(), "IHDR", header))
        return false;
    if (format.colorType == 3 && !WriteChunk(file.get(), "PLTE", format.palette))
        return false;

    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK)
        return false;
    const std::size_t rowBytes =
        (std::size_t{format.width} * Channels(format.colorType) * format.bitDepth + 7) / 8;
    // raw[0] is never written after this, so every row keeps filter type None.
    std::vector<std::uint8_t> raw(rowBytes + 1); // filter type 0, then the samples
    std::vector<std::uint8_t> samples(rowBytes);
    std::vector<std::uint8_t> out(std::size_t{1} << 20);
    bool ok = true;
    // The loop runs again while deflate fills the whole buffer, since it may still hold more
    // output.
    auto pump = [&](int flush) {
        do {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            deflate(&zs, flush);
            const std::size_t produced = out.size() - zs.avail_out;
            if (produced > 0)
                ok = ok && WriteChunk(file.get(), "IDAT", {out.begin(), out.begin() + std::ptrdiff_t(produced)});
        } while (zs.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < format.height && ok; ++y) {
        // The callback must fill all rowBytes bytes of samples for row y.
        row(y, samples);
        std::copy(samples.begin(), samples.end(), raw.begin() + 1);
        zs.next_in = raw.data();
        zs.avail_in = uInt(raw.size());
        pump(Z_NO_FLUSH);
    }
    // Z_FINISH flushes what deflate still holds along with the zlib trailer, so the last IDAT ends
    // the stream.
    pump(Z_FINISH);
    deflateEnd(&zs);
    return ok && WriteChunk(file.get(), "IEND", {});
}
