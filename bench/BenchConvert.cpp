// vexelto-bench-convert [-j N] [-d 8|24|32] [--dither none] [--no-write | --bare-decode] OUT_FOLDER FILE.png...
// Converts each file to OUT_FOLDER/name.bmp on N threads. --no-write stops
// after building the BMP in memory; --bare-decode only decodes each file with
// libspng into one buffer (the yardstick for the pipeline's own cost).

#include "engine/PngFile.h"
#include "imaging/Imaging.h"
#include "platform/AtomicFile.h"

#include <spng.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace vexelto::imaging;

namespace {

// Decodes a file with libspng alone and throws the pixels away. Only the truecolour-with-alpha
// colour type is decoded as RGBA8; every other type is decoded as RGB8. A decode error becomes an
// ImagingError.
void BareDecode(const std::string& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw ImagingError(file, "cannot open file");
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{};
    spng_get_ihdr(ctx, &ihdr);
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const int fmt = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t size = 0;
    spng_decoded_image_size(ctx, fmt, &size);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
    const int error = spng_decode_image(ctx, out.get(), size, fmt, 0);
    // The context and the file are released before the error check, so the throw below leaves
    // neither open.
    spng_ctx_free(ctx);
    std::fclose(f);
    if (error)
        throw ImagingError(file, "%1", {spng_strerror(error)});
}

} // namespace

int main(int argc, char** argv)
{
    // hardware_concurrency may return 0; unless -j is given, the usage check then rejects the run.
    unsigned jobs = std::thread::hardware_concurrency();
    ConvertOptions options;
    std::vector<std::string> files;
    std::string out;
    bool write = true;
    bool bareDecode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-j" && i + 1 < argc)
            jobs = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (arg == "-d" && i + 1 < argc) {
            const std::string d = argv[++i];
            // Any value other than "8" or "32" selects 24-bit.
            options.format = d == "8" ? PixelFormat::pf8bit : d == "32" ? PixelFormat::pf32bit : PixelFormat::pf24bit;
        } else if (arg == "--dither" && i + 1 < argc)
            options.dither = std::strcmp(argv[++i], "none") == 0 ? Dither::None : Dither::FloydSteinberg;
        else if (arg == "--no-write")
            write = false;
        else if (arg == "--bare-decode")
            bareDecode = true;
        else if (out.empty())
            out = arg;
        else
            files.push_back(arg);
    }
    if (out.empty() || files.empty() || jobs == 0) {
        std::fprintf(stderr, "usage: vexelto-bench-convert [-j N] [-d 8|24|32] [--dither none] [--no-write | --bare-decode] OUT FILE.png...\n");
        return 2;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    auto work = [&] {
        // Each thread claims the next unhandled index from the shared atomic counter, so each file
        // is handled once. For example, with 3 files on 2 threads the claims are 0, 1 and 2; the
        // next claims get 3 and 4, which end both loops.
        for (std::size_t i; (i = next++) < files.size();) {
            try {
                const std::string& file = files[i];
                if (bareDecode) {
                    BareDecode(file);
                    continue;
                }
                vexelto::PngFile png(file);
                auto bmp = ConvertPngToBmp(png, options);
                if (!write)
                    continue;
                // When there is no '/', find_last_of gives npos, and npos+1 wraps to 0, so the
                // whole name is kept. Only the last extension is dropped: "dir/a.b.png" becomes
                // "a.b.bmp".
                std::string name = file.substr(file.find_last_of('/') + 1);
                name = name.substr(0, name.find_last_of('.')) + ".bmp";
                vexelto::WriteFileAtomically(out + "/" + name, bmp);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t)
        threads.emplace_back(work);
    for (auto& t : threads)
        t.join();
    return failures ? 1 : 0;
}
