// Arbitrary arguments (the input split at NUL bytes) through the options of
// vexelto-cli and the language options shared with the window (with the
// placement of the language settings file they decide, in both path styles),
// and arbitrary bytes as a --files-from list. Fails on a crash, a sanitizer
// report, a hang, or a result that breaks what the callers rely on.

#include "FuzzFiles.h"

#include "cli/CliOptions.h"
#include "cli/FileList.h"
#include "localization/LanguageSelection.h"
#include "platform/NativePath.h"
#include "support/Placeholders.h"

#include <QStringList>

using namespace vexelto;
using fuzzing::Fail;

namespace {

void CheckCliParse(const CliParse& parse)
{
    if (!parse.options) {
        if (parse.error.isEmpty())
            Fail(QStringLiteral("refused without a reason"));
        return;
    }
    const CliOptions& o = *parse.options;
    if (o.action != CliOptions::Action::Convert)
        return;
    if (o.filesFrom.empty() ? o.pngFolder.empty() : o.bmpFolder.empty())
        Fail(QStringLiteral("accepted without the folder it needs"));
    if (o.masks.isEmpty() || o.jobs > 1024 || o.maxMemory == 0)
        Fail(QStringLiteral("accepted an empty mask list, too many jobs or no memory"));
}

void CheckSettingsFile(const CommandLineOptions& options)
{
    if (options.code.size() > 2)
        Fail(QStringLiteral("a language code longer than two characters: ") + options.code);
    if (options.settingPath.isEmpty())
        return;
    const SettingPathContext contexts[] = {
        {QStringLiteral("/opt/vexelto/"), QStringLiteral("/home/ann/work"), PathStyle::Posix},
        {QStringLiteral("C:\\Tools\\"), QStringLiteral("D:\\Work"), PathStyle::Windows},
    };
    for (const SettingPathContext& context : contexts) {
        const QString defaultFile = context.style == PathStyle::Posix
                                        ? QStringLiteral("/home/ann/.config/Kestrelworks/vexelto.cfg")
                                        : QStringLiteral("C:\\Users\\ann\\AppData\\Roaming\\Kestrelworks\\vexelto.cfg");
        const QString moved = MovedSettingsFile(defaultFile, options.settingPath, options.portable, context);
        if (moved.endsWith(PathDelimiter(context.style)))
            Fail(QStringLiteral("the language settings file is a folder: ") + moved);
    }
}

void CheckFileList(const std::string& text, bool nullSeparated)
{
    const char separator = nullSeparated ? '\0' : '\n';
    for (const std::string& path : SplitFileList(text, nullSeparated))
        if (path.empty() || path.find(separator) != std::string::npos)
            Fail(QStringLiteral("a listed path is empty or holds its separator"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList arguments{QStringLiteral("vexelto-cli")};
    for (const QByteArray& argument : bytes.split('\0'))
        arguments.append(ExactText(argument.toStdString()));

    CheckCliParse(ParseCliArguments(arguments));
    const QStringList afterName = arguments.mid(1);
    CheckSettingsFile(ParseCommandLineOptions(
        afterName, [](const QString& text) { return ExpandPlaceholders(text); }, QStringLiteral("/opt/vexelto/")));
    CheckFileList(bytes.toStdString(), true);
    CheckFileList(bytes.toStdString(), false);
    return 0;
}
