// vexelto-bench-convert [-j N] [-d 8|24|32] [--dither none] OUT_FOLDER FILE.png...
// Converts each file to OUT_FOLDER/name.bmp on N threads.

#include "imaging/Imaging.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace vexelto::imaging;

int main(int argc, char** argv)
{
    unsigned jobs = std::thread::hardware_concurrency();
    ConvertOptions options;
    std::vector<std::string> files;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-j" && i + 1 < argc)
            jobs = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (arg == "-d" && i + 1 < argc) {
            const std::string d = argv[++i];
            options.format = d == "8" ? PixelFormat::pf8bit : d == "32" ? PixelFormat::pf32bit : PixelFormat::pf24bit;
        } else if (arg == "--dither" && i + 1 < argc)
            options.dither = std::strcmp(argv[++i], "none") == 0 ? Dither::None : Dither::FloydSteinberg;
        else if (out.empty())
            out = arg;
        else
            files.push_back(arg);
    }
    if (out.empty() || files.empty() || jobs == 0) {
        std::fprintf(stderr, "usage: vexelto-bench-convert [-j N] [-d 8|24|32] [--dither none] OUT FILE.png...\n");
        return 2;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) {
            try {
                const std::string& file = files[i];
                std::string name = file.substr(file.find_last_of('/') + 1);
                name = name.substr(0, name.find_last_of('.')) + ".bmp";
                WriteFileAtomically(out + "/" + name, ConvertPngToBmp(file, options));
            } catch (const ImagingError& e) {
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
