#include "app/InfoOptions.h"

#include "platform/BuildInfo.h"
#include "platform/ProgramLocations.h"
#include "platform/Terminal.h"
#include "support/VersionInfo.h"

namespace vexelto {
namespace {

const char* const HelpText =
    "Usage: %1 [options]\n"
    "Converts PNG images into BMP files.\n"
    "\n"
    "Options (names may be abbreviated, and written with / instead of -):\n"
    "  -lang:CODE, --lang=CODE  user-interface language, such as de or en\n"
    "  -ini:PATH,  --ini=PATH   where the language settings file lies;\n"
    "                           a path ending in \"/\" names a folder\n"
    "  -portable,  --portable   look for the language settings file beside\n"
    "                           the program\n"
    "  -h, --help               show this help and exit\n"
    "  --version                show the version and exit\n";

QString versionText(const QString& programName)
{
    TFileVersionInfo info;
    ReadFileVersionInfo(RunningExecutablePath(), info);
    // Three parts, as vexelto-cli and the info box show it.
    const QString version = info.Version.isEmpty() ? QString::fromLatin1(build::Version)
                                                   : info.Version.section(u'.', 0, 2);
    QString text = programName + ' ' + version + '\n';
    if (!info.Copyright.isEmpty())
        text += info.Copyright + '\n';
    return text;
}

} // namespace

bool HandleInfoOption(const QStringList& arguments, QTextStream& out)
{
    // Falls back to "vexelto" when the program name is empty.
    const QString program = ProgramName().isEmpty() ? QStringLiteral("vexelto") : ProgramName();
    for (const QString& argument : arguments) {
        // Anything after "--" is not an option, so "-- --help" prints nothing and the program
        // starts normally.
        if (argument == "--")
            break;
        // The first match wins: "--help --version" prints only the help. Only these exact
        // spellings are recognised here.
        if (argument == "--help" || argument == "-h") {
            out << QString::fromLatin1(HelpText).arg(program);
            return true;
        }
        if (argument == "--version") {
            out << versionText(program);
            return true;
        }
    }
    return false;
}

bool HandleInfoOption(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to skip argv[0], the program path.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString text;
    QTextStream out(&text);
    if (!HandleInfoOption(arguments, out))
        return false;
    // The stream is flushed so that text holds everything written before it is copied out.
    out.flush();
    // The console is used only after an option matched, so a normal start never touches it.
    UseStartingConsole();
    WriteOut(stdout, text.toStdString());
    return true;
}

} // namespace vexelto
