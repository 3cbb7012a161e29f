/*
 * Tests the command-line parser and the file-list splitter of the command-line tool, calling them
 * directly without starting the program. Each case gives its arguments to ParseCliArguments and
 * reads either the options it fills in or the error it returns. The tests cover the default
 * values, every option, and the output formats and alpha settings that are only allowed together.
 * They also check rejected usage, paths kept as raw bytes, how list lines are split, and how byte
 * counts and colours are parsed.
 */
#include "cli/CliOptions.h"
#include "cli/FileList.h"

#include <gtest/gtest.h>

using namespace vexelto;

namespace {

// The program name is put first because ParseCliArguments expects a full argument list and treats
// the first entry as the program itself.
CliParse Parse(QStringList args)
{
    args.prepend("vexelto-cli");
    return ParseCliArguments(args);
}

TEST(CliOptions, DefaultsAndEveryOption)
{
    // With one folder only, the BMP folder stays empty. Every other field should keep its default,
    // including a 2 GiB memory limit (2 << 30 = 2147483648).
    const CliParse plain = Parse({"pics"});
    ASSERT_TRUE(plain.options);
    EXPECT_EQ(plain.options->pngFolder, "pics");
    EXPECT_EQ(plain.options->bmpFolder, "");
    EXPECT_EQ(plain.options->masks, "*.png");
    EXPECT_EQ(plain.options->background, 0x808080u);
    EXPECT_EQ(plain.options->format, imaging::PixelFormat::pf24bit);
    EXPECT_EQ(plain.options->jobs, 0u);
    EXPECT_EQ(plain.options->maxMemory, std::uint64_t{2} << 30);

    const CliParse full = Parse({"-m", "*.png;x?.PNG", "-b", "#FF8001", "-d", "8", "-j4", "--dither", "none", "-y",
                                 "--keep-going", "--lang", "de", "--max-memory", "512M", "-q", "in", "out/%SubDir%"});
    ASSERT_TRUE(full.options) << full.error.toStdString();
    const CliOptions& o = *full.options;
    EXPECT_EQ(o.masks, "*.png;x?.PNG");
    // In "#FF8001", red is FF, green is 80 and blue is 01, so blue ends up in the high byte:
    // 0x0180FF.
    EXPECT_EQ(o.background, 0x0180FFu); // 0x00BBGGRR
    EXPECT_EQ(o.format, imaging::PixelFormat::pf8bit);
    EXPECT_EQ(o.jobs, 4u);
    EXPECT_EQ(o.dither, imaging::Dither::None);
    EXPECT_TRUE(o.yes && o.keepGoing && o.quiet);
    EXPECT_EQ(o.language, "de");
    // The suffix M multiplies by 1024 twice, so 512M is 536870912 bytes.
    EXPECT_EQ(o.maxMemory, std::uint64_t{512} << 20);
    EXPECT_EQ(o.bmpFolder, "out/%SubDir%");
    // The long option also accepts its value after "=", not only as the next argument.
    EXPECT_EQ(Parse({"--depth=32", "in"}).options->format, imaging::PixelFormat::pf32bit);
    EXPECT_FALSE(o.topDown);
    EXPECT_EQ(o.alpha, imaging::Alpha::Composite);

    // With --files-from, the one folder given is the BMP folder, so the PNG folder is left empty.
    const CliParse list = Parse({"-0", "--files-from", "-", "out/%SubDir%"});
    ASSERT_TRUE(list.options) << list.error.toStdString();
    EXPECT_EQ(list.options->filesFrom, "-");
    EXPECT_TRUE(list.options->nullSeparated);
    EXPECT_EQ(list.options->bmpFolder, "out/%SubDir%");
    EXPECT_EQ(list.options->pngFolder, "");

    // "-rn" sets two short flags at once. A mask in quotes that contains a slash is accepted with
    // -r, unlike the unquoted masks with a slash that the rejection test refuses.
    const CliParse tree = Parse({"-rn", "--newer", "-m", "\"a/b.png\";*.png", "in", "out"});
    ASSERT_TRUE(tree.options) << tree.error.toStdString();
    EXPECT_TRUE(tree.options->recursive && tree.options->dryRun && tree.options->newer);
    // The plain parse shows these three flags are off unless they are asked for.
    EXPECT_FALSE(plain.options->recursive || plain.options->dryRun || plain.options->newer);
    EXPECT_TRUE(Parse({"--recursive", "--dry-run", "in"}).options->dryRun);
}

TEST(CliOptions, EveryBmpKind)
{
    using imaging::PixelFormat;
    // Each row gives the arguments, then the format and alpha setting they should produce. "-d 16"
    // on its own should give the same pf16bit as rgb565.
    const struct {
        QStringList args;
        PixelFormat format;
        imaging::Alpha alpha;
    } cases[] = {
        {{"-d", "1"}, PixelFormat::pf1bit, imaging::Alpha::Composite},
        {{"-d", "4"}, PixelFormat::pf4bit, imaging::Alpha::Composite},
        {{"-d", "16"}, PixelFormat::pf16bit, imaging::Alpha::Composite},
        {{"-d", "16", "--format", "rgb565"}, PixelFormat::pf16bit, imaging::Alpha::Composite},
        // The order on the command line does not matter.
        {{"--format=rgb555", "-d", "16"}, PixelFormat::pf15bit, imaging::Alpha::Composite},
        {{"--alpha", "keep", "-d32"}, PixelFormat::pf32bit, imaging::Alpha::Keep},
        {{"-d", "8", "--alpha", "composite"}, PixelFormat::pf8bit, imaging::Alpha::Composite},
    };
    for (const auto& c : cases) {
        // "in" is added as the PNG folder so that each row is complete usage.
        const CliParse parse = Parse(c.args + QStringList{"in"});
        ASSERT_TRUE(parse.options) << c.args.join(' ').toStdString() << ": " << parse.error.toStdString();
        EXPECT_EQ(parse.options->format, c.format) << c.args.join(' ').toStdString();
        EXPECT_EQ(parse.options->alpha, c.alpha) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(Parse({"--top-down", "-d", "1", "in"}).options->topDown);
}

TEST(CliOptions, BadUsageIsRejectedWithAReason)
{
    // Every entry must leave options empty and give a non-empty error. Passing on one of the two
    // is not enough.
    const QList<QStringList> bad{
        {},
        {"a", "b", "c"},
        {"--frobnicate", "in"},
        {"-d", "12", "in"},
        {"--format", "rgb555", "in"},                // only with --depth 16
        {"-d", "16", "--format", "bgr565", "in"},
        {"-d", "24", "--alpha", "keep", "in"},       // only with --depth 32
        {"-d", "32", "--alpha", "straight", "in"},
        {"-b", "red", "in"},
        {"-b", "#12345", "in"},
        {"-b", "#1234567", "in"},
        {"-j", "0", "in"},
        {"-j", "x", "in"},
        {"--dither", "ordered", "in"},
        {"--max-memory", "0", "in"},
        {"--max-memory", "99999999999999999999", "in"},
        {"--max-memory", "20000000000G", "in"},
        {"-m", "", "in"},
        {"-m"},
        {""},
        {"--files-from", "list.txt"},             // BMP_FOLDER is needed
        {"--files-from", "list.txt", "in", "out"}, // and is the only folder
        {"--files-from", "list.txt", "-m", "*.png", "out"},
        {"--files-from", "", "out"},
        {"-r", "--files-from", "list.txt", "out"}, // a list is not a tree
        {"-r", "-m", "*.png;sub/*.png", "in"},     // masks match names in every folder
        {"-r", "-m", "/abs/*.png", "in"},
    };
    for (const QStringList& args : bad) {
        const CliParse parse = Parse(args);
        EXPECT_FALSE(parse.options) << args.join(' ').toStdString();
        EXPECT_FALSE(parse.error.isEmpty()) << args.join(' ').toStdString();
    }
}

// Paths keep the bytes they were given: "out\xe4" and "out\xf6" are two
// folders, and neither is "out" with a replacement character. Masks match
// names as shown, so theirs become replacement characters.
TEST(CliOptions, PathArgumentsKeepTheirBytes)
{
    // CliArguments builds the arguments from std::string, so bytes that are not valid UTF-8 reach
    // the parser without first going through QString.
    const auto parse = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "vexelto-cli");
        return ParseCliArguments(CliArguments(arguments));
    };
    const CliParse folders = parse({"-m", "caf\xe9*", "src\xf6", "out\xff\x1b]0;x\x07"});
    ASSERT_TRUE(folders.options) << folders.error.toStdString();
    EXPECT_EQ(folders.options->pngFolder, "src\xf6");
    EXPECT_EQ(folders.options->bmpFolder, "out\xff\x1b]0;x\x07");
    EXPECT_EQ(folders.options->masks, QStringLiteral("caf\uFFFD*"));

    const CliParse list = parse({"--files-from", "l\xe4st", "out\xe4"});
    ASSERT_TRUE(list.options) << list.error.toStdString();
    EXPECT_EQ(list.options->filesFrom, "l\xe4st");
    EXPECT_EQ(list.options->bmpFolder, "out\xe4");
}

// A list written on Windows works; a CR anywhere else belongs to a name.
TEST(FileList, LinesNulsAndCrLf)
{
    using Paths = std::vector<std::string>;
    // A CR LF pair is removed only when every line break in the text is CR LF. Otherwise a CR
    // stays part of the name, and a CR inside a name is always kept. Empty lines give no path.
    const struct {
        std::string text;
        bool nullSeparated;
        Paths paths;
    } cases[] = {
        {"a.png\nb c.png\n\n", false, {"a.png", "b c.png"}},
        {"a.png\r\nb.png\r\n\r\nc.png", false, {"a.png", "b.png", "c.png"}},
        {"a.png\r\nb.png\n", false, {"a.png\r", "b.png"}}, // not every break is CR LF: the CR stays
        {"odd\r.png\r\n", false, {"odd\r.png"}},
        {std::string("a\nb\0c\r\n\0", 9), true, {"a\nb", "c\r\n"}},
    };
    // The length 9 also takes in the literal's own closing NUL. The text therefore ends with an
    // empty field, which the split drops. With NUL separators, LF and CR are ordinary bytes of a
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(SplitFileList(c.text, c.nullSeparated), c.paths) << c.text;
}

TEST(CliOptions, ByteCountsAndColours)
{
    // The suffixes count in powers of 1024, for example 3k = 3 × 1024 = 3072. A minus sign and the
    // suffix T are rejected.
    EXPECT_EQ(ParseByteCount("1"), 1u);
    EXPECT_EQ(ParseByteCount("3k"), 3072u);
    EXPECT_EQ(ParseByteCount("2G"), std::uint64_t{2} << 30);
    EXPECT_FALSE(ParseByteCount("-1"));
    EXPECT_FALSE(ParseByteCount("1T"));
    // A colour must start with '#'. Pure blue lands in the high byte, as 0xFF0000.
    EXPECT_EQ(ParseColor("#0000ff"), 0xFF0000u);
    EXPECT_FALSE(ParseColor("0000ff"));
}

TEST(CliOptions, HelpAndVersionWinOverMissingFolders)
{
    // Help and version are returned as actions even when no folder is given.
    EXPECT_EQ(Parse({"--help"}).options->action, CliOptions::Action::ShowHelp);
    EXPECT_EQ(Parse({"-h"}).options->action, CliOptions::Action::ShowHelp);
    EXPECT_EQ(Parse({"--version"}).options->action, CliOptions::Action::ShowVersion);
}

} // namespace
