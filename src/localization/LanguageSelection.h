#pragma once

#include "support/PathUtils.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vexelto {

// The program's own text domains besides "default" and "dialogs".
QStringList ProgramTextDomains();

// Start-up entry of the language set-up: fixes VendorFolder and the language
// settings file, registers the built-in text domains, reads the command line
// and switches the translation facility to the chosen language. Needs the
// application object (the translator is installed on it).
void InitTranslation(const QString& vendorPath, const QString& settingsFileName,
                     const QStringList& domains);
void InitTranslation(const QString& vendorPath, const QString& settingsFileName,
                     const QStringList& domains, const QStringList& arguments);

// The program's arguments after its name: the application object's, else
// those given to SetCommandLineArguments.
QStringList CommandLineArguments();
void SetCommandLineArguments(const QStringList& arguments);

// Command line, then language settings file, then the user-interface
// language; stores the result in LanguageCode.
QString SelectLanguage(const QStringList& arguments = CommandLineArguments());
// The language code given by the options (possibly empty). Moves the language
// settings file as the options say and reads its "LangID" when the command
// line gave no code.
QString ScanCommandLine(const QStringList& arguments = CommandLineArguments());

// The code of the user-interface language, empty for a language outside the
// table of LanguageIdToCode.
QString UiLanguageCode();
// The two-letter code for a Windows language id (only its low 10 bits count).
QString LanguageIdToCode(quint16 languageId);

// True when the argument, lower-cased, is a prefix of the option name.
bool MatchOption(const QString& argument, const QString& optionName);
// "key:value" with key matching the option: the argument is cut to the value.
bool MatchOptionValue(QString& argument, const QString& optionName);
// Windows: begins with "\" or holds a ":". Posix: begins with "/".
bool IsAbsoluteSettingPath(const QString& path, PathStyle style = PathStyle::Native);

QString LanguageSettingsFile();
void SetLanguageSettingsFile(const QString& path);
QString LanguageCode();

// What the options of one command line say.
struct CommandLineOptions {
    QString code;        // first two characters of the last "lang" value
    QString settingPath; // P: the "ini" path (expanded), or ProgramDir for "portable"
    bool portable = false;
};
// Reads the options; "ini" values go through expand, "portable" puts
// programDir into an empty settingPath.
CommandLineOptions ParseCommandLineOptions(const QStringList& arguments,
                                           const std::function<QString(const QString&)>& expand,
                                           const QString& programDir);

// Where the language settings file lies once the options moved it.
struct SettingPathContext {
    QString programDir; // ending in a delimiter
    QString currentDir;
    PathStyle style = PathStyle::Native;
};
QString MovedSettingsFile(const QString& settingsFile, const QString& settingPath, bool portable,
                          const SettingPathContext& context);

} // namespace vexelto
