#pragma once

#include "imaging/Imaging.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexelto {

struct CliOptions {
    enum class Action { Convert, ShowHelp, ShowVersion };
    Action action = Action::Convert;
    // Paths as the file system's bytes, exactly as given.
    std::string pngFolder; // empty with filesFrom
    std::string bmpFolder; // empty: the PNG folder
    QString masks = QStringLiteral("*.png");
    std::uint32_t background = 0x808080; // 0x00BBGGRR
    imaging::PixelFormat format = imaging::PixelFormat::pf24bit;
    imaging::Dither dither = imaging::Dither::FloydSteinberg;
    imaging::Alpha alpha = imaging::Alpha::Composite;
    bool topDown = false;
    unsigned jobs = 0; // 0: one per core
    std::uint64_t maxMemory = std::uint64_t{2} << 30;
    QString language; // empty: from the environment
    std::string filesFrom; // the file list to convert ("-": standard input); empty: the masks
    // The list's paths end with NUL bytes, not line breaks, and standard
    // output is records for scripts (raw bytes, fields ending with NUL).
    bool nullSeparated = false;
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

// The program's arguments (platform/CommandLine.h) as exact text
// (platform/NativePath.h), so that a path keeps every byte it was given.
QStringList CliArguments(const std::vector<std::string>& nativeArguments);

// arguments[0] is the program name; the others exact text (CliArguments).
CliParse ParseCliArguments(const QStringList& arguments);

// "#RRGGBB" (letters in any case) as 0x00BBGGRR.
std::optional<std::uint32_t> ParseColor(const QString& text);

// A positive number of bytes, optionally followed by K, M or G (powers of 1024).
std::optional<std::uint64_t> ParseByteCount(const QString& text);

QString CliHelpText();

} // namespace vexelto
