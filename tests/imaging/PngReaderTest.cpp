// Our PNG reader against libspng, the decoder the conversion used before it.

#include "PngFixtures.h"
#include "SpngOracle.h"

#include "imaging/Imaging.h"
#include "imaging/Unfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace vexelto::imaging;
using namespace vexelto::imaging::testing;
using namespace std::string_view_literals;

namespace {

::testing::AssertionResult Agree(const ReaderComparison& c)
{
    // A comparison that was skipped fails too, so it is never counted as agreement.
    if (c.skipped)
        return ::testing::AssertionFailure() << "not compared";
    // Both readers must accept; the message gives each reader's error or "accepted".
    if (!c.oursAccepts() || !c.spngAccepts())
        return ::testing::AssertionFailure() << "ours: " << (c.oursAccepts() ? "accepted" : c.oursError)
                                             << "; libspng: " << (c.spngAccepts() ? "accepted" : c.spngError);
    // With both accepting, any text in difference fails the check and becomes its message.
    if (!c.difference.empty())
        return ::testing::AssertionFailure() << c.difference;
    return ::testing::AssertionSuccess();
}

} // namespace

// Every colour type, bit depth, transparency and interlacing, with each row
// filter forced and with the encoder's own choice, at sizes that leave
// partial bytes, short and empty interlacing passes and long SIMD runs.
TEST(ReaderAgainstSpng, EveryGeneratedKindAndFilter)
{
    // 1x1 leaves Adam7 passes empty, 13 pixels leave partial bytes at low depths, 67 pixels give
    // long runs; with 52 kinds and 6 filter settings that is 936 files.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{1, 1}, {13, 11}, {67, 5}};
    // kind is a copy, so setting its filter and size leaves the list untouched.
    for (PngKind kind : AllPngKinds())
        for (int filter = -1; filter <= 4; ++filter)
            for (const auto& [width, height] : sizes) {
                kind.filter = filter;
                kind.width = width;
                kind.height = height;
                SCOPED_TRACE(kind.name() + " " + std::to_string(width) + "x" + std::to_string(height));
                EXPECT_TRUE(Agree(CompareWithSpng(MakePng(kind))));
            }
}

// The comparisons above take the processor's best instruction set; the
// others must restore rows exactly alike.
TEST(ReaderAgainstSpng, EveryInstructionSetRestoresRowsAlike)
{
    using detail::Simd;
    // Sse2 is always compared; Sse41 is added only when BestSimd reports it, and a processor
    // without SIMD skips before any comparison.
    std::vector<Simd> others{Simd::Sse2};
    if (detail::BestSimd() == Simd::None)
        GTEST_SKIP() << "no SIMD on this processor";
    if (detail::BestSimd() == Simd::Sse41)
        others.push_back(Simd::Sse41);
    std::uint32_t state = 7;
    // The same linear congruential step as the fixtures' generator, keeping the top 8 bits of
    // state; starting from 7, every run sees the same bytes.
    auto random = [&] { return std::uint8_t((state = state * 1664525u + 1013904223u) >> 24); };
    for (unsigned bpp : {1u, 2u, 3u, 4u, 6u, 8u})
        for (std::uint8_t filter = 0; filter <= 4; ++filter)
            for (std::size_t pixels : {1, 2, 5, 67}) {
                // Bytes the filter covers, for example 67 pixels at 6 bytes (16-bit RGB) give 402.
                const std::size_t n = pixels * bpp;
                // Both buffers carry kUnfilterSlack extra bytes, randomised like the rest, so
                // comparing whole vectors also checks that every instruction set leaves the slack
                // alike.
                std::vector<std::uint8_t> prior(n + detail::kUnfilterSlack), row(n + detail::kUnfilterSlack);
                std::generate(prior.begin(), prior.end(), random);
                std::generate(row.begin(), row.end(), random);
                auto plain = row;
                // The scalar result is the reference; each variant starts from the same row and
                // prior row.
                ASSERT_TRUE(detail::Unfilter(filter, plain.data(), prior.data(), n, bpp, Simd::None));
                for (Simd simd : others) {
                    auto fast = row;
                    ASSERT_TRUE(detail::Unfilter(filter, fast.data(), prior.data(), n, bpp, simd));
                    EXPECT_EQ(fast, plain) << "bpp " << bpp << ", filter " << int(filter) << ", " << pixels
                                           << " pixels, instruction set " << int(simd);
                }
            }
}

// ---- Files at the edge of the rules ----

namespace {

// Outcome of a case, from whether each reader accepts the file.
enum class Verdict { BothAccept, BothRefuse, OnlyOursAccepts, OnlySpngAccepts };

// One hand-made file together with the outcome it must give.
struct EdgeCase {
    const char* name;
    std::vector<std::uint8_t> png;
    Verdict verdict;
    // Where we accept: the PNG whose picture this one must give (none: not checked).
    std::vector<std::uint8_t> samePictureAs = {};
    // Where we refuse: part of our error text.
    const char* defect = "";
    // Where the readers disagree: why ours decides as it does.
    const char* why = "";
};

// 16x8 makes RGBA rows 1 + 16*4 = 65 bytes, the amount the row edits below add or remove.
PngKind Kind(std::uint8_t colorType, std::uint8_t depth, Transparency transparency = Transparency::None)
{
    PngKind kind;
    kind.colorType = colorType;
    kind.bitDepth = depth;
    kind.transparency = transparency;
    kind.width = 16;
    kind.height = 8;
    return kind;
}

// Position of the first chunk of this type; throws when there is none, so an edit naming a missing
// chunk fails loudly.
std::size_t IndexOf(const std::vector<Chunk>& chunks, const char* type)
{
    const auto it = std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == type; });
    if (it == chunks.end())
        throw std::runtime_error(std::string("no chunk ") + type);
    return std::size_t(it - chunks.begin());
}

// With the sv suffix, literals keep their embedded zero bytes.
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Edits of one image's chunks.
class Edit {
public:
    // MakePng's default seed, the same one Png uses, so an edited file and Png(kind) start from
    // one picture.
    explicit Edit(const PngKind& kind)
        : m_chunks(SplitChunks(MakePng(kind)))
    {
    }
    // Both inserts place the chunk relative to the first chunk of that type.
    Edit& insertBefore(const char* type, Chunk chunk)
    {
        m_chunks.insert(m_chunks.begin() + long(IndexOf(m_chunks, type)), std::move(chunk));
        return *this;
    }
    Edit& insertAfter(const char* type, Chunk chunk)
    {
        m_chunks.insert(m_chunks.begin() + long(IndexOf(m_chunks, type)) + 1, std::move(chunk));
        return *this;
    }
    Edit& remove(const char* type)
    {
        m_chunks.erase(m_chunks.begin() + long(IndexOf(m_chunks, type)));
        return *this;
    }
    // Refers into the chunk list; inserting or removing chunks afterwards may invalidate it.
    Chunk& chunk(const char* type) { return m_chunks[IndexOf(m_chunks, type)]; }
    // The decompressed image data: filter-type byte and samples per row.
    std::vector<std::uint8_t> rows() { return Inflate(chunk("IDAT").data); }
    // Recompresses at level 9 into the first IDAT, so its bytes differ from the encoder's even for
    // unchanged rows.
    Edit& setRows(const std::vector<std::uint8_t>& rows)
    {
        chunk("IDAT").data = Deflate(rows);
        return *this;
    }
    // The image data spread over chunks of at most size bytes.
    Edit& splitImageData(std::size_t size)
    {
        // Copied before the chunk is erased. Working back from the end, each piece starts at the
        // largest multiple of size below offset and is inserted at the same index, leaving pieces
        // in order: 10 bytes at size 4 become 0-4, 4-8, 8-10. Empty data leaves no IDAT.
        const std::vector<std::uint8_t> data = chunk("IDAT").data;
        const std::size_t at = IndexOf(m_chunks, "IDAT");
        m_chunks.erase(m_chunks.begin() + long(at));
        for (std::size_t offset = data.size(); offset > 0;) {
            const std::size_t begin = offset > size ? ((offset - 1) / size) * size : 0;
            m_chunks.insert(m_chunks.begin() + long(at),
                            Chunk{"IDAT", std::vector<std::uint8_t>(data.begin() + long(begin), data.begin() + long(offset))});
            offset = begin;
        }
        return *this;
    }
    std::vector<std::uint8_t> png() const { return JoinChunks(m_chunks); }

private:
    std::vector<Chunk> m_chunks;
};

// Unedited file for kind, same seed as Edit.
std::vector<std::uint8_t> Png(const PngKind& kind)
{
    return MakePng(kind);
}

std::vector<std::uint8_t> Appended(std::vector<std::uint8_t> png, const std::vector<std::uint8_t>& tail)
{
    png.insert(png.end(), tail.begin(), tail.end());
    return png;
}

// bytesOff must not exceed the file's size.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> png, std::size_t bytesOff)
{
    png.resize(png.size() - bytesOff);
    return png;
}

std::vector<EdgeCase> EdgeCases()
{
    // All 16x8: 8-bit RGBA, a palette image with a tRNS shorter than the palette, and RGB with a
    // colour key.
    const PngKind rgba = Kind(6, 8);
    const PngKind palette = Kind(3, 8, Transparency::PaletteAlpha);
    const PngKind keyed = Kind(2, 8, Transparency::Key);
    // The sv literal keeps the zero byte between keyword and text.
    const Chunk text{"tEXt", Bytes("Comment\0hello"sv)};
    std::vector<EdgeCase> cases;
    auto add = [&](EdgeCase c) { cases.push_back(std::move(c)); };

    // The image data's own framing.
    add({"empty_image_data_chunks", Edit(rgba).insertBefore("IDAT", {"IDAT", {}}).insertAfter("IDAT", {"IDAT", {}}).png(),
         Verdict::BothAccept, Png(rgba)});
    // Each IDAT holds one byte of the zlib stream.
    add({"image_data_in_one_byte_chunks", Edit(rgba).splitImageData(1).png(), Verdict::BothAccept, Png(rgba)});
    {
        Edit e(rgba);
        auto rows = e.rows();
        // 65 zero bytes form one extra row (filter none, all zero) after the image's 8.
        rows.insert(rows.end(), 65, 0);
        add({"more_rows_than_the_image", e.setRows(rows).png(), Verdict::BothAccept, Png(rgba)});
    }
    {
        Edit e(rgba);
        auto rows = e.rows();
        // Taking off 65 bytes drops the last row.
        rows.resize(rows.size() - 65);
        add({"fewer_rows_than_the_image", e.setRows(rows).png(), Verdict::BothRefuse, {}, "image data is too short"});
    }
    {
        Edit e(rgba);
        // Seven bytes after the end of the zlib stream, inside the same chunk.
        e.chunk("IDAT").data.insert(e.chunk("IDAT").data.end(), 7, 0);
        add({"bytes_after_the_compressed_stream", e.png(), Verdict::BothAccept, Png(rgba)});
    }
    add({"surplus_image_data_chunk", Edit(rgba).insertAfter("IDAT", {"IDAT", Bytes("junk")}).png(), Verdict::BothAccept,
         Png(rgba)});
    {
        Edit e(rgba);
        // The stream's last byte belongs to its Adler-32 checksum, so this changes the checksum
        // and leaves the compressed data intact.
        e.chunk("IDAT").data.back() ^= 0x10;
        add({"wrong_zlib_checksum", e.png(), Verdict::OnlySpngAccepts, {}, "checksum mismatch",
             "the zlib checksum of the image data is checked; libspng was told to skip it"});
    }
    {
        Edit e(rgba);
        // Removes two of the checksum's four bytes; both readers still give the full picture.
        e.chunk("IDAT").data.resize(e.chunk("IDAT").data.size() - 2);
        add({"zlib_checksum_cut_off", e.png(), Verdict::BothAccept, Png(rgba)});
    }
    {
        Edit e(rgba);
        auto rows = e.rows();
        // 5 lies outside filter types 0 to 4; this is the first row's filter byte.
        rows[0] = 5;
        add({"unknown_row_filter", e.setRows(rows).png(), Verdict::BothRefuse, {}, "unknown row filter"});
    }
    {
        Edit e(rgba);
        auto& data = e.chunk("IDAT").data;
        // 0x20 is the zlib header's preset-dictionary flag. The header check needs CMF*256+FLG to
        // be a multiple of 31; the loop raises the low bits until it is, and 0x20 plus at most 30
        // keeps the flag set.
        std::uint8_t flags = 0x20; // a preset dictionary
        while ((0x7800 + flags) % 31 != 0)
            ++flags;
        data[0] = 0x78;
        data[1] = flags;
        // A dictionary header is followed by a 4-byte dictionary identifier; inserting it keeps
        // the rest of the stream in place.
        data.insert(data.begin() + 2, {0, 0, 0, 1});
        add({"preset_dictionary", e.png(), Verdict::BothRefuse, {}, "invalid compressed image data"});
    }
    {
        Edit e(rgba);
        // Pieces of at most half + 1 bytes give two IDATs, and the text chunk lands after the
        // first, so the image data stops partway.
        const std::size_t half = e.chunk("IDAT").data.size() / 2;
        e.splitImageData(half + 1).insertAfter("IDAT", text);
        add({"image_data_interrupted", e.png(), Verdict::BothRefuse, {}, "image data is too short"});
    }
    // A text chunk follows the IDAT, then a second IDAT sits before IEND.
    add({"image_data_after_other_chunks",
         Edit(rgba).insertAfter("IDAT", text).insertBefore("IEND", {"IDAT", Bytes("junk")}).png(), Verdict::BothRefuse,
         {}, "not consecutive"});

    // Chunks in general.
    add({"junk_after_the_end", Appended(Png(rgba), Bytes("trailing junk")), Verdict::BothAccept, Png(rgba)});
    add({"no_end_chunk", Edit(rgba).remove("IEND").png(), Verdict::BothAccept, Png(rgba)});
    // The 12-byte IEND loses its CRC and half its type, leaving only the length and two letters.
    add({"cut_in_the_end_chunk", Cut(Png(rgba), 6), Verdict::BothAccept, Png(rgba)});
    // A lowercase first letter marks a chunk ancillary, so both may be skipped.
    add({"unknown_ancillary_chunks", Edit(rgba).insertBefore("IDAT", {"prVt", Bytes("x")}).insertBefore("IEND", {"fdAT", Bytes("y")}).png(),
         Verdict::BothAccept, Png(rgba)});
    // The third field is wrongCrc.
    add({"ancillary_crc_mismatch_before_the_image", Edit(rgba).insertBefore("IDAT", {"tEXt", text.data, true}).png(),
         Verdict::BothAccept, Png(rgba)});
    add({"ancillary_crc_mismatch_after_the_image", Edit(rgba).insertBefore("IEND", {"tEXt", text.data, true}).png(),
         Verdict::BothAccept, Png(rgba)});
    {
        Edit e(rgba);
        e.chunk("IEND").wrongCrc = true;
        add({"end_chunk_crc_mismatch", e.png(), Verdict::BothRefuse, {}, "CRC mismatch"});
    }
    // An uppercase first letter marks the chunk critical.
    add({"unknown_critical_chunk_before_the_image", Edit(rgba).insertBefore("IDAT", {"QUUX", Bytes("x")}).png(),
         Verdict::BothRefuse, {}, "unknown critical chunk QUUX"});
    add({"unknown_critical_chunk_after_the_image", Edit(rgba).insertBefore("IEND", {"QUUX", Bytes("x")}).png(),
         Verdict::BothRefuse, {}, "unknown critical chunk QUUX"});
    add({"chunk_type_not_letters", Edit(rgba).insertBefore("IDAT", {"pr1t", Bytes("x")}).png(),
         Verdict::OnlySpngAccepts, {}, "invalid chunk type",
         "a type of other than four letters means the chunk structure is broken, typically a damaged length "
         "field read as a chunk header; with CRC mismatches in ancillary chunks tolerated, this is what keeps such "
         "a file from being misread"});
    // IHDR copied from an untouched image.
    add({"second_header_chunk", Edit(rgba).insertBefore("IDAT", Edit(rgba).chunk("IHDR")).png(), Verdict::BothRefuse,
         {}, "second header"});
    add({"end_chunk_before_the_image", Edit(rgba).insertBefore("IDAT", {"IEND", {}}).png(), Verdict::BothRefuse, {},
         "no image data"});
    add({"end_chunk_with_data", Edit(rgba).remove("IEND").insertAfter("IDAT", {"IEND", Bytes("x")}).png(),
         Verdict::BothRefuse, {}, "invalid end chunk"});
    {
        std::vector<Chunk> many{{"tEXt", Bytes("k\0v"sv)}};
        Edit atLimit(rgba);
        Edit overLimit(rgba);
        // 1000 tEXt chunks before the image in both files; the second gets one more after the
        // IDAT, so text after the image data also counts toward the refusal.
        for (int i = 0; i < 1000; ++i) {
            atLimit.insertBefore("IDAT", many[0]);
            overLimit.insertBefore("IDAT", many[0]);
        }
        overLimit.insertAfter("IDAT", many[0]);
        add({"a_thousand_text_chunks", atLimit.png(), Verdict::BothAccept, Png(rgba)});
        add({"a_thousand_and_one_text_chunks", overLimit.png(), Verdict::BothRefuse, {}, "too much metadata"});
    }
    {
        Edit e(rgba);
        std::vector<std::uint8_t> big = Bytes("k");
        // Keyword "k", zero separator, then x bytes up to 3 MiB; three such chunks make 9 MiB.
        big.resize(std::size_t{3} << 20, 'x');
        big[1] = 0;
        for (int i = 0; i < 3; ++i)
            e.insertBefore("IDAT", {"tEXt", big});
        add({"over_8_MiB_of_text", e.png(), Verdict::BothRefuse, {}, "too much metadata"});
    }

    // Palette and transparency.
    add({"palette_missing", Edit(palette).remove("tRNS").remove("PLTE").png(), Verdict::BothRefuse, {},
         "palette is missing"});
    add({"palette_after_the_image", Edit(rgba).insertAfter("IDAT", {"PLTE", {1, 2, 3}}).png(), Verdict::BothAccept,
         Png(rgba)});
    {
        // A 2-bit palette may hold at most 4 entries; 15 bytes make 5.
        PngKind twoBit = Kind(3, 2);
        Edit e(twoBit);
        e.chunk("PLTE").data.resize(5 * 3, 7);
        add({"palette_longer_than_the_depth_allows", e.png(), Verdict::BothRefuse, {}, "invalid palette"});
    }
    {
        Edit e(Kind(3, 8));
        e.chunk("PLTE").data.resize(2 * 3); // most indices now point past the end
        add({"index_past_the_palette", e.png(), Verdict::BothAccept});
    }
    // A palette in a gray image is ignored: same picture as without it.
    add({"gray_image_with_a_palette", Edit(Kind(0, 8)).insertBefore("IDAT", {"PLTE", {1, 2, 3}}).png(),
         Verdict::BothAccept, Png(Kind(0, 8))});
    {
        Edit e(palette);
        // One alpha entry more than the palette, padded with 0; the reference without tRNS shows
        // the whole chunk is dropped, not cut short.
        e.chunk("tRNS").data.resize(e.chunk("PLTE").data.size() / 3 + 1, 0);
        add({"transparency_longer_than_the_palette", e.png(), Verdict::BothAccept, Edit(palette).remove("tRNS").png()});
    }
    {
        Edit e(palette);
        const Chunk trns = e.chunk("tRNS");
        // tRNS moved ahead of PLTE; the reference treats it as absent.
        add({"transparency_before_the_palette", e.remove("tRNS").insertBefore("PLTE", trns).png(), Verdict::BothAccept,
             Edit(palette).remove("tRNS").png()});
    }
    {
        Edit e(palette);
        e.chunk("tRNS").wrongCrc = true;
        // The damaged tRNS is dropped like other ancillary chunks with bad CRCs.
        add({"transparency_crc_mismatch", e.png(), Verdict::BothAccept, Edit(palette).remove("tRNS").png()});
    }
    {
        // libspng refuses the second as a duplicate, though the first counts
        // for nothing; the comparison gives it the file without the damaged
        // chunk (see ReferenceCopy).
        Edit e(keyed);
        Chunk damaged = e.chunk("tRNS");
        damaged.wrongCrc = true;
        // The damaged copy goes ahead of the good one; the picture must use the good key.
        add({"transparency_after_a_damaged_one", e.insertBefore("tRNS", damaged).png(), Verdict::BothAccept,
             Png(keyed)});
    }
    {
        Edit e(keyed);
        const Chunk trns = e.chunk("tRNS");
        // A key after the image data is ignored.
        add({"transparency_after_the_image", e.remove("tRNS").insertAfter("IDAT", trns).png(), Verdict::BothAccept,
             Edit(keyed).remove("tRNS").png()});
    }
    add({"palette_after_the_colour_key", Edit(keyed).insertAfter("tRNS", {"PLTE", {1, 2, 3}}).png(),
         Verdict::OnlyOursAccepts, Png(keyed), "",
         "a truecolour image's palette is only a suggestion and the colour key does not depend on it; libspng "
         "refuses a palette after the transparency chunk"});
    {
        // Keys with bits set above the bit depth: only the low bits count, as
        // the PNG rules say. libspng masks colour keys but not gray keys; the
        // comparison gives it the gray key masked (see ReferenceCopy).
        Edit rgb(keyed);
        // The high byte of the big-endian 16-bit red key, adding 256 above the 8-bit depth.
        rgb.chunk("tRNS").data[0] = 1;
        add({"colour_key_beyond_the_bit_depth", rgb.png(), Verdict::BothAccept, Png(keyed)});
        const PngKind grayKeyed = Kind(0, 4, Transparency::Key);
        Edit gray(grayKeyed);
        // The gray key's low byte; 0x30 sets bits 4 and 5, above the 4-bit depth.
        gray.chunk("tRNS").data[1] |= 0x30;
        add({"gray_key_beyond_the_bit_depth", gray.png(), Verdict::BothAccept, Png(grayKeyed)});
    }
    return cases;
}

// Verdicts are compared by name so a mismatch prints readable text.
const char* VerdictName(Verdict v)
{
    switch (v) {
    case Verdict::BothAccept:
        return "both accept";
    case Verdict::BothRefuse:
        return "both refuse";
    case Verdict::OnlyOursAccepts:
        return "only ours accepts";
    case Verdict::OnlySpngAccepts:
        return "only libspng accepts";
    }
    // Reached only for a value outside the enum.
    return "";
}

Verdict VerdictOf(const ReaderComparison& c)
{
    if (c.oursAccepts())
        return c.spngAccepts() ? Verdict::BothAccept : Verdict::OnlyOursAccepts;
    return c.spngAccepts() ? Verdict::OnlySpngAccepts : Verdict::BothRefuse;
}

} // namespace

TEST(ReaderAgainstSpng, FilesAtTheEdgeOfTheRules)
{
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        const ReaderComparison comparison = CompareWithSpng(c.png);
        EXPECT_EQ(VerdictName(VerdictOf(comparison)), std::string(VerdictName(c.verdict)))
            << "ours: " << comparison.oursError << "; libspng: " << comparison.spngError;
        // Even for expected verdicts, the comparison's own difference must be empty.
        EXPECT_EQ(comparison.difference, "");
        const bool disagree = c.verdict == Verdict::OnlyOursAccepts || c.verdict == Verdict::OnlySpngAccepts;
        // why is non-empty exactly for the two disagreeing verdicts.
        EXPECT_EQ(disagree, *c.why != 0) << "every disagreement says why, and only those";
        // When ours refuses, its error must contain the case's defect text; when it accepts and a
        // reference is given, both files must convert to the same BMP bytes with default options.
        if (!comparison.oursAccepts()) {
            EXPECT_NE(comparison.oursError.find(c.defect), std::string::npos) << comparison.oursError;
        } else if (!c.samePictureAs.empty()) {
            EXPECT_EQ(ConvertPngBytesToBmp(c.png, c.name, ConvertOptions{}),
                      ConvertPngBytesToBmp(c.samePictureAs, "reference", ConvertOptions{}));
        }
    }
}
