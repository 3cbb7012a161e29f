#pragma once

#include "imaging/Imaging.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vexelto {

struct CliOptions {
    enum class Action { Convert, ShowHelp, ShowVersion };
    Action action = Action::Convert;
    QString pngFolder; // empty with filesFrom
    QString bmpFolder; // empty: the PNG folder
    QString masks = QStringLiteral("*.png");
    std::uint32_t background = 0x808080; // 0x00BBGGRR
    imaging::PixelFormat format = imaging::PixelFormat::pf24bit;
    imaging::Dither dither = imaging::Dither::FloydSteinberg;
    imaging::Alpha alpha = imaging::Alpha::Composite;
    bool topDown = false;
    unsigned jobs = 0; // 0: one per core
    std::uint64_t maxMemory = std::uint64_t{2} << 30;
    QString language; // empty: from the environment
    QString filesFrom;  // the file list to convert ("-": standard input); empty: the masks
    bool nullSeparated = false; // the list's paths end with NUL bytes, not line breaks
    bool yes = false;
    bool keepGoing = false;
    bool quiet = false;
    bool recursive = false; // the PNG folder's subfolders too, mirrored below the BMP folder
    bool newer = false;     // only images whose BMP file is missing or older
    bool dryRun = false;    // tell what would be written, write nothing
};

struct CliParse {
    std::optional<CliOptions> options;
    QString error; // why the arguments are unusable, when options is empty
};

// arguments[0] is the program name.
CliParse ParseCliArguments(const QStringList& arguments);

// "#RRGGBB" (letters in any case) as 0x00BBGGRR.
std::optional<std::uint32_t> ParseColor(const QString& text);

// A positive number of bytes, optionally followed by K, M or G (powers of 1024).
std::optional<std::uint64_t> ParseByteCount(const QString& text);

QString CliHelpText();

} // namespace vexelto
