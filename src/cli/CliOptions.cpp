/*
 * Turns the program's command-line words into a CliOptions value or a single error text, and holds
 * the usage text of vexelto-cli. CliArguments makes the native byte arguments into QStrings;
 * ParseCliArguments registers the value options from one table and the yes/no flags from another
 * with QCommandLineParser, then fills a fresh CliOptions in a fixed order: value options in table
 * order, then flags, then checks of option combinations, then the folders. --help or --version
 * stops before any value is checked. The first error ends the parse, and options are handed back
 * only when there is none.
 */
#include "cli/CliOptions.h"

#include "engine/FileCollection.h"
#include "platform/NativePath.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <functional>
#include <utility>

namespace vexelto {

namespace {

// Upper bound for --jobs, used both in the range check and in the text of its error.
constexpr unsigned maxJobs = 1024;

// The value comes first in the message and the option second, the reverse of the parameter order.
QString Invalid(const QString& option, const QString& value, const QString& expected)
{
    return QStringLiteral("invalid value '%1' for %2 (expected %3)").arg(value, option, expected);
}

} // namespace

// Accepts exactly "#" followed by six hex digits of either case and returns the colour as
// 0x00BBGGRR. For example, "#FF8000" gives rgb 0xFF8000, so red 0xFF, green 0x80 and blue 0x00,
// and the result is 0x000080FF. A missing "#", three digits or surrounding spaces give nullopt.
std::optional<std::uint32_t> ParseColor(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::uint32_t rgb = match.captured(1).toUInt(nullptr, 16);
    const std::uint32_t red = rgb >> 16, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    return (blue << 16) | (green << 8) | red;
}

// A positive count with an optional K, M or G suffix in any case, taken as a binary multiple: "2G"
// is 2 << 30 = 2147483648 and "512k" is 524288. Zero is refused, as is anything else the pattern
// does not match, such as "1.5G" or "10 M".
std::optional<std::uint64_t> ParseByteCount(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,19})([KkMmGg]?)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const std::uint64_t number = match.captured(1).toULongLong(&ok);
    if (!ok || number == 0)
        return std::nullopt;
    const QString unit = match.captured(2).toUpper();
    // Without a suffix the shift is 0, so the number is taken as plain bytes.
    const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
    // Checked before shifting so that no high bits are lost. For example, 17179869184G is 2^34,
    // which is larger than UINT64_MAX >> 30 (2^34 − 1), so it is refused.
    if (number > (UINT64_MAX >> shift))
        return std::nullopt;
    return number << shift;
}

namespace {

// An option with a value: how the value is stored, or why it is refused.
struct ValueOption {
    QCommandLineOption option;
    // Returns the error text, or an empty string on success. Several lambdas write into the
    // options before they check the value, but ParseCliArguments drops the options whenever an
    // error is returned.
    std::function<QString(const QString& value, CliOptions& options)> apply; // the error, or empty
};

// Matches the value exactly and with case against each name, and the first match wins. When
// nothing matches, into is left unchanged and the error names the accepted values.
template <typename T>
QString Pick(const QString& value, std::initializer_list<std::pair<const char*, T>> choices, T& into,
             const char* option, const char* expected)
{
    for (const auto& [name, choice] : choices)
        if (value == QLatin1String(name)) {
            into = choice;
            return QString();
        }
    return Invalid(option, value, expected);
}

// The order of this list is the order in which values are applied, whatever their order on the
// command line. This means "--format rgb555 -d 16" works: --depth has already set pf16bit when
// --format is checked.
QList<ValueOption> ValueOptions()
{
    using imaging::PixelFormat;
    return {
        {{{"m", "masks"}, {}, "MASKS"},
         [](const QString& v, CliOptions& o) {
             // Names are matched as shown, with replacement characters.
             o.masks = DisplayText(v);
             // The mask text is stored even when it is empty, but an empty list is then refused.
             return v.isEmpty() ? QStringLiteral("the mask list is empty") : QString();
         }},
        {{{"b", "background"}, {}, "COLOR"},
         [](const QString& v, CliOptions& o) {
             const auto color = ParseColor(v);
             // On a bad colour the existing background is kept, and the error is returned.
             o.background = color.value_or(o.background);
             return color ? QString() : Invalid("--background", v, "#RRGGBB");
         }},
        {{{"d", "depth"}, {}, "BITS"},
         [](const QString& v, CliOptions& o) {
             return Pick(v,
                         {{"1", PixelFormat::pf1bit}, {"4", PixelFormat::pf4bit}, {"8", PixelFormat::pf8bit},
                          {"16", PixelFormat::pf16bit}, {"24", PixelFormat::pf24bit}, {"32", PixelFormat::pf32bit}},
                         o.format, "--depth", "1, 4, 8, 16, 24 or 32");
         }},
        // These two refine --depth, so they stand after it: values are taken in this order.
        {{"format", {}, "LAYOUT"},
         [](const QString& v, CliOptions& o) {
             // The format must already be pf16bit, which among these options only --depth 16 sets.
             // --format rgb555 then moves it to pf15bit.
             if (o.format != PixelFormat::pf16bit)
                 return QStringLiteral("--format needs --depth 16");
             return Pick(v, {{"rgb565", PixelFormat::pf16bit}, {"rgb555", PixelFormat::pf15bit}}, o.format, "--format",
                         "rgb565 or rgb555");
         }},
        {{"alpha", {}, "MODE"},
         [](const QString& v, CliOptions& o) {
             const QString error = Pick(v, {{"composite", imaging::Alpha::Composite}, {"keep", imaging::Alpha::Keep}},
                                        o.alpha, "--alpha", "composite or keep");
             // Only keep is tied to a depth, and it is checked against the format left by --depth
             // and --format. "--depth 16 --alpha keep" is therefore refused, while composite is
             // accepted at any depth.
             if (error.isEmpty() && o.alpha == imaging::Alpha::Keep && o.format != PixelFormat::pf32bit)
                 return QStringLiteral("--alpha keep needs --depth 32");
             return error;
         }},
        {{{"j", "jobs"}, {}, "N"},
         [](const QString& v, CliOptions& o) {
             bool ok = false;
             // A value that is not a number leaves ok false; "0" and "2000" are out of range. Both
             // give the same "1 to 1024" message.
             o.jobs = v.toUInt(&ok);
             return ok && o.jobs >= 1 && o.jobs <= maxJobs ? QString()
                                                             : Invalid("--jobs", v, QStringLiteral("1 to %1").arg(maxJobs));
         }},
        {{"dither", {}, "KIND"},
         [](const QString& v, CliOptions& o) {
             return Pick(v, {{"fs", imaging::Dither::FloydSteinberg}, {"none", imaging::Dither::None}}, o.dither,
                         "--dither", "fs or none");
         }},
        {{"max-memory", {}, "BYTES"},
         [](const QString& v, CliOptions& o) {
             const auto bytes = ParseByteCount(v);
             o.maxMemory = bytes.value_or(o.maxMemory);
             return bytes ? QString() : Invalid("--max-memory", v, "a number of bytes, K, M or G");
         }},
        {{"lang", {}, "CODE"}, [](const QString& v, CliOptions& o) { o.language = v; return QString(); }},
        {{"files-from", {}, "FILE"},
         [](const QString& v, CliOptions& o) {
             // An empty name is refused. Any other text, such as "-", is stored as bytes for the
             // reader of the list.
             o.filesFrom = ExactBytes(v);
             return v.isEmpty() ? QStringLiteral("--files-from needs a file name, or - for standard input") : QString();
         }},
    };
}

// The positional arguments: PNG_FOLDER [BMP_FOLDER], or BMP_FOLDER alone
// after --files-from.
QString TakeFolders(const QStringList& folders, CliOptions& options)
{
    const bool fromList = !options.filesFrom.empty();
    // A file list replaces PNG_FOLDER, so only BMP_FOLDER may follow it.
    const qsizetype most = fromList ? 1 : 2;
    if (folders.isEmpty())
        return fromList ? QStringLiteral("missing BMP_FOLDER") : QStringLiteral("missing PNG_FOLDER");
    if (folders.size() > most)
        return QStringLiteral("too many arguments: '%1'").arg(folders.at(most));
    if (fromList) {
        options.bmpFolder = ExactBytes(folders.at(0));
        return options.bmpFolder.empty() ? QStringLiteral("BMP_FOLDER is empty") : QString();
    }
    options.pngFolder = ExactBytes(folders.at(0));
    // value(1) returns an empty string when only PNG_FOLDER was given, so bmpFolder then stays
    // empty.
    options.bmpFolder = ExactBytes(folders.value(1));
    return options.pngFolder.empty() ? QStringLiteral("PNG_FOLDER is empty") : QString();
}

// Why --recursive cannot be used as asked, or empty.
QString RecursiveUsageError(const CliOptions& options)
{
    // A file list names its files directly, so there is no tree to search.
    if (!options.filesFrom.empty())
        return QStringLiteral("--recursive cannot be used with --files-from");
    for (const QString& item : SplitMaskList(options.masks))
        if (!QuotedName(item) && item.contains(u'/'))
            return QStringLiteral("with --recursive, masks match file names only: '%1' names a folder").arg(item);
    return QString();
}

} // namespace

QStringList CliArguments(const std::vector<std::string>& nativeArguments)
{
    QStringList arguments;
    // Every native argument becomes one QString through ExactText, in the same order.
    for (const std::string& argument : nativeArguments)
        arguments << ExactText(argument);
    return arguments;
}

CliParse ParseCliArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // A cluster of single-dash letters such as "-ry" is read as -r -y, so long options need two
    // dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QList<ValueOption> valueOptions = ValueOptions();
    for (const ValueOption& v : valueOptions)
        parser.addOption(v.option);
    // Each flag is paired with a pointer to its bool member, so registering and reading the flags
    // share this one table.
    const std::pair<QCommandLineOption, bool CliOptions::*> flags[] = {
        {QCommandLineOption(QStringList{"y", "yes"}), &CliOptions::yes},
        {QCommandLineOption("keep-going"), &CliOptions::keepGoing},
        {QCommandLineOption(QStringList{"q", "quiet"}), &CliOptions::quiet},
        {QCommandLineOption(QStringList{"0", "null"}), &CliOptions::nullSeparated},
        {QCommandLineOption(QStringList{"r", "recursive"}), &CliOptions::recursive},
        {QCommandLineOption("newer"), &CliOptions::newer},
        {QCommandLineOption(QStringList{"n", "dry-run"}), &CliOptions::dryRun},
        {QCommandLineOption("top-down"), &CliOptions::topDown},
    };
    for (const auto& [option, field] : flags)
        parser.addOption(option);
    const QCommandLineOption version("version");
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOptions({version, help});

    CliParse result;
    // Unknown options and value options given without a value end up here. No options are returned
    // in that case.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    CliOptions options;
    // --help wins when both are given. This check runs before any value is checked, so "--help
    // --jobs 0" still shows the help.
    if (parser.isSet(help) || parser.isSet(version)) {
        options.action = parser.isSet(help) ? CliOptions::Action::ShowHelp : CliOptions::Action::ShowVersion;
        result.options = options;
        return result;
    }
    // Values are applied in table order, and the first refused value ends the parse.
    for (const ValueOption& v : valueOptions) {
        if (!parser.isSet(v.option))
            continue;
        result.error = v.apply(parser.value(v.option), options);
        if (!result.error.isEmpty())
            return result;
    }
    // Flags are set after the value options but before the combination checks, which read
    // recursive and filesFrom.
    for (const auto& [option, field] : flags)
        options.*field = parser.isSet(option);
    // The check asks the parser whether --masks was given, because the stored mask text alone
    // cannot tell a given value from the default.
    if (!options.filesFrom.empty() && parser.isSet(QStringLiteral("masks")))
        result.error = QStringLiteral("--masks cannot be used with --files-from");
    else if (options.recursive)
        result.error = RecursiveUsageError(options);
    // Folders are examined only when no earlier check has failed, so only one error is reported.
    if (result.error.isEmpty())
        result.error = TakeFolders(parser.positionalArguments(), options);
    // Options written by a lambda that later failed never reach the caller.
    if (result.error.isEmpty())
        result.options = options;
    return result;
}

QString CliHelpText()
{
    // "%SubDir%" is part of the text as written; no arg() is applied to it.
    return QStringLiteral(
        "Usage: vexelto-cli [options] PNG_FOLDER [BMP_FOLDER]\n"
        "       vexelto-cli [options] --files-from FILE BMP_FOLDER\n"
        "Converts the PNG images in PNG_FOLDER that match the masks into BMP files in\n"
        "BMP_FOLDER (default: PNG_FOLDER). \"%SubDir%\" in BMP_FOLDER stands for the last\n"
        "component of PNG_FOLDER. Existing BMP files are overwritten (with --newer,\n"
        "only those older than their PNG file).\n"
        "With --files-from, converts exactly the files listed in FILE into BMP_FOLDER;\n"
        "\"%SubDir%\" then stands for each file's own folder name.\n"
        "\n"
        "Options:\n"
        "  -m, --masks MASKS       file names or masks (* and ?, any letter case),\n"
        "                          separated by \";\" (default: *.png); a name in\n"
        "                          double quotes is taken exactly: \"a;b.png\"\n"
        "      --files-from FILE   convert the files listed in FILE (- for standard\n"
        "                          input), one path per line\n"
        "  -0, --null              paths in FILE end with a NUL byte, not a line break\n"
        "                          (as find -print0 writes them), and standard output\n"
        "                          is records for scripts (see Output below)\n"
        "  -r, --recursive         search the subfolders of PNG_FOLDER too, and write\n"
        "                          each BMP file into the same subfolder of BMP_FOLDER\n"
        "                          (made when needed); links to folders are not\n"
        "                          followed, other mounted file systems not entered\n"
        "      --newer             convert only images whose BMP file is missing or\n"
        "                          older than the PNG file\n"
        "  -n, --dry-run           list what would be written, and why, without\n"
        "                          writing anything or making folders\n"
        "  -b, --background COLOR  colour under transparent pixels, #RRGGBB\n"
        "                          (default: #808080)\n"
        "  -d, --depth BITS        bits per pixel of the BMP files (default: 24):\n"
        "                          1 black and white, 4 or 8 a palette of 16 or 256\n"
        "                          colours made for the picture, 16 RGB565 (see\n"
        "                          --format), 24, or 32 (the fourth byte 255)\n"
        "      --format rgb565|rgb555\n"
        "                          16-bit layout: R5G6B5 with bit masks (default), or\n"
        "                          X1R5G5B5, the plain 16-bit BMP\n"
        "      --alpha composite|keep\n"
        "                          32 bits: draw the picture over the background\n"
        "                          (default), or keep its alpha (BITMAPV5HEADER)\n"
        "      --top-down          store the rows top first (a negative height)\n"
        "  -j, --jobs N            images converted at the same time\n"
        "                          (default: the number of processor cores)\n"
        "      --dither fs|none    dithering of 1-, 4-, 8- and 16-bit images:\n"
        "                          Floyd-Steinberg or none (default: fs); for 1 bit,\n"
        "                          none is a threshold at half brightness\n"
        "  -y, --yes               create a missing BMP_FOLDER without asking\n"
        "      --keep-going        report a file that fails and go on with the next\n"
        "      --lang CODE         language of the messages, such as de or en\n"
        "      --max-memory BYTES  memory for all images in work together; K, M and G\n"
        "                          suffixes allowed (default: 2G); an image holds a\n"
        "                          few rows, at 4 and 8 bits also colour tables and\n"
        "                          the picture if small (16M) or interlaced\n"
        "  -q, --quiet             print errors and warnings only\n"
        "      --version           print the version and exit\n"
        "  -h, --help              print this help and exit\n"
        "\n"
        "A file whose BMP file would replace one made from another file of the run,\n"
        "or a file of the run itself, is not written. A file of the list that is not\n"
        "there fails like a file that cannot be read.\n"
        "\n"
        "Output: \"Converting: PNG\" on standard output for each file once it is\n"
        "written (on a terminal a progress bar on standard error instead), then the\n"
        "counts; files skipped or failed, and where a run stopped, on standard error.\n"
        "In names, backslashes, control characters and bytes that are not UTF-8 are\n"
        "printed as escapes: \\\\, \\n, \\r, \\t, \\033, \\xff. With -0, standard output\n"
        "holds records instead, each field ending with a NUL byte, names as their\n"
        "raw bytes and keys the same in every language: one per file in list order\n"
        "once its outcome is known (converted PNG BMP, up-to-date PNG BMP, skipped\n"
        "PNG, failed PNG), then summary converted=N up-to-date=N skipped=N failed=N\n"
        "not-reached=N; with -n, would-convert PNG BMP WHY (missing, older or\n"
        "replaced) for the files to write, and summary would-convert=N up-to-date=N\n"
        "skipped=N failed=N.\n"
        "\n"
        "Exit status: 0 all files converted or none matched, 1 a file failed or was\n"
        "not written, a folder could not be read, or BMP_FOLDER could not be made,\n"
        "2 wrong usage, 130 interrupted.\n"
        "\n"
        "Examples:\n"
        "  vexelto-cli -r -y assets build/bmp\n"
        "      converts assets/ui/icon.png into build/bmp/ui/icon.bmp, and so on for\n"
        "      the whole tree\n"
        "  vexelto-cli -r --newer assets build/bmp\n"
        "      afterwards: converts only the images changed since their BMP files\n"
        "  vexelto-cli -n -r --newer assets build/bmp\n"
        "      lists what the run above would write, and why\n"
        "  vexelto-cli -d 1 --dither none -y art epaper\n"
        "      black and white, a threshold at half brightness\n"
        "  vexelto-cli -d 4 art out\n"
        "      16 colours made for each picture\n"
        "  vexelto-cli -d 16 --format rgb555 art panel\n"
        "      X1R5G5B5 for a display (the default 16-bit layout is RGB565)\n"
        "  vexelto-cli -d 32 --alpha keep art sprites\n"
        "      alpha kept, not drawn over the background\n"
        "  vexelto-cli -d 16 --top-down art panel\n"
        "      RGB565, rows top first\n");
}

} // namespace vexelto
