#include "support/Placeholders.h"

#include "platform/ProgramLocations.h"

#include <QByteArray>

namespace vexelto {

namespace {

enum class ValueKind {
    Folder,  // loses one trailing delimiter
    Name,    // inserted unchanged
    Removed, // always replaced by nothing
};

struct Placeholder {
    QLatin1String name;
    ValueKind kind;
    QString (*systemValue)();
};

QString Special(int csidl)
{
    return SpecialFolderPath(csidl);
}

QString Nothing()
{
    return QString();
}

// Worked through in this order: each entry searches the text as the entries
// before it left it.
const Placeholder kPlaceholders[] = {
    {QLatin1String("%perspath%"), ValueKind::Folder, [] { return Special(CSIDL_PERSONAL); }},
    {QLatin1String("%apppath%"), ValueKind::Folder, [] { return Special(CSIDL_APPDATA); }},
    {QLatin1String("%profile%"), ValueKind::Folder, [] { return Special(CSIDL_PROFILE); }},
    {QLatin1String("%desktop%"), ValueKind::Folder, [] { return Special(CSIDL_DESKTOP); }},
    {QLatin1String("%favorites%"), ValueKind::Folder, [] { return Special(CSIDL_FAVORITES); }},
    {QLatin1String("%progfiles%"), ValueKind::Folder, [] { return ProgramFilesFolder(0); }},
    {QLatin1String("%progpath%"), ValueKind::Folder, &ProgramDir},
    {QLatin1String("%username%"), ValueKind::Name, &CurrentUserName},
    {QLatin1String("%computername%"), ValueKind::Name, &CurrentComputerName},
    {QLatin1String("%user%"), ValueKind::Removed, &Nothing},
    {QLatin1String("%computer%"), ValueKind::Removed, &Nothing},
    // The names of the Windows environment.
    {QLatin1String("%appdata%"), ValueKind::Folder, [] { return Special(CSIDL_APPDATA); }},
    {QLatin1String("%localappdata%"), ValueKind::Folder, [] { return Special(CSIDL_LOCAL_APPDATA); }},
    {QLatin1String("%allusersprofile%"), ValueKind::Folder, &AllUsersFolder},
    {QLatin1String("%public%"), ValueKind::Folder, &PublicFolder},
    {QLatin1String("%programfiles%"), ValueKind::Folder, [] { return ProgramFilesFolder(4); }},
    {QLatin1String("%commonprogramfiles%"), ValueKind::Folder, [] { return ProgramFilesFolder(5); }},
    {QLatin1String("%programfiles(x86)%"), ValueKind::Folder, [] { return ProgramFilesFolder(2); }},
    {QLatin1String("%commonprogramfiles(x86)%"), ValueKind::Folder,
     [] { return ProgramFilesFolder(3); }},
    {QLatin1String("%programdata%"), ValueKind::Folder, &AllUsersFolder},
    {QLatin1String("%userprofile%"), ValueKind::Folder, [] { return Special(CSIDL_PROFILE); }},
};

QString ValueToInsert(const Placeholder& placeholder, const PlaceholderValueFunction& valueOf,
                      PathStyle style)
{
    if (placeholder.kind == ValueKind::Removed)
        return QString();
    QString value = valueOf(placeholder.name);
    if (placeholder.kind == ValueKind::Folder && value.endsWith(PathDelimiter(style)))
        value.chop(1);
    return value;
}

// An environment variable's value, or the fallback when it is unset or empty.
QString EnvironmentOr(const char* variable, int fallbackCsidl)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? SpecialFolderPath(fallbackCsidl) : value;
}

} // namespace

QString ExpandPlaceholders(const QString& text)
{
    return ExpandPlaceholders(text, &SystemPlaceholderValue);
}

QString ExpandPlaceholders(const QString& text, const PlaceholderValueFunction& valueOf,
                           PathStyle style)
{
    QString result = text;
    for (const Placeholder& placeholder : kPlaceholders) {
        if (result.isEmpty())
            break;
        if (!result.contains(placeholder.name, Qt::CaseInsensitive))
            continue;
        // QString::replace works left to right and does not search what it
        // has just inserted.
        result.replace(placeholder.name, ValueToInsert(placeholder, valueOf, style),
                       Qt::CaseInsensitive);
    }
    return result;
}

QString SystemPlaceholderValue(const QString& placeholder)
{
    for (const Placeholder& entry : kPlaceholders) {
        if (placeholder == entry.name)
            return entry.systemValue();
    }
    return QString();
}

QString ProgramFilesFolder(int kind)
{
    switch (kind) {
    case 0:
        return SpecialFolderPath(CSIDL_PROGRAM_FILES);
    case 1:
        return SpecialFolderPath(CSIDL_PROGRAM_FILES_COMMON);
    case 2:
        return EnvironmentOr("ProgramFiles(x86)", CSIDL_PROGRAM_FILES);
    case 3:
        return EnvironmentOr("CommonProgramFiles(x86)", CSIDL_PROGRAM_FILES_COMMON);
    case 4:
        return EnvironmentOr("ProgramW6432", CSIDL_PROGRAM_FILES);
    case 5:
        return EnvironmentOr("CommonProgramW6432", CSIDL_PROGRAM_FILES_COMMON);
    default:
        return QString();
    }
}

QString WindowsFolder()
{
    return SystemFolder();
}

QString AllUsersFolder()
{
    // The expansion below cannot fail, so the system folder that stands in
    // for a failed expansion is never needed here.
    return ExpandEnvironmentVariables(QStringLiteral("%ALLUSERSPROFILE%"));
}

QString PublicFolder()
{
    if (!IsNtVersion4OrLater())
        return QString();
    return ExpandEnvironmentVariables(QStringLiteral("%PUBLIC%"));
}

bool IsNtVersion4OrLater()
{
    // Linux has what the check stands for (per-user and shared folders).
    return true;
}

} // namespace vexelto
