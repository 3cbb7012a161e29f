// Micro-benchmarks of the pipeline's stages on a 1920×1080 picture, against
// libspng's bare decode of the same file.

#include "engine/PngFile.h"
#include "imaging/Composite.h"
#include "imaging/Imaging.h"
#include "imaging/Palette.h"
#include "imaging/PngReader.h"
#include "imaging/Unfilter.h"

#include <benchmark/benchmark.h>
#include <spng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include <unistd.h>

using namespace vexelto::imaging;

namespace {

// Every generated picture and every synthetic row loop uses this size, so throughput is counted
// per pixel of a 1920×1080 picture.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

// A smooth, colourful picture (many distinct colours, like a photo) with an
// optional soft alpha; written once per process.
std::string MakeFile(bool alpha)
{
    const unsigned channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * channels);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * kWidth + x) * channels;
            // Dividing by 97 and 61 gives slow waves of colour. The term ((x*7+y*13)%5)-2 adds a
            // small per-pixel change to blue, so neighbouring pixels differ as they do in a photo.
            const double fx = x / 97.0, fy = y / 61.0;
            p[0] = std::uint8_t(127.5 + 127.5 * std::sin(fx + 0.7 * std::sin(fy)));
            p[1] = std::uint8_t(127.5 + 127.5 * std::sin(fy * 1.3 + fx * 0.4));
            p[2] = std::uint8_t(127.5 + 127.5 * std::cos((fx + fy) * 0.6) + ((x * 7 + y * 13) % 5) - 2);
            if (alpha)
                p[3] = std::uint8_t(127.5 + 127.5 * std::sin(fx * 0.3 - fy * 0.2));
        }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // The fields are width, height, bit depth 8, PNG colour type 6 (RGBA) or 2 (RGB), then
    // compression, filter method and interlace, all 0.
    spng_ihdr ihdr{kWidth, kHeight, 8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    int error = 0;
    // The encoded buffer belongs to the caller and is freed with std::free below.
    void* png = spng_get_png_buffer(ctx, &length, &error);
    spng_ctx_free(ctx);
    char path[] = "/tmp/vexelto-bench-XXXXXX";
    // mkstemp replaces the X's in path with a unique suffix and creates the file, so path then
    // holds the real name.
    const int fd = mkstemp(path);
    // Without the file no benchmark can run, so any encode, create or write failure aborts the
    // whole process.
    if (!png || fd < 0 || write(fd, png, length) != ssize_t(length))
        std::abort();
    close(fd);
    std::free(png);
    return path;
}

const std::string& File(bool alpha)
{
    // Function-local statics make each file exactly once, on the first call. main calls this
    // before timing, so generating the files is never measured.
    static const std::string rgb = MakeFile(false);
    static const std::string rgba = MakeFile(true);
    return alpha ? rgba : rgb;
}

void SetBytes(benchmark::State& state)
{
    // Despite its name, this reports pixels, not bytes. Ten iterations count 10 × 1920 × 1080 =
    // 20,736,000 items, so the rate reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}

void BM_BareSpngDecode(benchmark::State& state)
{
    // Argument 0 selects the RGB file and 1 the RGBA file.
    const bool alpha = state.range(0) != 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(File(alpha).c_str(), "rb");
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_file(ctx, f);
        const int fmt = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
        std::size_t size = 0;
        spng_decoded_image_size(ctx, fmt, &size);
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size]);
        spng_decode_image(ctx, out.get(), size, fmt, 0);
        // This keeps the decoded buffer observable, so the decode cannot be optimised away.
        benchmark::DoNotOptimize(out.get());
        spng_ctx_free(ctx);
        std::fclose(f);
    }
    SetBytes(state);
}
BENCHMARK(BM_BareSpngDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Our reader alone: every row decoded, nothing drawn.
void BM_ReadRows(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    for (auto _ : state) {
        vexelto::PngFile file(File(alpha));
        // The reader pulls the file through a FileSource that reads kFileReadBytes at a time. It
        // is started before rows are pulled.
        detail::PngReader reader(std::make_unique<detail::FileSource>(file, detail::kFileReadBytes));
        reader.start();
        detail::DecodedRow row;
        while (reader.nextRow(row))
            benchmark::DoNotOptimize(row.samples);
    }
    SetBytes(state);
}
BENCHMARK(BM_ReadRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Restoring the filtered rows of one picture; Args: filter type, bytes per pixel.
void BM_Unfilter(benchmark::State& state)
{
    const auto filter = static_cast<std::uint8_t>(state.range(0));
    const auto bpp = static_cast<unsigned>(state.range(1));
    const std::size_t rowBytes = std::size_t{kWidth} * bpp;
    // Two rows, each with room for a leading filter byte. They take turns as the current and the
    // prior row, so the buffer stays in cache and only the unfiltering arithmetic is timed.
    std::vector<std::uint8_t> rows((rowBytes + 1) * 2);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::uint8_t(i * 2654435761u >> 13);
    for (auto _ : state) {
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            // Even y uses the first row and odd y the second; the prior row is always the other
            // one.
            std::uint8_t* row = rows.data() + (y % 2) * (rowBytes + 1);
            const std::uint8_t* prior = rows.data() + ((y + 1) % 2) * (rowBytes + 1);
            detail::Unfilter(filter, row, prior, rowBytes, bpp);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    SetBytes(state);
}
// PNG filter types 1–4 (Sub, Up, Average, Paeth) times 3 or 4 bytes per pixel, which makes eight
// cases.
BENCHMARK(BM_Unfilter)->ArgsProduct({{1, 2, 3, 4}, {3, 4}})->Unit(benchmark::kMillisecond);

void BM_ConvertPngToBmp(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    ConvertOptions options;
    options.format = static_cast<PixelFormat>(state.range(1));
    for (auto _ : state)
        vexelto::PngFile file(File(alpha));
        benchmark::DoNotOptimize(ConvertPngToBmp(file, options));
    SetBytes(state);
}
BENCHMARK(BM_ConvertPngToBmp)
    ->ArgsProduct({{0, 1}, {int(PixelFormat::pf24bit), int(PixelFormat::pf32bit), int(PixelFormat::pf8bit)}})
    ->Unit(benchmark::kMillisecond);

void BM_DecodeComposited(benchmark::State& state)
{
    for (auto _ : state)
        vexelto::PngFile file(File(state.range(0) != 0));
        benchmark::DoNotOptimize(DecodeComposited(file, ConvertOptions{}));
    SetBytes(state);
}
BENCHMARK(BM_DecodeComposited)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CompositeRows(benchmark::State& state)
{
    // One RGBA row is composited into 3-byte output pixels; repeating it kHeight times adds up to
    // a full picture's work.
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * 4), out(std::size_t{kWidth} * 3);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = std::uint8_t(i * 37 + i / 4);
    // The background 0x808080 is mid grey, whatever the channel order.
    const detail::Compositor compositor(0x808080);
    detail::DecodedRow row;
    row.samples = rgba.data();
    for (auto _ : state) {
        for (std::uint32_t y = 0; y < kHeight; ++y)
            compositor.compositeRow(detail::RowFormat::Rgba8, row, kWidth, out.data(), 3);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_CompositeRows)->Unit(benchmark::kMillisecond);

const Bitmap& Composited()
{
    // Decoded once from the RGBA file and shared, so the colour-table and encoder benchmarks time
    // only their own stage.
    static const Bitmap bitmap = [] {
        vexelto::PngFile file(File(true));
        return DecodeComposited(file, ConvertOptions{});
    }();
    return bitmap;
}

// The first of the 8-bit passes: colours counted, histogram, samples, table.
void BM_ColourTable(benchmark::State& state)
{
    const Bitmap& bitmap = Composited();
    // Each visit gets the start of one BGR row; rows are width*3 bytes apart with no padding.
    const auto pass = [&](const detail::RowVisit& visit) {
        for (std::uint32_t y = 0; y < bitmap.height; ++y)
            visit(bitmap.bgr.data() + std::size_t{y} * bitmap.width * 3);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::MakeColourTable(pass, bitmap.width, bitmap.height, 256));
    SetBytes(state);
}
BENCHMARK(BM_ColourTable)->Unit(benchmark::kMillisecond);

void BM_EncodeBmp(benchmark::State& state)
{
    const auto format = static_cast<PixelFormat>(state.range(0));
    const auto dither = static_cast<Dither>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBmp(Composited(), format, dither));
    SetBytes(state);
}
// Four encoder cases; dithering is varied only for 8-bit, the only case that builds a palette.
BENCHMARK(BM_EncodeBmp)
    ->Args({int(PixelFormat::pf24bit), int(Dither::None)})
    ->Args({int(PixelFormat::pf32bit), int(Dither::None)})
    ->Args({int(PixelFormat::pf8bit), int(Dither::None)})
    ->Args({int(PixelFormat::pf8bit), int(Dither::FloydSteinberg)})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Both files are generated here, before any benchmark starts its clock.
    File(false); // made before any timing
    File(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The temporary files are removed after every benchmark has run.
    std::remove(File(false).c_str());
    std::remove(File(true).c_str());
    return 0;
}
