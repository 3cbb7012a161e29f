/*
 * Chooses the language for the program's texts and the settings file that may store it.
 * InitTranslation fixes the settings file, registers the text domains, then SelectLanguage takes
 * the code from the command line, else from that file's Language/LangID entry, else from the
 * user-interface language id, and records it. ParseCommandLineOptions reads lang, ini and portable
 * options, written with "-", "/" or GNU long forms; an ini or portable path moves the settings
 * file through MovedSettingsFile. The chosen code, the settings file and the stored arguments live
 * in one function-local static Selection shared by these functions.
 */
#include "localization/LanguageSelection.h"

#include "localization/Translation.h"
#include "platform/ProgramLocations.h"
#include "platform/UiLanguage.h"
#include "support/IniFile.h"
#include "support/Placeholders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace vexelto {
namespace {

struct Selection {
    QString settingsFile;
    QString code;
    QStringList storedArguments;
};

Selection& selection()
{
    // Constructed on first use; every getter and setter below reads or writes this one instance.
    static Selection s;
    return s;
}

QChar delimiter(PathStyle style)
{
    return PathDelimiter(style);
}

// Everything up to and including the last delimiter (on Windows also a
// drive colon); empty when there is none.
QString folderPart(const QString& path, PathStyle style)
{
    // Without a delimiter lastIndexOf gives -1, so at + 1 is 0 and the part is empty; in Windows
    // style "C:a.cfg" gives "C:".
    qsizetype at = path.lastIndexOf(delimiter(style));
    if (style == PathStyle::Windows)
        at = std::max(at, path.lastIndexOf(':'));
    return path.left(at + 1);
}

QString fileNamePart(const QString& path, PathStyle style)
{
    return path.mid(folderPart(path, style).size());
}

// The path made absolute against the current folder, "." and ".."
// components resolved.
QString absoluteAgainst(const QString& path, const QString& currentDir, PathStyle style)
{
    const QChar d = delimiter(style);
    const QString joined = AppendPathDelimiter(currentDir, style) + path;
    QStringList parts;
    const QStringList pieces = joined.split(d);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        // A "." is dropped unless it is the first piece, and ".." removes the previous piece only
        // while more than one is kept, so the leading empty piece of "/" survives: "/x/a/../b"
        // gives "/x/b".
        if (piece == "." && i > 0)
            continue;
        if (piece == ".." && parts.size() > 1) {
            parts.removeLast();
            continue;
        }
        parts << piece;
    }
    return parts.join(d);
}

bool isRelativeVendorPath(const QString& path)
{
#ifdef Q_OS_WIN
    // Absolute on Windows means a leading backslash or a drive colon at index 1, as in "C:\x".
    return !(path.startsWith('\\') || (path.size() > 1 && path.at(1) == ':'));
#else
    return !path.startsWith('/');
#endif
}

// One option argument with its "/" or "-" removed; GNU long forms
// ("--lang=de", "--lang de") are read like "-lang:de".
struct OptionText {
    QString text;
    bool isOption = false;
    bool endOfOptions = false;
};

OptionText optionText(const QStringList& arguments, qsizetype& i)
{
    const QString& argument = arguments.at(i);
    // A bare "--" ends option scanning; ParseCommandLineOptions stops at it.
    if (argument == "--")
        return {QString(), false, true};
    if (argument.startsWith("--")) {
        QString s = argument.mid(2);
        // "--ini=x.cfg" becomes "ini:x.cfg". With no ':' and a name matching lang or ini, the next
        // argument becomes the value and i is advanced past it, so "--lang de" gives "lang:de" and
        // "de" is not scanned again.
        const qsizetype equals = s.indexOf('=');
        if (equals >= 0 && !s.left(equals).contains(':'))
            s[equals] = ':';
        else if (!s.contains(':') && i + 1 < arguments.size()
                 && (MatchOption(s, "lang") || MatchOption(s, "ini")))
            s += ':' + arguments.at(++i);
        return {s, true, false};
    }
    // Single-dash or slash forms only lose their first character; any other argument yields a
    // non-option and is skipped.
    if (argument.startsWith('/') || argument.startsWith('-'))
        return {argument.mid(1), true, false};
    return {};
}

QString readLanguageFromFile(const QString& file)
{
    // Only the first two characters are kept ("de_AT" gives "de"); a missing entry gives an empty
    // code.
    return TIniFile(file).ReadString("Language", "LangID", QString()).left(2);
}

} // namespace

QStringList ProgramTextDomains()
{
    return {QStringLiteral("formkit"), QStringLiteral("units")};
}

void InitTranslation(const QString& vendorPath, const QString& settingsFileName,
                     const QStringList& domains)
{
    InitTranslation(vendorPath, settingsFileName, domains, CommandLineArguments());
}

void InitTranslation(const QString& vendorPath, const QString& settingsFileName,
                     const QStringList& domains, const QStringList& arguments)
{
    // Without a name the settings file is the program name plus ".cfg".
    const QString fileName = settingsFileName.isEmpty() ? ProgramName() + ".cfg" : settingsFileName;
    QString base = vendorPath;
    // A relative vendor path is placed under the application-data folder and also set as vendor
    // folder; an absolute one is used unchanged.
    if (isRelativeVendorPath(vendorPath)) {
        base = AppendPathDelimiter(SpecialFolderPath(CSIDL_APPDATA)) + vendorPath;
        SetVendorFolder(vendorPath);
    }
    SetLanguageSettingsFile(AppendPathDelimiter(base) + fileName);
    for (const QString& domain : domains)
        AddResourceStringDomain(domain);
    // Domains are registered before UseLanguage, so the chosen language covers them too.
    UseLanguage(SelectLanguage(arguments));
}

QStringList CommandLineArguments()
{
    // With a Qt application the arguments come from it, program name dropped; otherwise from
    // SetCommandLineArguments.
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    return selection().storedArguments;
}

void SetCommandLineArguments(const QStringList& arguments)
{
    selection().storedArguments = arguments;
}

QString SelectLanguage(const QStringList& arguments)
{
    QString code = ScanCommandLine(arguments);
    if (code.isEmpty())
        code = UiLanguageCode();
    selection().code = code;
    return code;
}

QString ScanCommandLine(const QStringList& arguments)
{
    const CommandLineOptions options = ParseCommandLineOptions(
        arguments, [](const QString& text) { return ExpandPlaceholders(text); }, ProgramDir());
    // The settings file is moved before it is read, so the LangID lookup below reads the file an
    // ini or portable option points to.
    if (!options.settingPath.isEmpty()) {
        // Qt gives the current folder with "/"; the path it is joined to has
        // the system's own separators.
        const QString currentDir = QDir::toNativeSeparators(QDir::currentPath());
        SetLanguageSettingsFile(MovedSettingsFile(LanguageSettingsFile(), options.settingPath,
                                                  options.portable, {ProgramDir(), currentDir}));
    }
    if (!options.code.isEmpty())
        return options.code;
    return readLanguageFromFile(LanguageSettingsFile());
}

CommandLineOptions ParseCommandLineOptions(const QStringList& arguments,
                                           const std::function<QString(const QString&)>& expand,
                                           const QString& programDir)
{
    CommandLineOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const OptionText option = optionText(arguments, i);
        if (option.endOfOptions)
            break;
        if (!option.isOption)
            continue;
        QString s = option.text;
        // Later options override earlier ones. portable sets the path to the program folder only
        // when no ini came before it; an ini after it replaces that path.
        if (MatchOptionValue(s, "lang")) {
            options.code = s.left(2);
        } else if (MatchOptionValue(s, "ini")) {
            options.settingPath = expand(s);
        } else if (MatchOption(s, "portable")) {
            options.portable = true;
            if (options.settingPath.isEmpty())
                options.settingPath = programDir;
        }
    }
    return options;
}

QString MovedSettingsFile(const QString& settingsFile, const QString& settingPath, bool portable,
                          const SettingPathContext& context)
{
    const PathStyle style = context.style;
    const QChar d = delimiter(style);
    const QString defaultName = fileNamePart(settingsFile, style);
    const QString defaultFolder = folderPart(settingsFile, style);
    const QString& p = settingPath;
    // A path ending in the delimiter is a folder: the default file name is appended to it,
    // portable or not.
    if (p.endsWith(d))
        return p + defaultName;

    QString name = defaultName;
    // Only portable takes a file name from the path, with its extension replaced by ".cfg";
    // otherwise the default name stays.
    if (portable) {
        const QString given = fileNamePart(p, style);
        if (!given.isEmpty())
            name = ReplaceExtension(given, ".cfg", style);
    }
    QString folder;
    // An absolute path gives its own folder; a portable relative one is taken below programDir; a
    // non-portable relative one with a delimiter is resolved against the current folder, and
    // without one the default folder stays.
    if (IsAbsoluteSettingPath(p, style))
        folder = folderPart(p, style);
    else if (portable)
        folder = p.contains(d) ? folderPart(context.programDir + p, style) : context.programDir;
    else
        folder = p.contains(d) ? folderPart(absoluteAgainst(p, context.currentDir, style), style)
                               : defaultFolder;
    return AppendPathDelimiter(folder, style) + name;
}

QString UiLanguageCode()
{
    return LanguageIdToCode(UserInterfaceLanguageId());
}

QString LanguageIdToCode(quint16 languageId)
{
    static const QHash<quint16, const char*> codes = {
        {2, "bg"},  {5, "cs"},  {6, "da"},  {7, "de"},  {8, "el"},  {9, "en"},  {10, "es"},
        {11, "fi"}, {12, "fr"}, {14, "hu"}, {16, "it"}, {19, "nl"}, {20, "no"}, {21, "pl"},
        {22, "pt"}, {24, "ro"}, {25, "ru"}, {26, "hr"}, {27, "sk"}, {28, "sq"}, {29, "sv"},
        {31, "tr"}, {34, "uk"}, {36, "sl"}, {37, "et"}, {38, "lv"}, {39, "lt"},
    };
    // Only the low 10 bits are looked up: 0x0407 & 0x3ff = 7 gives "de"; an id not in the table
    // gives an empty code.
    return QString::fromLatin1(codes.value(languageId & 0x3ff, ""));
}

bool MatchOption(const QString& argument, const QString& optionName)
{
    // The lower-cased argument may abbreviate the name: "L", "la" and "LANG" match "lang", an
    // empty argument matches as well, and one longer than the name never does.
    return argument.size() <= optionName.size()
           && argument.toLower() == optionName.left(argument.size());
}

bool MatchOptionValue(QString& argument, const QString& optionName)
{
    const qsizetype colon = argument.indexOf(':');
    // On a match the name and colon are removed, leaving the value: "la:de_AT" becomes "de_AT".
    if (colon < 0 || !MatchOption(argument.left(colon), optionName))
        return false;
    argument.remove(0, colon + 1);
    return true;
}

bool IsAbsoluteSettingPath(const QString& path, PathStyle style)
{
    // Windows style counts a leading backslash or a colon anywhere as absolute, so "C:x" counts
    // too.
    if (style == PathStyle::Windows)
        return !path.isEmpty() && (path.startsWith('\\') || path.contains(':'));
    return path.startsWith('/');
}

QString LanguageSettingsFile()
{
    return selection().settingsFile;
}

void SetLanguageSettingsFile(const QString& path)
{
    selection().settingsFile = path;
}

QString LanguageCode()
{
    return selection().code;
}

} // namespace vexelto
