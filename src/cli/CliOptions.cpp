#include "cli/CliOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace vexelto {

namespace {

constexpr unsigned maxJobs = 1024;

QString Invalid(const QString& option, const QString& value, const QString& expected)
{
    return QStringLiteral("invalid value '%1' for %2 (expected %3)").arg(value, option, expected);
}

} // namespace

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
    const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
    if (number > (UINT64_MAX >> shift))
        return std::nullopt;
    return number << shift;
}

CliParse ParseCliArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption masks({"m", "masks"}, {}, "MASKS");
    const QCommandLineOption background({"b", "background"}, {}, "COLOR");
    const QCommandLineOption depth({"d", "depth"}, {}, "BITS");
    const QCommandLineOption jobs({"j", "jobs"}, {}, "N");
    const QCommandLineOption dither("dither", {}, "KIND");
    const QCommandLineOption yes(QStringList{"y", "yes"});
    const QCommandLineOption keepGoing("keep-going");
    const QCommandLineOption lang("lang", {}, "CODE");
    const QCommandLineOption maxMemory("max-memory", {}, "BYTES");
    const QCommandLineOption quiet(QStringList{"q", "quiet"});
    const QCommandLineOption version("version");
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOptions({masks, background, depth, jobs, dither, yes, keepGoing, lang, maxMemory, quiet,
                       version, help});

    CliParse result;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    CliOptions options;
    if (parser.isSet(help)) {
        options.action = CliOptions::Action::ShowHelp;
        result.options = options;
        return result;
    }
    if (parser.isSet(version)) {
        options.action = CliOptions::Action::ShowVersion;
        result.options = options;
        return result;
    }

    if (parser.isSet(masks)) {
        options.masks = parser.value(masks);
        if (options.masks.isEmpty()) {
            result.error = QStringLiteral("the mask list is empty");
            return result;
        }
    }
    if (parser.isSet(background)) {
        const auto color = ParseColor(parser.value(background));
        if (!color) {
            result.error = Invalid("--background", parser.value(background), "#RRGGBB");
            return result;
        }
        options.background = *color;
    }
    if (parser.isSet(depth)) {
        const QString bits = parser.value(depth);
        if (bits == u"8")
            options.format = imaging::PixelFormat::pf8bit;
        else if (bits == u"24")
            options.format = imaging::PixelFormat::pf24bit;
        else if (bits == u"32")
            options.format = imaging::PixelFormat::pf32bit;
        else {
            result.error = Invalid("--depth", bits, "8, 24 or 32");
            return result;
        }
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        const uint n = parser.value(jobs).toUInt(&ok);
        if (!ok || n == 0 || n > maxJobs) {
            result.error = Invalid("--jobs", parser.value(jobs), QStringLiteral("1 to %1").arg(maxJobs));
            return result;
        }
        options.jobs = n;
    }
    if (parser.isSet(dither)) {
        const QString kind = parser.value(dither);
        if (kind == u"fs")
            options.dither = imaging::Dither::FloydSteinberg;
        else if (kind == u"none")
            options.dither = imaging::Dither::None;
        else {
            result.error = Invalid("--dither", kind, "fs or none");
            return result;
        }
    }
    if (parser.isSet(maxMemory)) {
        const auto bytes = ParseByteCount(parser.value(maxMemory));
        if (!bytes) {
            result.error = Invalid("--max-memory", parser.value(maxMemory), "a number of bytes, K, M or G");
            return result;
        }
        options.maxMemory = *bytes;
    }
    options.language = parser.value(lang);
    options.yes = parser.isSet(yes);
    options.keepGoing = parser.isSet(keepGoing);
    options.quiet = parser.isSet(quiet);

    const QStringList folders = parser.positionalArguments();
    if (folders.isEmpty()) {
        result.error = QStringLiteral("missing PNG_FOLDER");
        return result;
    }
    if (folders.size() > 2) {
        result.error = QStringLiteral("too many arguments: '%1'").arg(folders.at(2));
        return result;
    }
    options.pngFolder = folders.at(0);
    options.bmpFolder = folders.size() > 1 ? folders.at(1) : QString();
    if (options.pngFolder.isEmpty()) {
        result.error = QStringLiteral("PNG_FOLDER is empty");
        return result;
    }
    result.options = options;
    return result;
}

QString CliHelpText()
{
    return QStringLiteral(
        "Usage: vexelto-cli [options] PNG_FOLDER [BMP_FOLDER]\n"
        "Converts the PNG images in PNG_FOLDER that match the masks into BMP files in\n"
        "BMP_FOLDER (default: PNG_FOLDER). \"%SubDir%\" in BMP_FOLDER stands for the last\n"
        "component of PNG_FOLDER. Existing BMP files are overwritten.\n"
        "\n"
        "Options:\n"
        "  -m, --masks MASKS       file names or masks (* and ?, any letter case),\n"
        "                          separated by \";\" (default: *.png)\n"
        "  -b, --background COLOR  colour under transparent pixels, #RRGGBB\n"
        "                          (default: #808080)\n"
        "  -d, --depth 8|24|32     bits per pixel of the BMP files (default: 24)\n"
        "  -j, --jobs N            images converted at the same time\n"
        "                          (default: the number of processor cores)\n"
        "      --dither fs|none    dithering of 8-bit images: Floyd-Steinberg or none\n"
        "                          (default: fs)\n"
        "  -y, --yes               create a missing BMP_FOLDER without asking\n"
        "      --keep-going        report a file that fails and go on with the next\n"
        "      --lang CODE         language of the messages, such as de or en\n"
        "      --max-memory BYTES  memory for all images in work together; K, M and G\n"
        "                          suffixes allowed (default: 2G)\n"
        "  -q, --quiet             print errors and warnings only\n"
        "      --version           print the version and exit\n"
        "  -h, --help              print this help and exit\n"
        "\n"
        "Exit status: 0 all files converted or none matched, 1 a file failed or\n"
        "BMP_FOLDER could not be made, 2 wrong usage, 130 interrupted.\n");
}

} // namespace vexelto
